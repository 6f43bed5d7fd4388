#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Notice: a line the player is always told (a file set aside, progress reset), whatever the verbosity.
enum class LogLevel { Info, Warning, Error, Notice };

// The engine's log channels. Any thread may write; sinks are called under the log's lock,
// one line at a time, in the order the lines were written.
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    explicit Log(bool console = true);

    void Info(std::string_view text);
    void Warning(std::string_view text);
    void Error(std::string_view text);
    void Notice(std::string_view text);
    void Write(LogLevel level, std::string_view text);

    // Returns a token for RemoveSink.
    uint64_t AddSink(Sink sink);
    void RemoveSink(uint64_t token);
    // Console output (stdout for information, stderr for warnings and errors).
    void SetConsole(bool on);

private:
    std::mutex _mutex;
    std::vector<std::pair<uint64_t, Sink>> _sinks;
    uint64_t _nextToken = 1;
    bool _console;
};

// Collects every line written to a log while it lives: for tests.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    explicit LogCapture(Log& log);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const;
    // True when some line of that level contains the text.
    bool Contains(std::string_view text, LogLevel level) const;
    bool Contains(std::string_view text) const;
    void Clear();

private:
    Log& _log;
    uint64_t _token;
    mutable std::mutex _mutex;
    std::vector<Line> _lines;
};

} // namespace engine
