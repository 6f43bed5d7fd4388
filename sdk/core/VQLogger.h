#pragma once
// The SDK's logger: "[VeyraSDK] text", or "[VeyraSDK]|[Caller] text" in the tagged form, to the engine's
// channels, and nothing at all unless verbose logging is on. Each engine's SDK (VeyraSdk) owns one; VQLogger
// is the facade over the current one's. Tests build their own.
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Log;
}

namespace VeyraSDK::Scripts {

class SdkLogger {
public:
    static constexpr const char* VEYRA_LOG_TAG = "[VeyraSDK]";
    // Gives VerboseLogs of the base config, or none when it cannot be read; asked once, at the first use.
    using VerboseSource = std::function<std::optional<bool>()>;

    SdkLogger(engine::Log* log, VerboseSource verboseSource);

    void Log(std::string_view log);
    void LogWarning(std::string_view log);
    void LogError(std::string_view log);
    void Log(std::string_view logTag, std::string_view log);
    void LogWarning(std::string_view logTag, std::string_view log);
    void LogError(std::string_view logTag, std::string_view log);
    void EnableVerboseLogging();
    void DisableVerboseLogging();
    bool VerboseLoggingEnabled();

    void SetTarget(engine::Log* log);
    void SetVerboseSource(VerboseSource source);

private:
    enum class Channel { Info, Warning, Error };
    void Write(Channel channel, const std::string& text);
    void EnsureFirstUse();

    std::atomic<engine::Log*> _log;
    std::mutex _firstUseLock;
    VerboseSource _verboseSource;
    std::atomic<bool> _firstUseDone{false};
    std::atomic<bool> _verboseLoggingEnabled{false};
};

struct VQLogger {
    // The current engine's SDK's logger.
    static SdkLogger& Instance();

    static void Log(std::string_view log) { Instance().Log(log); }
    static void LogWarning(std::string_view log) { Instance().LogWarning(log); }
    static void LogError(std::string_view log) { Instance().LogError(log); }
    static void Log(std::string_view logTag, std::string_view log) { Instance().Log(logTag, log); }
    static void LogWarning(std::string_view logTag, std::string_view log) { Instance().LogWarning(logTag, log); }
    static void LogError(std::string_view logTag, std::string_view log) { Instance().LogError(logTag, log); }
    static void EnableVerboseLogging() { Instance().EnableVerboseLogging(); }
    static void DisableVerboseLogging() { Instance().DisableVerboseLogging(); }
};

} // namespace VeyraSDK::Scripts
