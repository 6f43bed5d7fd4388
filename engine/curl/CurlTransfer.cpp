/*
 * Drives one libcurl easy handle through a private multi handle, so that a blocking transfer can
 * be woken from another thread. Perform clears the last result, joins the handles, alternates
 * between working and waiting, then takes the outcome from the message queue and parts them again.
 * Meanwhile OnBody gathers the response into the object that the later getters read.
 */
#include "engine/curl/CurlTransfer.h"

#include <mutex>

namespace engine {

namespace {

// libcurl's own set-up is process-wide by its nature; it is done once, before the first handle.
void GlobalInit() {
    static std::once_flag once;
    // Constructors on several threads may get here together; the later ones wait until the set-up
    // has finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

CurlTransfer::CurlTransfer(size_t maxBodyBytes) : _maxBodyBytes(maxBodyBytes) {
    GlobalInit();
    _easy = curl_easy_init();
    _multi = curl_multi_init();
    if (Valid()) {
        SetPromisedOptions();
    }
}

CurlTransfer::~CurlTransfer() {
    // Perform has already taken the easy handle off the multi handle, so the two are no longer
    // joined here. Each is tested alone because only one may have been made.
    if (_multi != nullptr) {
        curl_multi_cleanup(_multi);
    }
    if (_easy != nullptr) {
        curl_easy_cleanup(_easy);
    }
}

void CurlTransfer::Reset() {
    // The reset also drops the write callback and the error buffer, so the promised options must
    // follow before any transfer.
    curl_easy_reset(_easy);
    SetPromisedOptions();
}

void CurlTransfer::SetPromisedOptions() {
    curl_easy_setopt(_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(_easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(_easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(_easy, CURLOPT_ERRORBUFFER, _errorBuffer);
    curl_easy_setopt(_easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
    curl_easy_setopt(_easy, CURLOPT_WRITEDATA, this);
}

size_t CurlTransfer::OnBody(char* data, size_t size, size_t count, void* user) {
    CurlTransfer* self = static_cast<CurlTransfer*>(user);
    const size_t bytes = size * count;
    // Tested before appending, so the body never passes the bound: with a bound of 10 and 8 bytes
    // held, 2 more fit and 3 abort.
    if (self->_body.size() + bytes > self->_maxBodyBytes) {
        self->_bodyTooLarge = true;
        return 0; // aborts the transfer
    }
    try {
        self->_body.append(data, bytes);
    } catch (...) {
        return 0; // nothing may unwind through libcurl
    }
    return bytes;
}

CURLcode CurlTransfer::Perform(const std::stop_token& stop, const std::stop_token& alsoStop) {
    _body.clear();
    _bodyTooLarge = false;
    _stopped = false;
    // ErrorText prefers this buffer, so an older message must not outlive its transfer.
    _errorBuffer[0] = '\0';
    const auto stopAsked = [&] { return stop.stop_requested() || alsoStop.stop_requested(); };
    if (stopAsked()) {
        _stopped = true;
        return CURLE_ABORTED_BY_CALLBACK;
    }
    CURLM* multi = _multi;
    curl_multi_add_handle(multi, _easy);
    CURLcode result = CURLE_OK;
    {
        // The callbacks run on whichever thread asks for the stop and only wake the poll; the loop
        // then sees the request itself. Leaving the block unregisters both before the handles are
        // parted.
        std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
        std::stop_callback alsoWake(alsoStop, [multi] { curl_multi_wakeup(multi); });
        int running = 1;
        while (running > 0) {
            if (stopAsked()) {
                _stopped = true;
                break;
            }
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_OUT_OF_MEMORY;
                break;
            }
            if (running > 0) {
                // Sleeps until there is network activity, a wake-up or one second has passed. A
                // wake-up sent just before the call still ends it at once.
                curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
            }
        }
    }
    int queued = 0;
    // A transfer's own failure is reported only here; curl_multi_perform returns OK even when the
    // transfer failed.
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == _easy) {
            result = message->data.result;
        }
    }
    // Needed so the next Perform can add the same handle again.
    curl_multi_remove_handle(multi, _easy);
    if (_stopped) {
        _body.clear();
        return CURLE_ABORTED_BY_CALLBACK;
    }
    return result;
}

long CurlTransfer::ResponseCode() const {
    // Stays 0 when no response has been received.
    long code = 0;
    curl_easy_getinfo(_easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::string CurlTransfer::ErrorText(CURLcode code) const {
    return _errorBuffer[0] != '\0' ? std::string(_errorBuffer) : std::string(curl_easy_strerror(code));
}

} // namespace engine
