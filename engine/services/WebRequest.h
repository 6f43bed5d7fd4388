#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/PictureDecoder.h"

namespace engine {

enum class WebResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError, Cancelled };

const char* WebResultName(WebResult result);

using WebFields = std::vector<std::pair<std::string, std::string>>;

struct WebRequestOptions {
    double timeoutSeconds = 30.0;
    size_t maxBodyBytes = 8u << 20;
    WebFields headers;
    // Off for a request whose body must reach only its own address: a redirect then ends it as it stands.
    bool followRedirects = true;
};

// One web request. Written by a worker thread until IsDone() turns true, read-only afterwards:
// read the results only after IsDone() (or in the completion callback).
class WebRequest {
public:
    enum class Kind { Get, Post, Texture };

    const std::string& Url() const { return _url; }
    Kind GetKind() const { return _kind; }
    bool IsDone() const { return _done.load(std::memory_order_acquire); }
    // Any thread. A transfer under way stops at once.
    void Cancel() { _cancel.request_stop(); }

    WebResult Result() const { return IsDone() ? _result : WebResult::InProgress; }
    bool Succeeded() const { return Result() == WebResult::Success; }
    long ResponseCode() const { return _responseCode; }
    const std::string& Text() const { return _body; }
    const std::string& Error() const { return _error; }
    // The decoded picture of a texture request that succeeded.
    const DecodedPicture* Picture() const { return _picture ? &*_picture : nullptr; }

private:
    friend class WebClient;
    Kind _kind = Kind::Get;
    std::string _url;
    std::string _requestBody;
    std::string _contentType;
    WebRequestOptions _options;
    std::function<void(WebRequest&)> _onDone;

    std::stop_source _cancel;
    std::atomic<bool> _done{false};
    WebResult _result = WebResult::InProgress;
    long _responseCode = 0;
    std::string _body;
    std::string _error;
    std::optional<DecodedPicture> _picture;
};

} // namespace engine
