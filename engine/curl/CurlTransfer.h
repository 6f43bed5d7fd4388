#pragma once
// The libcurl core under the web client and the RPC transport. One easy handle, kept so its connection is
// reused, on a multi handle of its own, so a stop request wakes the wait at once. What both users promise is
// set here and nowhere else: http and https only (redirects too), no signals, the peer's certificate and host
// name always verified, the response body collected up to a bound (a longer one aborts the transfer). Each user
// sets the rest on Easy(): method, headers, time-out, redirects, the extra trust it has. One thread at a time.
#include <curl/curl.h>

#include <cstddef>
#include <stop_token>
#include <string>

namespace engine {

class CurlTransfer {
public:
    explicit CurlTransfer(size_t maxBodyBytes);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // False when libcurl could not make its handles; nothing else may be called then.
    bool Valid() const { return _easy != nullptr && _multi != nullptr; }
    CURL* Easy() const { return _easy; }
    // Forgets every option a user set (connections and caches stay) and sets the promised ones again.
    void Reset();
    void SetMaxBodyBytes(size_t maxBodyBytes) { _maxBodyBytes = maxBodyBytes; }

    // Runs one transfer to its end, or until a token asks to stop (Stopped() then, and nothing is kept).
    CURLcode Perform(const std::stop_token& stop, const std::stop_token& alsoStop = {});
    bool Stopped() const { return _stopped; }
    bool BodyTooLarge() const { return _bodyTooLarge; }
    // The response body of the last transfer; the caller may take it.
    std::string& Body() { return _body; }
    long ResponseCode() const;
    // libcurl's own words for the last failure, else its text for the code.
    std::string ErrorText(CURLcode code) const;

private:
    static size_t OnBody(char* data, size_t size, size_t count, void* user);
    void SetPromisedOptions();

    CURL* _easy = nullptr;
    CURLM* _multi = nullptr;
    size_t _maxBodyBytes;
    std::string _body;
    bool _bodyTooLarge = false;
    bool _stopped = false;
    char _errorBuffer[CURL_ERROR_SIZE] = {};
};

} // namespace engine
