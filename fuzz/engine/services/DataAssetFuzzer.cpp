// Reads arbitrary bytes as a data asset and as a text resource from a resource root. Each must
// give the content or an error text, and never throw.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzScratchDir.h"
#include "engine/services/Resources.h"

VEYRA_FUZZ_STRICT_UBSAN

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Refusals are expected by the thousand; keep them off stderr.
    static const engine::Resources resources(FuzzScratchDir::Path(),
                                             engine::ServiceLog([](engine::ServiceLogLevel, const std::string&) {}));
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    FuzzScratchDir::Write("Asset.json", bytes);

    std::string error;
    const auto asset = resources.LoadData("Asset", &error);
    if (!asset && error.empty()) {
        std::abort();
    }
    if (asset) {
        volatile size_t keep = asset->dump().size();
        (void)keep;
    }

    error.clear();
    const auto text = resources.LoadText("Asset", &error);
    if (!text || *text != bytes) {
        std::abort(); // a text resource comes back byte for byte
    }
    return 0;
}
