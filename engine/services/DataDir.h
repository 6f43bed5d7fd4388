#pragma once

#include <string>
#include <string_view>

namespace engine {

// The folder of per-user state (preferences, secrets).
class DataDir {
public:
    static constexpr const char* APP_FOLDER = "veyra-arena";

    // The explicit folder when one is given; else $XDG_DATA_HOME/veyra-arena (only an absolute
    // XDG_DATA_HOME counts); else <home>/.local/share/veyra-arena. Empty when nothing is known.
    static std::string Locate(std::string_view explicitDir, const char* xdgDataHome, const char* home);
    // Locate() with the process environment (and the password database when HOME is unset).
    static std::string LocateFromEnvironment(std::string_view explicitDir);
    // Creates the folder and its missing parents; the folder itself ends up owner-only (0700).
    // An existing folder that belongs to someone else is refused.
    static bool EnsureOwnerOnly(const std::string& dir, std::string* error);
};

} // namespace engine
