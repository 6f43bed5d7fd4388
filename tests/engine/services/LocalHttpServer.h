/*
 * Accepts connections on a background thread, reads one request from each, passes it to the
 * handler and writes back the raw response text the handler returns. The constructor sets up the
 * optional certificate and the listening socket before it starts the thread, and the destructor
 * joins the thread before it releases them. The handler runs on that thread, so whatever it shares
 * with a test needs its own locking. A null _context is what marks plain HTTP throughout.
 */
#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the web tests, optionally over TLS with a freshly made
// self-signed certificate for 127.0.0.1. One connection at a time; a handler that answers
// std::nullopt leaves the connection hanging until the server stops.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace engine::testing {

// One request as read from the wire. The headers text includes the request line but not the blank
// line that ends the head.
struct HttpExchange {
    std::string method;
    std::string target;
    std::string headers;
    std::string body;
};

// Builds a complete response. The length is taken from the body, and "Connection: close" matches
// Serve(), which handles one request per connection.
inline std::string HttpResponse(int code, const std::string& body, const std::string& type = "text/plain") {
    return "HTTP/1.1 " + std::to_string(code) + " X\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

class LocalHttpServer {
public:
    using Handler = std::function<std::optional<std::string>(const HttpExchange&)>;

    LocalHttpServer(Handler handler, bool tls) : _handler(std::move(handler)) {
        if (tls) {
            MakeCertificate();
        }
        _listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so the port stays 0 and the kernel picks a free one; getsockname() below finds
        // out which. Servers can thus run side by side without agreeing on ports.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(_listen, 16);
        socklen_t size = sizeof address;
        getsockname(_listen, reinterpret_cast<sockaddr*>(&address), &size);
        _port = ntohs(address.sin_port);
        // Started last, because Serve() reads _context and _listen without a lock.
        _thread = std::thread([this] { Serve(); });
    }

    // Joining first leaves no other user of _hanging and _listen. Closing the hanging connections
    // is what finally ends the wait of their peers. Without TLS the three OpenSSL pointers are
    // null, which their free functions accept.
    ~LocalHttpServer() {
        _stop = true;
        _thread.join();
        for (const int fd : _hanging) {
            close(fd);
        }
        close(_listen);
        SSL_CTX_free(_context);
        X509_free(_certificate);
        EVP_PKEY_free(_key);
    }

    std::string Url(const std::string& path) const {
        return std::string(_context != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port) + path;
    }
    // The certificate as PEM, to be trusted through a CA file.
    std::string CertificatePem() const {
        // Needs a server made with tls set, since there is no certificate otherwise. The data
        // belongs to the BIO, so it is copied into the string before the BIO is freed.
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, _certificate);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        std::string pem(data, static_cast<size_t>(size));
        BIO_free(bio);
        return pem;
    }
    // Counts requests that were read completely, before the handler has answered them. Failed
    // handshakes and broken requests don't count.
    int Requests() const { return _requests.load(); }

private:
    void MakeCertificate() {
        _key = EVP_EC_gen("P-256");
        _certificate = X509_new();
        // Versions are numbered from zero, so 2 means X.509 v3, which the extensions below
        // require.
        X509_set_version(_certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(_certificate), 1);
        // Valid from one hour ago to one hour ahead, in seconds.
        X509_gmtime_adj(X509_getm_notBefore(_certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(_certificate), 3600);
        X509_set_pubkey(_certificate, _key);
        X509_NAME* name = X509_get_subject_name(_certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(_certificate, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, _certificate, _certificate, nullptr, nullptr, 0);
        // Clients that connect to an IP address look for it in subjectAltName. CA:TRUE lets the
        // certificate act as its own issuer when it is given as the CA file.
        const char* extensions[][2] = {{"subjectAltName", "IP:127.0.0.1"}, {"basicConstraints", "critical,CA:TRUE"}};
        for (const auto& entry : extensions) {
            X509_EXTENSION* extension = X509V3_EXT_conf(nullptr, &ctx, entry[0], entry[1]);
            // Adds a copy, so the extension is freed here.
            X509_add_ext(_certificate, extension, -1);
            X509_EXTENSION_free(extension);
        }
        // The signature covers every field set above, so further changes to the certificate belong
        // before this call.
        X509_sign(_certificate, _key, EVP_sha256());
        _context = SSL_CTX_new(TLS_server_method());
        // The context takes its own references to the certificate and key, so the destructor still
        // frees all three.
        SSL_CTX_use_certificate(_context, _certificate);
        SSL_CTX_use_PrivateKey(_context, _key);
    }

    void Serve() {
        while (!_stop) {
            pollfd waiting{_listen, POLLIN, 0};
            // The 20 ms limit lets the loop notice _stop. A blocking accept would keep the
            // destructor's join() waiting for another client.
            if (poll(&waiting, 1, 20) <= 0) {
                continue;
            }
            const int fd = accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            SSL* ssl = nullptr;
            if (_context != nullptr) {
                ssl = SSL_new(_context);
                // The SSL object doesn't own the descriptor set this way: after SSL_free() each
                // path below must still close fd or keep it in _hanging.
                SSL_set_fd(ssl, fd);
                if (SSL_accept(ssl) <= 0) { // e.g. the client refused our certificate
                    SSL_free(ssl);
                    close(fd);
                    continue;
                }
            }
            HttpExchange exchange;
            if (!ReadRequest(fd, ssl, exchange)) {
                SSL_free(ssl);
                close(fd);
                continue;
            }
            ++_requests;
            const std::optional<std::string> response = _handler(exchange);
            if (!response) {
                SSL_free(ssl); // no close_notify: the peer just waits
                _hanging.push_back(fd);
                continue;
            }
            // One call may take just part of the response, so sending goes on from where the last
            // one stopped. On the plain socket MSG_NOSIGNAL turns a closed peer into an error
            // result instead of a SIGPIPE.
            size_t sent = 0;
            while (sent < response->size()) {
                const int n =
                    ssl != nullptr
                        ? SSL_write(ssl, response->data() + sent, static_cast<int>(response->size() - sent))
                        : static_cast<int>(send(fd, response->data() + sent, response->size() - sent, MSG_NOSIGNAL));
                if (n <= 0) {
                    break;
                }
                sent += static_cast<size_t>(n);
            }
            if (ssl != nullptr) {
                SSL_shutdown(ssl);
                SSL_free(ssl);
            }
            close(fd);
        }
    }

    // Collects bytes until the head and the announced body are there, then splits them into the
    // exchange. Returns false when the peer closes, fails or stays silent for 2 seconds.
    bool ReadRequest(int fd, SSL* ssl, HttpExchange& exchange) {
        std::string data;
        char buffer[4096];
        size_t headerEnd = std::string::npos;
        size_t contentLength = 0;
        while (true) {
            // The 4 is the blank line's "\r\n\r\n". With the head ending at 60 and a body of 10
            // bytes, the request is complete at 74.
            if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength) {
                break;
            }
            pollfd readable{fd, POLLIN, 0};
            // OpenSSL may already hold decrypted bytes that the socket no longer shows. Polling
            // then could time out with the data at hand.
            if (ssl == nullptr || SSL_pending(ssl) == 0) {
                if (poll(&readable, 1, 2000) <= 0) {
                    return false;
                }
            }
            const int n = ssl != nullptr ? SSL_read(ssl, buffer, sizeof buffer)
                                         : static_cast<int>(recv(fd, buffer, sizeof buffer, 0));
            if (n <= 0) {
                return false;
            }
            data.append(buffer, static_cast<size_t>(n));
            if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
                exchange.headers = data.substr(0, headerEnd);
                // Header names ignore case, so the search runs on a lower-case copy and the
                // exchange keeps the original.
                std::string lower = exchange.headers;
                for (char& c : lower) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                const size_t at = lower.find("content-length:");
                if (at != std::string::npos) {
                    // 15 is the length of "content-length:". stoul skips the space after it and
                    // stops at the line's end. Without this header the body counts as empty.
                    contentLength = std::stoul(lower.substr(at + 15));
                }
            }
        }
        const size_t space = exchange.headers.find(' ');
        exchange.method = exchange.headers.substr(0, space);
        // For "POST /analytics HTTP/1.1" the spaces are at 4 and 15, so the target is the 15 - 4 -
        // 1 = 10 characters from position 5.
        exchange.target = exchange.headers.substr(space + 1, exchange.headers.find(' ', space + 1) - space - 1);
        exchange.body = data.substr(headerEnd + 4, contentLength);
        return true;
    }

    Handler _handler;
    int _listen = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _requests{0};
    // Connections left unanswered. The server's thread fills this, and the destructor reads it
    // after the join, so it needs no lock.
    std::vector<int> _hanging;
    std::thread _thread;
    SSL_CTX* _context = nullptr;
    X509* _certificate = nullptr;
    EVP_PKEY* _key = nullptr;
};

} // namespace engine::testing
