// Reads arbitrary bytes as the remote configuration answer ({"version": N, "parameters": {...}})
// and hands its values to the public readers of server values: every ConfigValue conversion and
// RemoteSettings::ApplyJson. The client keeps its own answer parse inside the fetch callback, so
// the answer is read here with the same lenient parse. Conversions must be defined for every
// value, and an applied remote setting must hold exactly the number the server sent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nlohmann::json answer = nlohmann::json::parse(data, data + size, nullptr, false);
    if (answer.is_discarded()) {
        return 0;
    }
    // A bare object stands for the parameters too, so the fuzzer reaches the values sooner.
    const auto found = answer.is_object() ? answer.find("parameters") : answer.end();
    const nlohmann::json& parameters = found != answer.end() ? *found : answer;

    size_t sink = 0;
    const auto convert = [&sink](const nlohmann::json& value) {
        const engine::ConfigValue config(value, engine::ConfigValueSource::Remote);
        sink += config.BooleanValue();
        sink += static_cast<size_t>(config.LongValue());
        sink += static_cast<size_t>(config.DoubleValue() != 0.0);
        sink += config.StringValue().size();
    };
    if (parameters.is_object() || parameters.is_array()) {
        for (const auto& value : parameters) {
            convert(value);
        }
    } else {
        convert(parameters);
    }

    engine::RemoteSettings settings;
    int updates = 0;
    settings.AddUpdatedHandler([&updates] { ++updates; });
    settings.ApplyJson(parameters);
    if (updates != 1) {
        std::abort();  // one answer, one update
    }
    if (parameters.is_object()) {
        for (const auto& [key, value] : parameters.items()) {
            const bool fits = FitsInt(value);
            if (settings.HasKey(key) != fits || (fits && settings.GetInt(key) != value.get<int64_t>())) {
                std::abort();
            }
        }
    }
    volatile size_t keep = sink;
    (void)keep;
    return 0;
}
