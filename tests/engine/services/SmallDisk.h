#pragma once

// A small tmpfs of its own for the full-disk cases, mounted over a fresh folder and unmounted at the end.
// Mounting needs the right to (root in CI); without it Mounted() is false and Why() says so, for GTEST_SKIP.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace engine::testing {

class SmallDisk {
public:
    explicit SmallDisk(size_t bytes) {
        std::string pattern = (std::filesystem::temp_directory_path() / "veyra-small-disk-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            _why = std::string("no temporary folder: ") + std::strerror(errno);
            return;
        }
        _path = pattern;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (mount("tmpfs", _path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            _why = std::string("cannot mount a small tmpfs here (") + std::strerror(errno) + "); needs root";
            return;
        }
        _mounted = true;
    }
    ~SmallDisk() {
        if (_mounted) umount2(_path.c_str(), MNT_DETACH);
        if (!_path.empty()) std::filesystem::remove_all(_path);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return _mounted; }
    const std::string& Why() const { return _why; }
    const std::string& Path() const { return _path; }
    std::string operator/(const std::string& name) const { return _path + "/" + name; }

    // Writes a filler file until the disk refuses another byte.
    void Fill() {
        FILE* filler = std::fopen((_path + "/filler").c_str(), "wb");
        if (filler == nullptr) return;
        const std::vector<char> block(512, 'f');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        for (char c = 'f'; std::fwrite(&c, 1, 1, filler) == 1 && std::fflush(filler) == 0;) {
        }
        std::fclose(filler);
    }
    void Free() { std::filesystem::remove(_path + "/filler"); }

private:
    std::string _path;
    std::string _why;
    bool _mounted = false;
};

} // namespace engine::testing
