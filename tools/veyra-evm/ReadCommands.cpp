// One command per read the gateway offers for the NFT contract.
#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>

#include "sdk/wallet/JsonText.h"
#include "tools/veyra-evm/EvmCli.h"

namespace veyra_evm {

using namespace VeyraSDK::Scripts;

namespace {

using TextRead = std::function<engine::Routine(NftContractReader&, Task<std::string>)>;

// Shared path of the commands whose answer is one string. The same task handle goes to the read,
// which fills it, and to Await, which watches it. Calling Reader() while the arguments are built
// also creates the runtime that Await needs. An answer carrying an error word leaves as
// ReadFailed, so callers print only text that passed that check.
std::string ReadText(EvmContext& context, const TextRead& start) {
    Task<std::string> task = MakeTask<std::string>();
    const std::string text = context.Await(start(context.Reader(), task), task);
    EvmContext::CheckText(text);
    return text;
}

// "2023-01-01 00:00:00 UTC" for Unix milliseconds; empty when the text is not a number.
std::string UtcText(const std::string& millis) {
    const std::optional<int64_t> ms = JsonText::ParseInt64(millis);
    // Zero and negative values also give an empty string, so callers need just one test for "no
    // date to show".
    if (!ms || *ms <= 0) return std::string();
    using namespace std::chrono;
    const sys_time<milliseconds> time{milliseconds(*ms)};
    // Rounding down to whole days gives the calendar date, and the remainder gives the time of
    // day. For 1672531261500 the day is 2023-01-01 and the rest is 61500 ms, printed as 00:01:01
    // with the half second dropped.
    const sys_days day = floor<days>(time);
    const year_month_day ymd(day);
    const hh_mm_ss<milliseconds> hms(time - day);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02d:%02d:%02d UTC", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()),
                  int(hms.seconds().count()));
    return buffer;
}

// The pattern the other commands follow: options are parsed first, so a mistake is reported before
// the engine is started, then the read runs and one result is printed. The wallet text is passed
// on without a format check.
int RunAssociationCount(EvmContext& context, const std::vector<std::string>& argv) {
    const CommandArgs args(argv, {"wallet"});
    const std::string wallet = args.Required("wallet");
    const std::string count =
        ReadText(context, [&](NftContractReader& r, Task<std::string> t) { return r.GetAssociationCount(wallet, t); });
    *context.out << "association count of " << wallet << ": " << count << "\n";
    return 0;
}

int RunAssociations(EvmContext& context, const std::vector<std::string>& argv) {
    const CommandArgs args(argv, {"wallet"});
    const std::string wallet = args.Required("wallet");
    // The answer is a list, so ReadText does not fit and the error word check is made per entry
    // below.
    Task<std::vector<std::string>> task = MakeTask<std::vector<std::string>>();
    const std::vector<std::string> ids = context.Await(context.Reader().GetAddressAssociations(wallet, task), task);
    std::string joined;
    for (const std::string& id : ids) {
        // One bad entry fails the whole command, and nothing has been printed by then.
        EvmContext::CheckText(id);
        // Empty entries are skipped before joining, so "12", "", "40" prints as "12, 40". If
        // nothing remains, the output says "none".
        if (id.empty()) continue;
        joined += (joined.empty() ? "" : ", ") + id;
    }
    *context.out << "tokens associated with " << wallet << ": " << (joined.empty() ? "none" : joined) << "\n";
    return 0;
}

int RunAssociationAt(EvmContext& context, const std::vector<std::string>& argv) {
    const CommandArgs args(argv, {"wallet", "index"});
    const std::string wallet = args.Required("wallet");
    const std::string index = args.Required("index");
    // The parse refuses text that is no 64-bit number, and the digit test refuses a sign, so "-1"
    // fails. The original text is what gets sent, so leading zeros stay.
    if (!JsonText::ParseInt64(index) || index.find_first_not_of("0123456789") != std::string::npos) {
        throw UsageError("--index takes a position 0, 1, 2, ...");
    }
    const std::string id = ReadText(context, [&](NftContractReader& r, Task<std::string> t) {
        return r.GetAssociationByAddressIndex(wallet, index, t);
    });
    *context.out << "token at index " << index << " of " << wallet << ": " << id << "\n";
    return 0;
}

std::string TokenArg(const CommandArgs& args) {
    const std::string nft = args.Required("nft");
    // The empty test is needed because find_first_not_of finds nothing in an empty string and
    // would let it pass. The id stays text with no upper limit, since EVM token ids can have up to
    // 256 bits and would not fit an int64_t.
    if (nft.empty() || nft.find_first_not_of("0123456789") != std::string::npos) {
        throw UsageError("--nft takes a token id in decimal digits");
    }
    return nft;
}

int RunTokenUri(EvmContext& context, const std::vector<std::string>& argv) {
    const std::string nft = TokenArg(CommandArgs(argv, {"nft"}));
    const std::string uri =
        ReadText(context, [&](NftContractReader& r, Task<std::string> t) { return r.GetTokenURI(nft, t); });
    *context.out << "token URI of " << nft << ": " << uri << "\n";
    return 0;
}

int RunOwner(EvmContext& context, const std::vector<std::string>& argv) {
    const std::string nft = TokenArg(CommandArgs(argv, {"nft"}));
    const std::string owner =
        ReadText(context, [&](NftContractReader& r, Task<std::string> t) { return r.GetOwnerOfNft(nft, t); });
    *context.out << "owner of " << nft << ": " << owner << "\n";
    return 0;
}

int RunGameplayLock(EvmContext& context, const std::vector<std::string>& argv) {
    // The object is thrown away at once; building it with no allowed names makes any extra
    // argument a usage error.
    CommandArgs(argv, {});
    const std::string lock =
        ReadText(context, [&](NftContractReader& r, Task<std::string> t) { return r.GetGameplayLock(t); });
    *context.out << "gameplay lock: " << lock << " s";
    // The breakdown is added only when the answer parses as a number of zero or more; otherwise
    // the raw text stands alone. Each remainder drops the larger units: 90061 gives 1 d, then 3661
    // / 3600 = 1 h, 61 / 60 = 1 min and 1 s.
    if (const std::optional<int64_t> seconds = JsonText::ParseInt64(lock); seconds && *seconds >= 0) {
        *context.out << " (" << *seconds / 86400 << " d " << *seconds % 86400 / 3600 << " h " << *seconds % 3600 / 60
                     << " min " << *seconds % 60 << " s)";
    }
    *context.out << "\n";
    return 0;
}

int RunItem(EvmContext& context, const std::vector<std::string>& argv) {
    const std::string nft = TokenArg(CommandArgs(argv, {"nft"}));
    Task<NftItemData> task = MakeTask<NftItemData>();
    const NftItemData item = context.Await(context.Reader().GetNftItem(nft, task), task);
    // An empty result leaves out the brackets, and the raw value is printed in both cases.
    const std::string born = UtcText(item.DOB);
    *context.out << "item record of " << nft << ":\n"
                 << "  dob           " << item.DOB << (born.empty() ? "" : " (" + born + ")") << "\n"
                 << "  summonCount   " << item.SummonCount << "\n"
                 << "  lastSummoned  " << item.LastSummoned << "\n"
                 << "  summonedFrom  " << item.SummonedFrom << "\n"
                 << "  summoned      " << item.Summoned << "\n";
    return 0;
}

int RunPlayable(EvmContext& context, const std::vector<std::string>& argv) {
    const std::string nft = TokenArg(CommandArgs(argv, {"nft"}));
    Task<bool> task = MakeTask<bool>();
    // Both answers exit with 0, so a script has to read the printed text to tell them apart.
    const bool past = context.Await(context.Reader().IsEnoughTimePassedAfterNftBorned(nft, task), task);
    *context.out << "token " << nft << (past ? " is past its gameplay lock" : " is still inside its gameplay lock")
                 << "\n";
    return 0;
}

// These objects exist for their constructors, which add the commands before main runs; their order
// here is the order in the help text. No other file refers to them by name, so a linker may leave
// this file out if it is taken from a static library.
const Registration COUNT{{"association-count", "association-count --wallet 0x...", &RunAssociationCount}};
const Registration LIST{{"associations", "associations --wallet 0x...", &RunAssociations}};
const Registration AT{{"association-at", "association-at --wallet 0x... --index I", &RunAssociationAt}};
const Registration URI{{"token-uri", "token-uri --nft ID", &RunTokenUri}};
const Registration OWNER{{"owner", "owner --nft ID", &RunOwner}};
const Registration LOCK{{"gameplay-lock", "gameplay-lock", &RunGameplayLock}};
const Registration ITEM{{"item", "item --nft ID", &RunItem}};
const Registration PLAYABLE{
    {"playable", "playable --nft ID   (the SDK's lock-period check: gameplay-lock + item)", &RunPlayable}};

} // namespace

} // namespace veyra_evm
