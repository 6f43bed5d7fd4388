#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A plain HTTP/1.1 server on 127.0.0.1 for transport tests: records every request and answers each
// with the next queued response (200 and an empty body when none is queued), then closes the connection.
class LoopbackHttpServer {
public:
    struct Response {
        int status = 200;
        std::string reason = "OK";
        std::vector<std::string> headers; // "Name: value"
        std::string body;
        int delayMs = 0;
    };
    struct Request {
        std::string head; // request line and headers, CRLF separated
        std::string body;
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();

    std::string Url() const;
    void Queue(Response response);
    std::vector<Request> Requests() const;

private:
    void Serve();
    void Answer(int fd);

    int _listen = -1;
    int _port = 0;
    std::atomic<bool> _stopping{false};
    mutable std::mutex _mutex;
    std::deque<Response> _responses;
    std::vector<Request> _requests;
    std::thread _thread;
};
