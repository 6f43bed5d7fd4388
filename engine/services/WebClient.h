#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "engine/curl/CurlTransfer.h"
#include "engine/services/ServiceLog.h"
#include "engine/services/WebRequest.h"

namespace engine {

// libcurl requests on worker threads: http and https only, TLS verified against the system store
// plus an optional extra CA file, bounded bodies, time-outs, cancellation. Results are read once
// IsDone() turns true, or in the request's callback, which runs on the frame loop: the worker posts it
// to the engine's main-thread queue (so a request with a callback needs the queue). No callback runs
// after the client is gone.
class WebClient {
public:
    using Callback = std::function<void(WebRequest&)>;

    struct Options {
        int workers = 2;
        std::string caFile; // extra CA certificates (PEM) trusted beside the system store
        PictureLimits pictureLimits;
        ServiceLog log;
        MainThreadQueue* queue = nullptr; // where callbacks run
    };

    explicit WebClient(Options options);
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    std::shared_ptr<WebRequest> Get(std::string url, WebRequestOptions options = {}, Callback onDone = {});
    // A form of text fields, sent as application/x-www-form-urlencoded.
    std::shared_ptr<WebRequest> PostForm(std::string url, const WebFields& fields, WebRequestOptions options = {},
                                         Callback onDone = {});
    std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string contentType,
                                     WebRequestOptions options = {}, Callback onDone = {});
    // A GET whose body is decoded as a picture on the worker.
    std::shared_ptr<WebRequest> GetTexture(std::string url, WebRequestOptions options = {}, Callback onDone = {});

    static bool IsAllowedUrl(std::string_view url, std::string* error);
    static std::string FormEncode(const WebFields& fields);

private:
    std::shared_ptr<WebRequest> Start(std::shared_ptr<WebRequest> request);
    void WorkerLoop(std::stop_token stop);
    void Perform(CurlTransfer& transfer, WebRequest& request, const std::stop_token& stop);
    void Finish(const std::shared_ptr<WebRequest>& request);

    Options _options;
    PictureDecoder _decoder;
    std::vector<void*> _extraCertificates; // X509*, added to every TLS context
    std::mutex _queueMutex;
    std::condition_variable_any _wake;
    std::deque<std::shared_ptr<WebRequest>> _queue;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true); // read by posted callbacks, on the frame loop
    std::vector<std::jthread> _workers;
};

} // namespace engine
