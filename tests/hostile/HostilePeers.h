#pragma once

// Hostile peers for the suite: loopback servers that answer as a bridge, a gateway, an NFT host or a wallet
// opener never would, the pictures they send, and the process's own memory figures to hold them against.

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "tests/engine/services/LocalHttpServer.h"

namespace hostile {

// The process's peak resident memory since the last ResetPeak(), in KiB, from /proc/self/status.
inline long StatusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}
// Brings VmHWM down to the current VmRSS ("5" to clear_refs), so a test sees its own peak.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
inline long PeakGrowthKb(long rssBeforeKb) { return StatusKb("VmHWM") - rssBeforeKb; }

// A bound in KiB as a plain build holds it; a sanitizer's shadow memory and quarantine count against the
// process too, so there it is a few times wider (still far below what an unbounded peer takes).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long SANITIZER_MEMORY_FACTOR = 4;
#else
constexpr long SANITIZER_MEMORY_FACTOR = 1;
#endif
inline long BoundKb(long kb) { return kb * SANITIZER_MEMORY_FACTOR; }

// A PNG of width x height 1-bit grey pixels, all black: a few KiB that claim width x height x 4 decoded bytes.
inline std::string PictureBomb(uint32_t width, uint32_t height) {
    auto be32 = [](std::string& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((v >> shift) & 0xff);
    };
    auto chunk = [&](std::string& png, const char* type, const std::string& data) {
        be32(png, static_cast<uint32_t>(data.size()));
        const std::string body = std::string(type, 4) + data;
        png += body;
        be32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    };
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    be32(header, width);
    be32(header, height);
    header += std::string("\x01\x00\x00\x00\x00", 5); // bit depth 1, grey, deflate, no filter, no interlace
    chunk(png, "IHDR", header);
    const std::string raw(static_cast<size_t>(height) * (1 + (width + 7) / 8), '\0');
    uLongf size = compressBound(raw.size());
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size(),
              9);
    packed.resize(size);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

// A loopback HTTP peer that records every request it is sent and answers with its script.
class RecordingPeer {
public:
    using Script = std::function<std::string(const engine::testing::HttpExchange&)>;

    explicit RecordingPeer(Script script)
        : _script(std::move(script)),
          _server(
              [this](const engine::testing::HttpExchange& e) -> std::optional<std::string> {
                  {
                      std::lock_guard<std::mutex> lock(_mutex);
                      _seen.push_back(e.method + " " + e.target);
                  }
                  return _script(e);
              },
              false) {}

    std::string Url(const std::string& path) const { return _server.Url(path); }
    std::vector<std::string> Seen() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _seen;
    }
    bool SawPathContaining(const std::string& part) const {
        for (const std::string& request : Seen())
            if (request.find(part) != std::string::npos) return true;
        return false;
    }

private:
    Script _script;
    mutable std::mutex _mutex;
    std::vector<std::string> _seen;
    engine::testing::LocalHttpServer _server; // last: it stops before what its handler reads
};

// One field of a form body (application/x-www-form-urlencoded), decoded.
inline std::string FormField(const std::string& body, const std::string& name) {
    const std::string key = name + "=";
    size_t at = 0;
    while (at < body.size()) {
        const size_t end = std::min(body.find('&', at), body.size());
        if (body.compare(at, key.size(), key) == 0) {
            std::string out;
            for (size_t i = at + key.size(); i < end; ++i) {
                if (body[i] == '%' && i + 2 < end) {
                    out += static_cast<char>(std::stoi(body.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    out += body[i] == '+' ? ' ' : body[i];
                }
            }
            return out;
        }
        at = end + 1;
    }
    return {};
}

} // namespace hostile
