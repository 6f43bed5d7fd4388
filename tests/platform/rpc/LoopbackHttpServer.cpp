/*
 * Serves canned HTTP replies on a loopback socket from one background thread. The constructor is
 * listening before it returns, so a client can connect at once. Serve takes one connection at a
 * time and passes it to Answer, which reads the request, stores it, takes the next response and
 * sends it. The test thread reaches the same two containers through Queue and Requests, so both
 * sides hold the mutex. A response has to be queued before its request has been read in full, or
 * the default one goes out.
 */
#include "tests/platform/rpc/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

LoopbackHttpServer::LoopbackHttpServer() {
    _listen = socket(AF_INET, SOCK_STREAM, 0);
    if (_listen < 0) {
        throw std::runtime_error("socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, and getsockname below reads back which one it was.
    address.sin_port = 0;
    if (bind(_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(_listen, 8) != 0) {
        close(_listen);
        throw std::runtime_error("bind");
    }
    socklen_t length = sizeof address;
    getsockname(_listen, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
    // Started last, since the thread uses the listening socket straight away.
    _thread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // The order matters: shutdown wakes a blocked accept, join waits for an answer still in
    // progress, and only then is the descriptor closed, so the thread cannot use a closed one.
    _stopping = true;
    shutdown(_listen, SHUT_RDWR);
    _thread.join();
    close(_listen);
}

std::string LoopbackHttpServer::Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/rpc"; }

void LoopbackHttpServer::Queue(Response response) {
    std::lock_guard<std::mutex> lock(_mutex);
    _responses.push_back(std::move(response));
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _requests;
}

void LoopbackHttpServer::Serve() {
    while (!_stopping) {
        const int fd = accept(_listen, nullptr, nullptr);
        if (fd < 0) {
            return;
        }
        Answer(fd);
        close(fd);
    }
}

void LoopbackHttpServer::Answer(int fd) {
    std::string data;
    char chunk[4096];
    size_t headEnd = std::string::npos;
    // The head may arrive in pieces. Searching all the data collected so far also finds a
    // separator split across two reads. A peer that closes earlier is neither recorded nor given a
    // queued response.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            return;
        }
        data.append(chunk, static_cast<size_t>(got));
    }
    Request request;
    request.head = data.substr(0, headEnd);
    size_t contentLength = 0;
    const size_t at = request.head.find("Content-Length: ");
    if (at != std::string::npos) {
        // 16 is the length of "Content-Length: ", and strtoul stops at the line end, so
        // "Content-Length: 42" gives 42.
        contentLength = std::strtoul(request.head.c_str() + at + 16, nullptr, 10);
    }
    // The last read may already have brought part of the body, which begins 4 characters after the
    // start of the blank line.
    request.body = data.substr(headEnd + 4);
    while (request.body.size() < contentLength) {
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            break;
        }
        request.body.append(chunk, static_cast<size_t>(got));
    }
    Response response;
    {
        // The lock covers only the recording and the taking of a response, so a delayed answer
        // does not block Requests or Queue.
        std::lock_guard<std::mutex> lock(_mutex);
        _requests.push_back(request);
        if (!_responses.empty()) {
            response = std::move(_responses.front());
            _responses.pop_front();
        }
    }
    if (response.delayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(response.delayMs));
    }
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    for (const std::string& header : response.headers) {
        out += header + "\r\n";
    }
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    out += response.body;
    size_t sent = 0;
    while (sent < out.size()) {
        // send may accept only part of the data, hence the loop. MSG_NOSIGNAL turns a client that
        // hung up into an error return instead of a signal that would end the test program.
        const ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<size_t>(n);
    }
}
