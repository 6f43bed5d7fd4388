#pragma once
// The contract's item record of one token, as the gateway answers "items": a JSON object whose members dob,
// summonCount, lastSummoned, summonedFrom and summoned (matched without regard to case) fill the fields of the
// same names. Only DOB (birth, Unix milliseconds) is used.
#include <optional>
#include <string>
#include <string_view>

namespace VeyraSDK::Scripts {

struct NftItemData {
    std::string DOB;
    std::string SummonCount;
    std::string LastSummoned;
    std::string SummonedFrom;
    std::string Summoned;

    // None, with the reason in error, when the text is not a JSON object or a member is an object or an array.
    static std::optional<NftItemData> FromJson(std::string_view text, std::string* error);
};

} // namespace VeyraSDK::Scripts
