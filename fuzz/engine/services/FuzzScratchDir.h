#pragma once

#include <string>
#include <string_view>

// A private temporary folder for the targets whose entry point reads files: made on first use,
// removed when the fuzzer exits normally.
class FuzzScratchDir {
public:
    static const std::string& Path();
    // Replaces the file <Path()>/<name> with bytes.
    static std::string Write(std::string_view name, std::string_view bytes);
};

// Makes every sanitizer report fatal, so a finding stops the run instead of scrolling by.
#define VEYRA_FUZZ_STRICT_UBSAN \
    extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
