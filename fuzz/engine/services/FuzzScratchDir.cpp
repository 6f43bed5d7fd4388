/*
 * Creates one uniquely named folder per process on the first use of Path or Write, and registers
 * its removal at exit. A folder that cannot be made or a file that cannot be written prints the
 * system error and aborts.
 */
#include "FuzzScratchDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::string MakeDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/veyra-fuzz-XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}

void RemoveDir() {
    std::error_code ec;
    std::filesystem::remove_all(FuzzScratchDir::Path(), ec);
}

} // namespace

const std::string& FuzzScratchDir::Path() {
    // Never destroyed: the exit handler still needs it.
    static const std::string* path = [] {
        const std::string* made = new std::string(MakeDir());
        return made;
    }();
    static const bool registered = std::atexit(RemoveDir) == 0;
    (void)registered;
    return *path;
}

std::string FuzzScratchDir::Write(std::string_view name, std::string_view bytes) {
    const std::string file = Path() + "/" + std::string(name);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the check below also catches late write errors.
    out.close();
    if (!out) {
        std::perror(file.c_str());
        std::abort();
    }
    return file;
}
