/*
 * Picks the per-user data folder from a fixed order of sources, then creates it and checks its
 * owner. Locating only builds a path text; EnsureOwnerOnly() is the step that changes the disk,
 * and it refuses the empty text that Locate() gives when no source serves.
 */
#include "engine/services/DataDir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace engine {

std::string DataDir::Locate(std::string_view explicitDir, const char* xdgDataHome, const char* home) {
    if (!explicitDir.empty()) {
        return std::string(explicitDir);
    }
    // A relative value is skipped, not joined to the working folder: "data" falls through to home,
    // while "/data" gives "/data/veyra-arena".
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
        return std::string(xdgDataHome) + "/" + APP_FOLDER;
    }
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/share/" + APP_FOLDER;
    }
    return {};
}

std::string DataDir::LocateFromEnvironment(std::string_view explicitDir) {
    const char* home = std::getenv("HOME");
    // Declared outside the block because home may point into it until Locate() returns.
    std::string fromPasswd;
    if (home == nullptr || home[0] == '\0') {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr) {
            fromPasswd = found->pw_dir;
            home = fromPasswd.c_str();
        }
    }
    return Locate(explicitDir, std::getenv("XDG_DATA_HOME"), home);
}

static bool MakeOne(const std::string& path, std::string* error) {
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
        return true;
    }
    if (error != nullptr) {
        *error = "cannot create \"" + path + "\": " + std::strerror(errno);
    }
    return false;
}

bool DataDir::EnsureOwnerOnly(const std::string& dir, std::string* error) {
    if (dir.empty()) {
        if (error != nullptr) {
            *error = "no data folder: set XDG_DATA_HOME or HOME, or pass --data-dir";
        }
        return false;
    }
    // Starting at 1 skips the root slash: "/a/b/c" makes "/a" and "/a/b" here, and the whole path
    // after the loop.
    for (size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1)) {
        if (!MakeOne(dir.substr(0, slash), error)) {
            return false;
        }
    }
    if (!MakeOne(dir, error)) {
        return false;
    }
    struct stat info {};
    // MakeOne() also accepts an existing plain file, for which mkdir reports EEXIST too, so the
    // type is tested here.
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        if (error != nullptr) {
            *error = "\"" + dir + "\" is not a folder";
        }
        return false;
    }
    if (info.st_uid != geteuid()) {
        if (error != nullptr) {
            *error = "\"" + dir + "\" belongs to another user";
        }
        return false;
    }
    // mkdir leaves the mode of an existing folder alone, so rights such as 0755 are narrowed here.
    if ((info.st_mode & 0777) != 0700 && chmod(dir.c_str(), 0700) != 0) {
        if (error != nullptr) {
            *error = "cannot make \"" + dir + "\" owner-only: " + std::strerror(errno);
        }
        return false;
    }
    return true;
}

} // namespace engine
