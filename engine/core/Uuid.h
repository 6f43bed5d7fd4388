#pragma once
// Version-4 UUIDs in their lower-case text form (8-4-4-4-12 hexadecimal digits). The randomness is the caller's:
// a secret-grade source where the id must not be guessed, a seeded one where a test must repeat it.
#include <array>
#include <cstdint>
#include <random>
#include <string>

namespace engine {

// The bytes as a UUID, with the version (4) and variant (RFC 4122) bits set over them.
std::string FormatUuidV4(std::array<uint8_t, 16> bytes);
// A UUID from 16 bytes of the generator.
std::string NewUuidV4(std::mt19937_64& random);

} // namespace engine
