#pragma once

#include <functional>
#include <string>

namespace engine {

// Notice: said to the player whatever the verbosity (a file set aside, progress that cannot be saved).
enum class ServiceLogLevel { Info, Warning, Error, Notice };

// Where the services write their lines. A thin seam so the services stay usable (and testable)
// without the engine's log; the owner hands in a sink that forwards to the engine's channels.
class ServiceLog {
public:
    using Sink = std::function<void(ServiceLogLevel level, const std::string& text)>;

    ServiceLog() = default;
    explicit ServiceLog(Sink sink) : _sink(std::move(sink)) {}

    void Info(const std::string& text) const { Write(ServiceLogLevel::Info, text); }
    void Warning(const std::string& text) const { Write(ServiceLogLevel::Warning, text); }
    void Error(const std::string& text) const { Write(ServiceLogLevel::Error, text); }
    void Notice(const std::string& text) const { Write(ServiceLogLevel::Notice, text); }
    void Write(ServiceLogLevel level, const std::string& text) const;

private:
    Sink _sink;
};

} // namespace engine
