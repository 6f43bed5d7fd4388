/*
 * Finds and reads files under one root folder, named by relative paths. LoadText and LoadData pass
 * their path and a list of endings to Locate, which has IsValidPath check the spelling, tries the
 * endings in order and checks where the match really lies; ReadSmallFile then loads it up to a
 * size limit. The reason for a failure is gathered in a local string, so it reaches the log even
 * when the caller passes no error string.
 */
#include "engine/services/Resources.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace engine {

static void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

std::optional<std::string> ReadSmallFile(const std::string& path, size_t maxBytes, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        SetError(error, "cannot read \"" + path + "\": " + std::strerror(errno));
        return std::nullopt;
    }
    std::string text;
    char buffer[8192];
    // A short last block makes read() fail, so gcount() is asked as well or the tail would be
    // lost: a 10000-byte file arrives as 8192 and then 1808 bytes.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        // Checked after each block, so an oversized file is given up at most one buffer past the
        // limit instead of being read whole.
        if (text.size() > maxBytes) {
            SetError(error, "\"" + path + "\" is larger than " + std::to_string(maxBytes) + " bytes");
            return std::nullopt;
        }
    }
    return text;
}

Resources::Resources(std::string root, ServiceLog log) : _root(std::move(root)), _log(std::move(log)) {}

std::string Resources::FindDefaultRoot() {
    // A variable that is set but empty counts as unset. Its value is returned as it is, without a
    // look at whether the folder exists.
    if (const char* fromEnv = std::getenv(ROOT_ENV); fromEnv != nullptr && fromEnv[0] != '\0') {
        return fromEnv;
    }
    std::error_code ec;
    fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    for (; !ec && !dir.empty(); dir = dir.parent_path()) {
        if (fs::is_directory(dir / "app" / "assets", ec)) {
            return (dir / "app" / "assets").string();
        }
        if (dir == dir.root_path()) {
            break;
        }
    }
    return "app/assets";
}

bool Resources::IsValidPath(std::string_view path, std::string* error) {
    if (path.empty()) {
        SetError(error, "empty resource path");
        return false;
    }
    if (path.front() == '/') {
        SetError(error, "resource path \"" + std::string(path) + "\" is absolute");
        return false;
    }
    size_t start = 0;
    // With <= the loop also sees the empty part after a trailing slash: for "a/" start becomes 2,
    // equal to the size, and the path is refused. Without that slash start ends one past the size.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            SetError(error, "resource path \"" + std::string(path) + "\" has an empty, \".\" or \"..\" part");
            return false;
        }
        for (const char c : part) {
            // Where char is signed, UTF-8 bytes from 0x80 up are negative and would count as
            // control characters without the cast.
            if (static_cast<unsigned char>(c) < 0x20 || c == '\\') {
                SetError(error, "resource path \"" + std::string(path) + "\" has a control or backslash character");
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

std::string Resources::Locate(std::string_view resourcePath, const char* const* extensions, std::string* error) const {
    if (!IsValidPath(resourcePath, error)) {
        return {};
    }
    std::error_code ec;
    // The root is resolved because candidates are compared in their resolved form; a root reached
    // through a symbolic link would otherwise never match.
    const fs::path root = fs::canonical(_root, ec);
    if (ec) {
        SetError(error, "resource root \"" + _root + "\" is not readable: " + ec.message());
        return {};
    }
    const std::string base = (root / std::string(resourcePath)).string();
    // The list must end in nullptr. The first regular file wins and a folder of the same name is
    // passed over, but a match that leads out of the root ends the search without trying the other
    // endings.
    for (const char* const* extension = extensions; *extension != nullptr; ++extension) {
        const fs::path candidate = base + *extension;
        if (!fs::is_regular_file(candidate, ec)) {
            continue;
        }
        // A symbolic link inside the root may still point outside it.
        const fs::path real = fs::canonical(candidate, ec);
        // The slash ends the comparison at a folder boundary: without it "/srv/assets-old/x" would
        // pass for a file under "/srv/assets".
        const std::string prefix = root.string() + "/";
        if (ec || real.string().compare(0, prefix.size(), prefix) != 0) {
            SetError(error, "resource \"" + std::string(resourcePath) + "\" leads out of the resource root");
            return {};
        }
        return real.string();
    }
    SetError(error, "no resource \"" + std::string(resourcePath) + "\" under \"" + _root + "\"");
    return {};
}

std::optional<std::string> Resources::LoadText(std::string_view resourcePath, std::string* error) const {
    static const char* const extensions[] = {"", ".txt", ".json", nullptr};
    std::string reason;
    const std::string file = Locate(resourcePath, extensions, &reason);
    std::optional<std::string> text;
    if (!file.empty()) {
        text = ReadSmallFile(file, MAX_RESOURCE_BYTES, &reason);
    }
    if (!text) {
        _log.Error("resources: " + reason);
        SetError(error, reason);
    }
    return text;
}

std::optional<nlohmann::json> Resources::LoadData(std::string_view resourcePath, std::string* error) const {
    static const char* const extensions[] = {"", ".json", nullptr};
    std::string reason;
    const std::string file = Locate(resourcePath, extensions, &reason);
    std::optional<std::string> text;
    if (!file.empty()) {
        text = ReadSmallFile(file, MAX_RESOURCE_BYTES, &reason);
    }
    if (text) {
        try {
            return nlohmann::json::parse(*text);
        } catch (const nlohmann::json::exception& e) {
            // Does not return here: control falls to the lines below, which also report a failed
            // search or read.
            reason = "data asset \"" + std::string(resourcePath) + "\" is not valid JSON: " + e.what();
        }
    }
    _log.Error("resources: " + reason);
    SetError(error, reason);
    return std::nullopt;
}

} // namespace engine
