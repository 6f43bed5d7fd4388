/*
 * Runs HTTP requests on a pool of worker threads and reports their outcome to the main thread.
 * Each public call builds a request and passes it to Start, which queues it; a worker takes it,
 * Perform fills in the result, and Finish marks it done and posts any callback to the main-thread
 * queue. The mutex guards only the request queue: a request being performed is written by its one
 * worker and is published by the release store on its done flag. The extra certificates are loaded
 * before the workers start and freed after they are joined.
 */
#include "engine/services/WebClient.h"

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace engine {

const char* WebResultName(WebResult result) {
    switch (result) {
    case WebResult::InProgress:
        return "InProgress";
    case WebResult::Success:
        return "Success";
    case WebResult::ConnectionError:
        return "ConnectionError";
    case WebResult::ProtocolError:
        return "ProtocolError";
    case WebResult::DataProcessingError:
        return "DataProcessingError";
    case WebResult::Cancelled:
        return "Cancelled";
    }
    return "?";
}

namespace {

// libcurl calls this for a new TLS context, before the handshake. The certificates add to those
// the context already trusts and do not replace them. The store takes its own reference to each,
// so the client still has to free its own.
CURLcode OnSslContext(CURL*, void* sslContext, void* user) {
    const auto* certificates = static_cast<const std::vector<void*>*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    for (void* certificate : *certificates) {
        X509_STORE_add_cert(store, static_cast<X509*>(certificate)); // a duplicate is harmless
    }
    return CURLE_OK;
}

} // namespace

// _decoder reads _options, not the moved-from parameter, so _options must be declared before it in
// the class.
WebClient::WebClient(Options options) : _options(std::move(options)), _decoder(_options.pictureLimits) {
    if (!_options.caFile.empty()) {
        FILE* file = std::fopen(_options.caFile.c_str(), "r");
        if (file == nullptr) {
            _options.log.Error("web: cannot read the CA file \"" + _options.caFile +
                               "\"; only the system store is trusted");
        } else {
            // Reads one certificate per pass and stops at the end of the file or at the first
            // block that cannot be parsed; those read before it are kept.
            while (X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr)) {
                _extraCertificates.push_back(certificate);
            }
            std::fclose(file);
            if (_extraCertificates.empty()) {
                _options.log.Error("web: no certificate in the CA file \"" + _options.caFile + "\"");
            }
        }
    }
    // Zero or a negative count still gives one worker, as otherwise queued requests would never
    // finish. The threads start last because they read the certificates without a lock.
    const int workers = std::max(1, _options.workers);
    for (int i = 0; i < workers; ++i) {
        _workers.emplace_back([this](std::stop_token stop) { WorkerLoop(stop); });
    }
}

WebClient::~WebClient() {
    *_alive = false;
    // Every worker is told to stop before the first join, so they wind down together and not one
    // after another.
    for (std::jthread& worker : _workers) {
        worker.request_stop();
    }
    _workers.clear(); // joins; transfers under way end as cancelled
    // With the workers joined, the queue can be read without the mutex. These requests never
    // started; they are marked cancelled for whoever still holds them, and their callbacks are not
    // run.
    for (const std::shared_ptr<WebRequest>& request : _queue) {
        request->_result = WebResult::Cancelled;
        request->_error = "Request aborted";
        request->_done.store(true, std::memory_order_release);
    }
    for (void* certificate : _extraCertificates) {
        X509_free(static_cast<X509*>(certificate));
    }
}

bool WebClient::IsAllowedUrl(std::string_view url, std::string* error) {
    const size_t colon = url.find(':');
    // Without a colon the scheme is empty and the URL is refused, before colon + 1 is used.
    std::string scheme(url.substr(0, colon == std::string_view::npos ? 0 : colon));
    for (char& c : scheme) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a'); // ASCII, whatever the locale
        }
    }
    if ((scheme != "http" && scheme != "https") || url.substr(colon + 1, 2) != "//") {
        if (error != nullptr) {
            *error = "unsupported URL (only http and https): \"" + std::string(url.substr(0, 200)) + "\"";
        }
        return false;
    }
    for (const char c : url) {
        // Stricter than UrlOpener::IsValidUrl: a space is refused here as well, so it has to
        // arrive as "%20".
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
            if (error != nullptr) {
                *error = "URL has a blank or control character";
            }
            return false;
        }
    }
    return true;
}

// Letters, digits and "-._~" stay; every other byte becomes %XX, a space "%20" and not "+". The
// pair "a b" and "1&2" gives "a%20b=1%262". Pairs keep their order, and repeated names are all
// sent.
std::string WebClient::FormEncode(const WebFields& fields) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (const auto& [name, value] : fields) {
        // The first pair always leaves at least "=", so a non-empty string means a pair came
        // before.
        if (!out.empty()) {
            out += '&';
        }
        for (const std::string* text : {&name, &value}) {
            for (const unsigned char c : *text) {
                if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~') {
                    out += static_cast<char>(c);
                } else {
                    out += '%';
                    out += HEX[c >> 4];
                    out += HEX[c & 15];
                }
            }
            if (text == &name) {
                out += '=';
            }
        }
    }
    return out;
}

// The queue shares ownership of the request, so the caller may drop the returned pointer and the
// callback still comes.
std::shared_ptr<WebRequest> WebClient::Get(std::string url, WebRequestOptions options, Callback onDone) {
    auto request = std::make_shared<WebRequest>();
    request->_kind = WebRequest::Kind::Get;
    request->_url = std::move(url);
    request->_options = std::move(options);
    request->_onDone = std::move(onDone);
    return Start(std::move(request));
}

std::shared_ptr<WebRequest> WebClient::GetTexture(std::string url, WebRequestOptions options, Callback onDone) {
    auto request = std::make_shared<WebRequest>();
    request->_kind = WebRequest::Kind::Texture;
    request->_url = std::move(url);
    request->_options = std::move(options);
    request->_onDone = std::move(onDone);
    return Start(std::move(request));
}

std::shared_ptr<WebRequest> WebClient::PostForm(std::string url, const WebFields& fields, WebRequestOptions options,
                                                Callback onDone) {
    return Post(std::move(url), FormEncode(fields), "application/x-www-form-urlencoded", std::move(options),
                std::move(onDone));
}

std::shared_ptr<WebRequest> WebClient::Post(std::string url, std::string body, std::string contentType,
                                            WebRequestOptions options, Callback onDone) {
    auto request = std::make_shared<WebRequest>();
    request->_kind = WebRequest::Kind::Post;
    request->_url = std::move(url);
    request->_requestBody = std::move(body);
    request->_contentType = std::move(contentType);
    request->_options = std::move(options);
    request->_onDone = std::move(onDone);
    return Start(std::move(request));
}

std::shared_ptr<WebRequest> WebClient::Start(std::shared_ptr<WebRequest> request) {
    // Thrown in the caller's thread, before anything is queued; Finish relies on it when it uses
    // the queue for a callback without a null check.
    if (request->_onDone && _options.queue == nullptr) {
        throw std::logic_error("web: a request with a callback needs the client's main-thread queue");
    }
    std::string error;
    if (!IsAllowedUrl(request->_url, &error)) {
        request->_result = WebResult::ConnectionError;
        request->_error = error;
        // A refused URL ends through Finish like any other request, so callers handle it in the
        // same callback or done check.
        Finish(request);
        return request;
    }
    {
        std::lock_guard lock(_queueMutex);
        _queue.push_back(request);
    }
    // Notified after the lock is released, so the woken worker does not run straight into a held
    // mutex.
    _wake.notify_one();
    return request;
}

void WebClient::Finish(const std::shared_ptr<WebRequest>& request) {
    // Whether there is a callback is fixed before the request is queued, so it is read here safely.
    const bool hasCallback = static_cast<bool>(request->_onDone);
    // Result, error, body and picture are written before this store, so a thread that sees the
    // flag with an acquire load sees them as well. Nothing may change them afterwards.
    request->_done.store(true, std::memory_order_release);
    if (!hasCallback) {
        if (_options.queue != nullptr) _options.queue->Wake(); // a routine waiting for it may go on between frames
        return;
    }
    // The lambda holds the flag and the request but not the client, so it can still run after the
    // client has been destroyed.
    _options.queue->Post([alive = _alive, request] {
        if (!*alive) {
            return;
        }
        // Released after the call, so a callback cannot keep its own request alive.
        Callback onDone = std::move(request->_onDone);
        onDone(*request);
    });
}

void WebClient::WorkerLoop(std::stop_token stop) {
    // One transfer per worker: its connections are kept for the worker's next requests.
    CurlTransfer transfer(0);
    while (!stop.stop_requested()) {
        std::shared_ptr<WebRequest> request;
        {
            std::unique_lock lock(_queueMutex);
            // False only when a stop was requested and the queue is empty. If requests are waiting
            // at that moment, one more is taken and goes to Perform with the stop token set.
            if (!_wake.wait(lock, stop, [this] { return !_queue.empty(); })) {
                break;
            }
            request = std::move(_queue.front());
            _queue.pop_front();
        }
        Perform(transfer, *request, stop);
        Finish(request);
    }
}

void WebClient::Perform(CurlTransfer& transfer, WebRequest& request, const std::stop_token& stop) {
    // A request cancelled while it was queued ends here without touching the network. Cancellation
    // takes precedence over a transfer that could not be set up.
    if (request._cancel.stop_requested() || !transfer.Valid()) {
        request._result = request._cancel.stop_requested() ? WebResult::Cancelled : WebResult::ConnectionError;
        request._error = request._cancel.stop_requested() ? "Request aborted" : "web: libcurl could not start";
        return;
    }
    // The transfer is reused, so options from the previous request must be cleared before new ones
    // are set.
    transfer.Reset();
    transfer.SetMaxBodyBytes(request._options.maxBodyBytes);
    CURL* easy = transfer.Easy();
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request._options.headers) {
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    }
    if (request._kind == WebRequest::Kind::Post) {
        headers = curl_slist_append(headers, ("Content-Type: " + request._contentType).c_str());
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // libcurl does not copy this body, so _requestBody must stay unchanged until the transfer
        // ends. The explicit size lets it contain zero bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request._requestBody.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request._requestBody.size()));
    }
    curl_easy_setopt(easy, CURLOPT_URL, request._url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request._options.followRedirects ? 1L : 0L);
    // A sixth redirect makes the transfer fail, which ends as ConnectionError.
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    if (!_extraCertificates.empty()) {
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &_extraCertificates);
    }
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "VeyraArena/0.1");
    // 2.5 seconds becomes 2500. Anything below 0.001 truncates to 0, which libcurl takes as no
    // time limit.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request._options.timeoutSeconds * 1000.0));

    const CURLcode code = transfer.Perform(request._cancel.get_token(), stop);
    request._responseCode = transfer.ResponseCode();
    // The handle outlives this call and keeps only a pointer to the list, so the pointer is
    // cleared before the list is freed.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);

    // A stop and an oversized body are checked before the curl code, so each gets its own result
    // and is not reported as a connection error.
    if (transfer.Stopped()) {
        request._result = WebResult::Cancelled;
        request._error = "Request aborted";
        return;
    }
    if (transfer.BodyTooLarge()) {
        request._result = WebResult::DataProcessingError;
        request._error = "response body larger than " + std::to_string(request._options.maxBodyBytes) + " bytes";
        return;
    }
    // Moved before the remaining checks, so the body of an HTTP error, or the part received before
    // a failure, can still be read.
    request._body = std::move(transfer.Body());
    if (code != CURLE_OK) {
        request._result = WebResult::ConnectionError;
        request._error = code == CURLE_OPERATION_TIMEDOUT ? std::string("Request timeout") : transfer.ErrorText(code);
        return;
    }
    // A 404 gives "HTTP/1.1 404"; the prefix is fixed text, whatever protocol version was used. A
    // redirect that was not followed is below 400 and counts as success.
    if (request._responseCode >= 400) {
        request._result = WebResult::ProtocolError;
        request._error = "HTTP/1.1 " + std::to_string(request._responseCode);
        return;
    }
    if (request._kind == WebRequest::Kind::Texture) {
        std::string error;
        // Decoding happens on the worker thread, which spares the frame loop. The workers share
        // one decoder without a lock, so Decode must allow calls from several threads at once.
        request._picture = _decoder.Decode(request._body, &error);
        if (!request._picture) {
            request._result = WebResult::DataProcessingError;
            request._error = error;
            return;
        }
    }
    request._result = WebResult::Success;
}

} // namespace engine
