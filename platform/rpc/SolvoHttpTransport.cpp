/*
 * Carries Thrift calls over HTTP POST with a single libcurl handle that is configured once in the
 * constructor and used again for each flush. WriteAsync collects bytes in _outputStream,
 * FlushAsync posts them and, on a 2xx answer, moves the response body into _inputStream, and the
 * read methods then consume it through the read window. The windows are raw pointers into those
 * two buffers, so they have to be set again whenever a buffer is resized or replaced. Failures of
 * an exchange are logged to the console and surface as TTransportException.
 */
#include "platform/rpc/SolvoHttpTransport.h"

#include <curl/curl.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "engine/curl/CurlTransfer.h"
#include "platform/rpc/OperationCanceledException.h"
#include "platform/rpc/TTransportException.h"

namespace Solvo::Platform::Utilities {

using Thrift::OperationCanceledException;
using Thrift::Transport::TTransportException;

namespace {

const char CONTENT_TYPE[] = "application/x-thrift";
// Stands in for an empty userAgent argument; it passes IsUserAgent, being letters and spaces only.
const char DEFAULT_USER_AGENT[] = "Thrift netstd THttpClient";
const char CANCELED_TEXT[] = "The operation was canceled.";

bool IsTokenChar(char c) {
    if (c >= 'a' && c <= 'z') return true;
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    // strchr also matches the terminating zero of the search string, so a NUL character has to be
    // excluded explicitly.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool IsHeaderName(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        if (!IsTokenChar(c)) {
            return false;
        }
    }
    return true;
}

// Header values may not carry control characters: no request smuggling through a value.
bool IsHeaderValue(const std::string& value) {
    // The unsigned loop variable matters: with a signed char, bytes from 0x80 up would be
    // negative, fall below 0x20 and be rejected. As written they pass, as does an empty value,
    // while CR and LF are refused.
    for (unsigned char c : value) {
        if ((c < 0x20 && c != '\t') || c == 0x7f) {
            return false;
        }
    }
    return true;
}

// A user agent is product tokens ("name/version") and comments; anything else is left out.
bool IsUserAgent(const std::string& value) {
    if (value.empty() || !IsHeaderValue(value) || value.front() == ' ' || value.back() == ' ') {
        return false;
    }
    // Token rules apply only at depth 0; inside parentheses any character that passed
    // IsHeaderValue is accepted. "App/1.2 (iOS; 17)" goes to depth 1 and back to 0 and passes,
    // "App/1.2)" drops to -1 and fails, and "App (x" ends at 1 and fails.
    int commentDepth = 0;
    for (char c : value) {
        if (c == '(') {
            ++commentDepth;
        } else if (c == ')') {
            if (--commentDepth < 0) {
                return false;
            }
        } else if (commentDepth == 0 && c != ' ' && c != '/' && !IsTokenChar(c)) {
            return false;
        }
    }
    return commentDepth == 0;
}

std::string Trim(std::string text) {
    const char* space = " \t\r\n";
    const size_t first = text.find_first_not_of(space);
    // Blank text must be caught here, because npos is not a usable start for substr.
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Supplies the name for the debug report only. A code without an entry gives nullptr, which the
// caller replaces with the number: 404 is reported as "NotFound", 599 as "599".
const char* StatusName(long code) {
    switch (code) {
    case 100:
        return "Continue";
    case 101:
        return "SwitchingProtocols";
    case 102:
        return "Processing";
    case 103:
        return "EarlyHints";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 203:
        return "NonAuthoritativeInformation";
    case 204:
        return "NoContent";
    case 205:
        return "ResetContent";
    case 206:
        return "PartialContent";
    case 207:
        return "MultiStatus";
    case 208:
        return "AlreadyReported";
    case 226:
        return "IMUsed";
    case 300:
        return "MultipleChoices";
    case 301:
        return "MovedPermanently";
    case 302:
        return "Found";
    case 303:
        return "SeeOther";
    case 304:
        return "NotModified";
    case 305:
        return "UseProxy";
    case 306:
        return "Unused";
    case 307:
        return "TemporaryRedirect";
    case 308:
        return "PermanentRedirect";
    case 400:
        return "BadRequest";
    case 401:
        return "Unauthorized";
    case 402:
        return "PaymentRequired";
    case 403:
        return "Forbidden";
    case 404:
        return "NotFound";
    case 405:
        return "MethodNotAllowed";
    case 406:
        return "NotAcceptable";
    case 407:
        return "ProxyAuthenticationRequired";
    case 408:
        return "RequestTimeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 411:
        return "LengthRequired";
    case 412:
        return "PreconditionFailed";
    case 413:
        return "RequestEntityTooLarge";
    case 414:
        return "RequestUriTooLong";
    case 415:
        return "UnsupportedMediaType";
    case 416:
        return "RequestedRangeNotSatisfiable";
    case 417:
        return "ExpectationFailed";
    case 421:
        return "MisdirectedRequest";
    case 422:
        return "UnprocessableEntity";
    case 423:
        return "Locked";
    case 424:
        return "FailedDependency";
    case 426:
        return "UpgradeRequired";
    case 428:
        return "PreconditionRequired";
    case 429:
        return "TooManyRequests";
    case 431:
        return "RequestHeaderFieldsTooLarge";
    case 451:
        return "UnavailableForLegalReasons";
    case 500:
        return "InternalServerError";
    case 501:
        return "NotImplemented";
    case 502:
        return "BadGateway";
    case 503:
        return "ServiceUnavailable";
    case 504:
        return "GatewayTimeout";
    case 505:
        return "HttpVersionNotSupported";
    case 506:
        return "VariantAlsoNegotiates";
    case 507:
        return "InsufficientStorage";
    case 508:
        return "LoopDetected";
    case 510:
        return "NotExtended";
    case 511:
        return "NetworkAuthenticationRequired";
    default:
        return nullptr;
    }
}

enum class FailureKind { InputOutput, HttpRequest, Other };

// Picks the console tag and the exception text in FlushAsync: InputOutput logs [IOX], HttpRequest
// goes through FailRequest with [WX], and Other logs [EX]. A code not listed, such as
// CURLE_OPERATION_TIMEDOUT, counts as Other.
FailureKind Classify(CURLcode code) {
    switch (code) {
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
        return FailureKind::InputOutput;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return FailureKind::HttpRequest;
    default:
        return FailureKind::Other;
    }
}

} // namespace

// The libcurl side: one kept transfer (so the connection is reused), plus what this transport reads of the
// response headers.
struct SolvoHttpTransport::HttpClient {
    engine::CurlTransfer transfer{MAX_RESPONSE_BYTES};
    // libcurl keeps a pointer to this list instead of copying it, so the list stays here for as
    // long as requests are made.
    curl_slist* headers = nullptr;
    // Passed to libcurl without a copy; it must not be changed or freed while the transfer can
    // still run.
    std::string caBlob;

    // The exchange in flight.
    std::string reason;
    std::vector<std::string> b3;

    ~HttpClient() { curl_slist_free_all(headers); }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        try {
            // libcurl does not zero-terminate header data, so the length comes from size * count.
            return static_cast<HttpClient*>(user)->Header(std::string(data, size * count));
        } catch (...) {
            // A count other than the one delivered makes libcurl abort with CURLE_WRITE_ERROR,
            // which Classify treats as InputOutput.
            return 0; // nothing may unwind through libcurl
        }
    }

    size_t Header(const std::string& line) {
        const size_t bytes = line.size();
        if (line.rfind("HTTP/", 0) == 0) {
            // A new status line (after an interim answer, say) starts the headers over.
            b3.clear();
            reason.clear();
            // The reason phrase follows the second space: in "HTTP/1.1 404 Not Found" the spaces
            // are at 8 and 12, giving "Not Found". An HTTP/2 status line has no phrase, so reason
            // stays empty.
            const size_t codeAt = line.find(' ');
            const size_t reasonAt = codeAt == std::string::npos ? std::string::npos : line.find(' ', codeAt + 1);
            if (reasonAt != std::string::npos) {
                reason = Trim(line.substr(reasonAt + 1));
            }
            return bytes;
        }
        const size_t colon = line.find(':');
        // Header names are case-insensitive, hence both letters. The colon at index 2 limits the
        // match to the exact name, so "X-B3-TraceId" is not collected. Repeated headers are all
        // kept, in order of arrival.
        if (colon == 2 && (line[0] == 'b' || line[0] == 'B') && line[1] == '3') {
            b3.push_back(Trim(line.substr(colon + 1)));
        }
        return bytes;
    }
};

SolvoHttpTransport::SolvoHttpTransport(std::string uri, std::vector<Header> customRequestHeaders, std::string userAgent,
                                       bool debugMode, SolvoHttpTransportOptions options)
    : _uri(std::move(uri)),
      _connectTimeout(options.timeoutMs),
      _httpClient(std::make_unique<HttpClient>()),
      _debugMode(debugMode),
      _userAgent(userAgent.empty() ? std::string(DEFAULT_USER_AGENT) : std::move(userAgent)),
      _console(std::move(options.console)) {
    // The checks use the members because the parameters have already been moved from.
    if (_uri.empty()) {
        throw std::invalid_argument("uri");
    }
    // A longer body grows the buffer once and keeps the room for the next.
    _outputStream.resize(INITIAL_OUTPUT_SIZE);
    // The write window needs the buffer at its full size, so this has to follow the resize.
    ResetOutput();
    HttpClient& http = *_httpClient;
    if (!http.transfer.Valid()) {
        throw std::runtime_error("HTTP client could not be created");
    }

    // Default request headers in their order; the body's Content-Type is the same on every request.
    std::vector<std::string> lines;
    lines.push_back(std::string("Accept: ") + CONTENT_TYPE);
    // An agent that fails the check is merely not sent, whereas a bad custom header below throws.
    // UserAgent() still returns the rejected text.
    if (IsUserAgent(_userAgent)) {
        lines.push_back("User-Agent: " + _userAgent);
    }
    lines.push_back("Accept-Encoding: deflate, gzip");
    for (const Header& header : customRequestHeaders) {
        if (!IsHeaderName(header.first) || !IsHeaderValue(header.second)) {
            throw std::invalid_argument("customRequestHeaders: invalid header " + header.first);
        }
        lines.push_back(header.first + ": " + header.second);
    }
    lines.push_back(std::string("Content-Type: ") + ContentType());
    lines.push_back("Expect:"); // no 100-continue round trip for larger bodies
    for (const std::string& line : lines) {
        // On failure curl_slist_append returns null and leaves the existing list intact. Keeping
        // the old head in http.headers until success lets ~HttpClient free the list when the
        // constructor throws.
        curl_slist* next = curl_slist_append(http.headers, line.c_str());
        if (next == nullptr) {
            throw std::runtime_error("HTTP client could not be created");
        }
        http.headers = next;
    }

    // http and https only, no signals and TLS verified come with the transfer.
    CURL* easy = http.transfer.Easy();
    curl_easy_setopt(easy, CURLOPT_URL, _uri.c_str());
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, http.headers);
    // Decoding of gzip and deflate bodies; the header itself comes from the list above.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "deflate, gzip");
    // A redirect is not followed, so a 302 reaches the status check in FlushAsync and fails like
    // any other answer outside 2xx.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Despite the member's name, this limits the whole transfer, not just connecting. Zero or a
    // negative value leaves the option untouched.
    if (_connectTimeout > 0) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(_connectTimeout));
    }
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpClient::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &http);

    if (!options.caFile.empty()) {
        // The extra CA joins the system bundle; the system's CA directory stays in use as well.
        std::string extra;
        if (!ReadFile(options.caFile, extra)) {
            throw std::invalid_argument("caFile: cannot read " + options.caFile);
        }
        // The blob option takes the place of the CA file setting, so the default bundle has to be
        // read and merged by hand. A null path leaves bundle empty.
        char* systemBundle = nullptr;
        curl_easy_getinfo(easy, CURLINFO_CAINFO, &systemBundle);
        std::string bundle;
        if (systemBundle != nullptr) {
            ReadFile(systemBundle, bundle);
        }
        // The newline keeps the last line of a bundle without a final line break from running into
        // the first line of the extra certificate.
        http.caBlob = bundle + "\n" + extra;
        curl_blob blob{http.caBlob.data(), http.caBlob.size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
}

SolvoHttpTransport::~SolvoHttpTransport() = default;

void SolvoHttpTransport::Console(const std::string& line) const {
    if (_console) {
        _console(line);
        return;
    }
    std::cout << line << std::endl;
}

// There is no connection to open in advance; libcurl connects during the first flush. Only a stop
// request has an effect here.
void SolvoHttpTransport::OpenAsync(const std::stop_token& token) {
    if (token.stop_requested()) {
        throw OperationCanceledException();
    }
}

void SolvoHttpTransport::RequireInput() const {
    if (!_inputStream) {
        throw TTransportException(TTransportException::ExceptionType::NotOpen, "No request has been sent");
    }
}

int32_t SolvoHttpTransport::ReadAsync(uint8_t* buffer, int32_t offset, int32_t length, const std::stop_token& token) {
    if (token.stop_requested()) {
        throw OperationCanceledException();
    }
    RequireInput();
    if (length <= 0) {
        return 0;
    }
    if (buffer == nullptr) {
        throw std::invalid_argument("buffer");
    }
    const size_t left = WindowLeft();
    // Partial reads are normal: with 10 bytes left and 64 requested, 10 are copied and returned.
    // At the end of the body the result is 0, not an exception.
    const size_t count = left < static_cast<size_t>(length) ? left : static_cast<size_t>(length);
    TryReadBuffered(buffer + offset, count);
    return static_cast<int32_t>(count);
}

int32_t SolvoHttpTransport::ReadAllAsync(uint8_t* buffer, int32_t offset, int32_t length,
                                         const std::stop_token& token) {
    if (token.stop_requested()) {
        throw OperationCanceledException();
    }
    if (buffer == nullptr) {
        throw std::invalid_argument("buffer");
    }
    if (length <= 0) {
        return 0;
    }
    // Checked after the length, so a request for zero bytes succeeds even before the first flush.
    RequireInput();
    if (!TryReadBuffered(buffer + offset, static_cast<size_t>(length))) {
        // A short body empties the window before throwing: with 3 bytes left and 4 requested,
        // those 3 are discarded and BytesRemaining() becomes 0.
        SetReadWindow(_windowEnd, 0);
        ThrowEndOfFile();
    }
    return length;
}

int64_t SolvoHttpTransport::BytesRemaining() const {
    if (!_inputStream) {
        // Tells "no response yet" apart from 0, which means the response has been fully read.
        return -1;
    }
    return static_cast<int64_t>(WindowLeft());
}

void SolvoHttpTransport::WriteAsync(const uint8_t* buffer, int32_t offset, int32_t length,
                                    const std::stop_token& token) {
    if (token.stop_requested()) {
        throw OperationCanceledException();
    }
    if (length > 0) {
        if (buffer == nullptr) {
            throw std::invalid_argument("buffer");
        }
        if (!TryWriteBuffered(buffer + offset, static_cast<size_t>(length))) {
            // The used size must be taken before the resize, since it is measured from the current
            // data pointer and resizing may move the storage. With 4000 of 4096 bytes used and
            // 5000 to add, 8192 leaves only 4192 free, so capacity doubles again to 16384. The
            // window is then rebuilt on the new storage and the write repeated.
            const size_t used = OutputSize();
            size_t capacity = _outputStream.size() * 2;
            while (capacity - used < static_cast<size_t>(length)) {
                capacity *= 2;
            }
            _outputStream.resize(capacity);
            SetWriteWindow(_outputStream.data() + used, _outputStream.data() + _outputStream.size());
            TryWriteBuffered(buffer + offset, static_cast<size_t>(length));
        }
    }
}

size_t SolvoHttpTransport::OutputSize() const { return static_cast<size_t>(_writeCursor - _outputStream.data()); }

void SolvoHttpTransport::ResetOutput() {
    // Only the cursor goes back to the start; the buffer keeps its size and its old bytes, which
    // later writes overwrite.
    SetWriteWindow(_outputStream.data(), _outputStream.data() + _outputStream.size());
}

void SolvoHttpTransport::FailRequest(const std::string& description) {
    Console("[WX] " + description);
    throw TTransportException(TTransportException::ExceptionType::Unknown,
                              "Couldn't connect to server: " + description);
}

void SolvoHttpTransport::FlushAsync(const std::stop_token& token) {
    // Whatever happens, the next call starts with an empty body.
    struct ClearOutput {
        SolvoHttpTransport& transport;
        ~ClearOutput() { transport.ResetOutput(); }
    } clearOutput{*this};

    HttpClient& http = *_httpClient;
    CURL* easy = http.transfer.Easy();
    http.reason.clear();
    http.b3.clear();
    static const char EMPTY[] = "";
    const size_t bodySize = OutputSize();
    // libcurl reads a null POSTFIELDS as a request to use the read callback, so an empty body gets
    // a real pointer. The data is not copied, so _outputStream must stay unchanged until Perform
    // returns.
    const char* data = bodySize == 0 ? EMPTY : reinterpret_cast<const char*>(_outputStream.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodySize));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data);

    const CURLcode result = http.transfer.Perform(token);
    const bool canceled = http.transfer.Stopped();
    // Cancellation during a flush is reported as TTransportException, unlike the other methods,
    // which throw OperationCanceledException. Callers that need to recognize it here have the
    // message text or their own token.
    if (canceled || result == CURLE_ABORTED_BY_CALLBACK) {
        Console(std::string("[EX] Solvo.Platform.Thrift.OperationCanceledException: ") + CANCELED_TEXT);
        throw TTransportException(TTransportException::ExceptionType::Unknown, CANCELED_TEXT);
    }
    if (result != CURLE_OK) {
        std::string message = http.transfer.ErrorText(result);
        // The size limit takes precedence over the curl code, both in the message and in the
        // switch below, so an oversized body is reported as InputOutput whatever code the transfer
        // ended with.
        if (http.transfer.BodyTooLarge()) {
            message = "Response body exceeds " + std::to_string(MAX_RESPONSE_BYTES) + " bytes";
        }
        const std::string description = std::string(curl_easy_strerror(result)) + " (curl error " +
                                        std::to_string(static_cast<int>(result)) + "): " + message;
        switch (http.transfer.BodyTooLarge() ? FailureKind::InputOutput : Classify(result)) {
        case FailureKind::InputOutput:
            Console("[IOX] " + description);
            throw TTransportException(TTransportException::ExceptionType::Unknown, description);
        case FailureKind::HttpRequest:
            // No break is needed, because FailRequest is [[noreturn]].
            FailRequest(description);
        case FailureKind::Other:
            break;
        }
        // The console gets the full description, but the exception carries only the message,
        // without the curl error number.
        Console("[EX] " + description);
        throw TTransportException(TTransportException::ExceptionType::Unknown, message);
    }

    const long status = http.transfer.ResponseCode();
    if (status < 200 || status > 299) {
        if (_debugMode) {
            std::ostringstream report;
            const char* name = StatusName(status);
            report << "A response didn't return with 200.\n";
            report << "Request: POST\n";
            report << "Status Code: " << (name != nullptr ? std::string(name) : std::to_string(status));
            if (http.b3.empty()) {
                report << "\nResponse does not have a B3 header.";
            }
            for (const std::string& value : http.b3) {
                report << "\nB3: " << value;
            }
            Console(report.str());
        }
        // With a reason phrase the text reads "...success: 404 (Not Found)."; without one the
        // parentheses are dropped and it ends in "404.".
        std::string description = "Response status code does not indicate success: " + std::to_string(status);
        if (!http.reason.empty()) {
            description += " (" + http.reason + ")";
        }
        description += ".";
        FailRequest(description);
    }

    _inputStream = std::move(http.transfer.Body());
    // The window is taken from _inputStream after the move, because a short string keeps its bytes
    // inside the object and pointers into the source would not carry over.
    SetReadWindow(reinterpret_cast<const uint8_t*>(_inputStream->data()), _inputStream->size());
    // A moved-from string has unspecified content, so the transfer's body is explicitly made
    // empty.
    http.transfer.Body() = std::string();
}

} // namespace Solvo::Platform::Utilities
