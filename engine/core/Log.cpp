/*
 * Writes each line to the console and then to the registered sinks, with a mutex letting one
 * thread through at a time. The level functions all go through Write, and AddSink hands out the
 * token that RemoveSink needs. LogCapture is built on this: it registers a sink for its own
 * lifetime and guards its stored lines with a second mutex, taken while the log's is held.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace engine {

Log::Log(bool console) : _console(console) {}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }
void Log::Notice(std::string_view text) { Write(LogLevel::Notice, text); }

namespace {

// A sink that writes to the log itself would wait for its own lock.
thread_local const Log* tInSinkOf = nullptr;

} // namespace

void Log::Write(LogLevel level, std::string_view text) {
    std::unique_lock<std::mutex> lock(_mutex, std::defer_lock);
    // The marker is per thread, so it can be read before locking: other threads still wait for the
    // mutex, and only a write from inside a sink skips it.
    const bool nested = tInSinkOf == this;
    if (!nested) {
        lock.lock();
    }
    // (Nested: this thread already holds the lock; the line reaches the console only.)
    if (_console) {
        FILE* out = level == LogLevel::Info ? stdout : stderr;
        const char* prefix = level == LogLevel::Info || level == LogLevel::Notice ? ""
                             : level == LogLevel::Warning                         ? "Warning: "
                                                                                  : "Error: ";
        // A string_view need not end in a null character, so the length is passed as the
        // precision.
        std::fprintf(out, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
        std::fflush(out);
    }
    if (nested) {
        return;
    }
    tInSinkOf = this;
    for (auto& entry : _sinks) {
        try {
            entry.second(level, text);
        } catch (...) {
            // A failing sink loses its line, not the caller's work.
        }
    }
    // Reached even when a sink throws, because the loop catches everything; a marker left set
    // would keep this thread's later lines from the sinks.
    tInSinkOf = nullptr;
}

uint64_t Log::AddSink(Sink sink) {
    std::lock_guard<std::mutex> lock(_mutex);
    const uint64_t token = _nextToken++;
    _sinks.emplace_back(token, std::move(sink));
    return token;
}

void Log::RemoveSink(uint64_t token) {
    // Write holds this mutex while sinks run, so once this returns the sink is no longer running.
    // For the same reason a sink must not call this itself. An unknown token changes nothing.
    std::lock_guard<std::mutex> lock(_mutex);
    for (auto it = _sinks.begin(); it != _sinks.end(); ++it) {
        if (it->first == token) {
            _sinks.erase(it);
            return;
        }
    }
}

void Log::SetConsole(bool on) {
    std::lock_guard<std::mutex> lock(_mutex);
    _console = on;
}

LogCapture::LogCapture(Log& log) : _log(log) {
    _token = _log.AddSink([this](LogLevel level, std::string_view text) {
        std::lock_guard<std::mutex> lock(_mutex);
        // The text is copied because the view may not outlive the call.
        _lines.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() { _log.RemoveSink(_token); }

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _lines;
}

bool LogCapture::Contains(std::string_view text, LogLevel level) const {
    std::lock_guard<std::mutex> lock(_mutex);
    for (const Line& line : _lines) {
        if (line.level == level && line.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool LogCapture::Contains(std::string_view text) const {
    std::lock_guard<std::mutex> lock(_mutex);
    for (const Line& line : _lines) {
        if (line.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    _lines.clear();
}

} // namespace engine
