/*
 * Tags the SDK's log lines and passes them to the engine's log. Each Log overload builds its text
 * with Plain or Tagged and hands it to Write, which drops it unless verbose logging is on and a
 * target is set. The verbose flag is loaded from its source at first use, not at construction.
 */
#include "sdk/core/VQLogger.h"

#include "sdk/core/VeyraSdk.h"

#include "engine/core/Log.h"

namespace VeyraSDK::Scripts {

SdkLogger::SdkLogger(engine::Log* log, VerboseSource verboseSource)
    : _log(log),
      _verboseSource(std::move(verboseSource)) {}

void SdkLogger::SetTarget(engine::Log* log) { _log.store(log); }

// If the new source returns no value, the flag keeps its previous setting.
void SdkLogger::SetVerboseSource(VerboseSource source) {
    std::lock_guard lock(_firstUseLock);
    _verboseSource = std::move(source);
    // Binding happens at start-up; the flag is read from the new source at the next use.
    _firstUseDone.store(false);
}

void SdkLogger::EnsureFirstUse() {
    if (_firstUseDone.load()) return;
    std::lock_guard lock(_firstUseLock);
    // Checked again because another thread may have finished the first use while this one waited
    // for the lock.
    if (_firstUseDone.load()) return;
    // Set before asking, so a source that logs while it loads does not come back here.
    _firstUseDone.store(true);
    if (!_verboseSource) return;
    if (std::optional<bool> verbose = _verboseSource()) _verboseLoggingEnabled.store(*verbose);
}

bool SdkLogger::VerboseLoggingEnabled() {
    EnsureFirstUse();
    return _verboseLoggingEnabled.load();
}

void SdkLogger::EnableVerboseLogging() {
    // Consults the source first; otherwise a later first use could overwrite this explicit choice.
    EnsureFirstUse();
    _verboseLoggingEnabled.store(true);
}

void SdkLogger::DisableVerboseLogging() {
    EnsureFirstUse();
    _verboseLoggingEnabled.store(false);
}

void SdkLogger::Write(Channel channel, const std::string& text) {
    // The flag gates every channel, so warnings and errors are dropped too while it is off.
    if (!VerboseLoggingEnabled()) return;
    // Loaded once, so the null check and the write use the same pointer even if SetTarget runs
    // between them.
    engine::Log* log = _log.load();
    if (!log) return;
    switch (channel) {
    case Channel::Info:
        log->Info(text);
        break;
    case Channel::Warning:
        log->Warning(text);
        break;
    case Channel::Error:
        log->Error(text);
        break;
    }
}

static std::string Plain(std::string_view text) {
    return std::string(SdkLogger::VEYRA_LOG_TAG) + " " + std::string(text);
}

// Tag "Wallet" with text "ready" gives VEYRA_LOG_TAG followed by "|[Wallet] ready".
static std::string Tagged(std::string_view tag, std::string_view text) {
    return std::string(SdkLogger::VEYRA_LOG_TAG) + "|[" + std::string(tag) + "] " + std::string(text);
}

void SdkLogger::Log(std::string_view log) { Write(Channel::Info, Plain(log)); }
void SdkLogger::LogWarning(std::string_view log) { Write(Channel::Warning, Plain(log)); }
void SdkLogger::LogError(std::string_view log) { Write(Channel::Error, Plain(log)); }
void SdkLogger::Log(std::string_view logTag, std::string_view log) { Write(Channel::Info, Tagged(logTag, log)); }
void SdkLogger::LogWarning(std::string_view logTag, std::string_view log) {
    Write(Channel::Warning, Tagged(logTag, log));
}
void SdkLogger::LogError(std::string_view logTag, std::string_view log) { Write(Channel::Error, Tagged(logTag, log)); }

SdkLogger& VQLogger::Instance() { return VeyraSdk::Current().Logger(); }

} // namespace VeyraSDK::Scripts
