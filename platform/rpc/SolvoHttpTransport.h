#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/rpc/TTransport.h"

namespace Solvo::Platform::Utilities {

struct SolvoHttpTransportOptions {
    // An extra CA certificate file (PEM) trusted on top of the system store, e.g. the dev stack's CA.
    std::string caFile;
    // Overall time for one exchange, response body included; 0 or less means none.
    int32_t timeoutMs = 30000;
    // Where the transport's console lines go; standard output when empty.
    std::function<void(const std::string&)> console;
};

// One Thrift call per HTTPS POST: writes collect in memory, a flush posts them as one body and the
// complete response body becomes the input until the next flush. TLS is always verified.
class SolvoHttpTransport : public Thrift::Transport::TTransport {
public:
    using Header = std::pair<std::string, std::string>;

    static constexpr int32_t DEFAULT_TIMEOUT_MS = 30000;
    // Replies of this service are small; a body (after decoding) beyond this is refused as an I/O error.
    static constexpr size_t MAX_RESPONSE_BYTES = 16u * 1024u * 1024u;

    SolvoHttpTransport(std::string uri, std::vector<Header> customRequestHeaders = {}, std::string userAgent = {},
                       bool debugMode = false, SolvoHttpTransportOptions options = {});
    ~SolvoHttpTransport() override;
    SolvoHttpTransport(const SolvoHttpTransport&) = delete;
    SolvoHttpTransport& operator=(const SolvoHttpTransport&) = delete;

    const std::string& UserAgent() const { return _userAgent; }
    const std::string& Uri() const { return _uri; }
    int32_t ConnectTimeout() const { return _connectTimeout; }
    // The request body's type; the same on every request.
    static const char* ContentType() { return "application/x-thrift"; }

    bool IsOpen() const override { return true; }
    void OpenAsync(const std::stop_token& token) override;
    int32_t ReadAsync(uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token& token) override;
    int32_t ReadAllAsync(uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token& token) override;
    void WriteAsync(const uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token& token) override;
    void FlushAsync(const std::stop_token& token) override;
    int64_t BytesRemaining() const override;

private:
    struct HttpClient;

    void Console(const std::string& line) const;
    [[noreturn]] void FailRequest(const std::string& description);
    void RequireInput() const;
    size_t OutputSize() const;
    void ResetOutput();

    // A request body of the usual size is written straight into the output buffer.
    static constexpr size_t INITIAL_OUTPUT_SIZE = 4096;

    std::string _uri;
    int32_t _connectTimeout;
    std::unique_ptr<HttpClient> _httpClient;
    std::vector<uint8_t> _outputStream;      // sized to its capacity; the write window marks the used part
    std::optional<std::string> _inputStream; // the last response body; absent until the first flush
    bool _debugMode;
    std::string _userAgent;
    std::function<void(const std::string&)> _console;
};

} // namespace Solvo::Platform::Utilities
