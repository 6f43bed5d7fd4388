// Reads arbitrary bytes as the remote configuration answer ({"version": N, "parameters": {...}})
// through RemoteConfigClient::ParseAnswer, the reader the fetches use, and hands the values to
// their public readers: every ConfigValue conversion and RemoteSettings::ApplyJson. A refusal
// must say why, conversions must be defined for every value, and an applied remote setting must
// hold exactly the number the server sent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "FuzzScratchDir.h"
#include "engine/services/RemoteConfigClient.h"
#include "engine/services/RemoteSettings.h"

VEYRA_FUZZ_STRICT_UBSAN

namespace {

bool FitsInt(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        return value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max());
    }
    if (value.is_number_integer()) {
        const int64_t number = value.get<int64_t>();
        return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nlohmann::json parameters;
    int64_t version = 0;
    std::string reason;
    const bool ok = engine::RemoteConfigClient::ParseAnswer(text, &parameters, &version, &reason);
    if (ok != engine::RemoteConfigClient::ParseAnswer(text, nullptr, nullptr, nullptr)) {
        std::abort(); // the outputs are optional and change nothing
    }
    if (!ok) {
        if (reason.empty()) {
            std::abort(); // a refusal must say why
        }
        return 0;
    }
    if (!parameters.is_object()) {
        std::abort();
    }

    size_t sink = 0;
    const auto convert = [&sink](const nlohmann::json& value) {
        const engine::ConfigValue config(value, engine::ConfigValueSource::Remote);
        sink += config.BooleanValue();
        sink += static_cast<size_t>(config.LongValue());
        sink += static_cast<size_t>(config.DoubleValue() != 0.0);
        sink += config.StringValue().size();
    };
    for (const auto& value : parameters) {
        convert(value);
    }

    engine::RemoteSettings settings;
    int updates = 0;
    settings.AddUpdatedHandler([&updates] { ++updates; });
    settings.ApplyJson(parameters);
    if (updates != 1) {
        std::abort(); // one answer, one update
    }
    for (const auto& [key, value] : parameters.items()) {
        const bool fits = FitsInt(value);
        if (settings.HasKey(key) != fits || (fits && settings.GetInt(key) != value.get<int64_t>())) {
            std::abort();
        }
    }
    sink += static_cast<size_t>(version);
    volatile size_t keep = sink;
    (void)keep;
    return 0;
}
