#pragma once
#include <random>
#include <string>

namespace VeyraSDK::Scripts::Analytics {

// A random version-4 UUID: 36 characters of lower-case hexadecimal with hyphens (8-4-4-4-12).
std::string NewUuidV4(std::mt19937_64& random);

} // namespace VeyraSDK::Scripts::Analytics
