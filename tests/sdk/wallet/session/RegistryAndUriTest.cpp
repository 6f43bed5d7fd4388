/*
 * Checks two parts of wallet session setup that need neither engine nor socket: reading registry
 * JSON into entries that can be found by name, and building the wc: connection string from its
 * three values.
 */
#include <gtest/gtest.h>

#include "sdk/wallet/session/WalletConnectUri.h"
#include "sdk/wallet/session/WalletRegistry.h"

using namespace VeyraSDK::Scripts;
using namespace VeyraSDK::Scripts::Wallet::Session;

TEST(WalletRegistry, FindsTheDefaultWalletByNameOrShortNameWithoutRegardToCase) {
    const char* json = R"({
        "broken": 7,
        "nameless": {"id": "nameless"},
        "mm": {"id": "mm", "name": "MetaMask", "mobile": {"native": "metamask:", "universal": "https://metamask.app.link"},
               "image_url": {"sm": "s", "md": "m", "lg": "l"}},
        "tw": {"name": "Trust Wallet", "metadata": {"shortName": "Trust"}},
        "other": {"name": "Metamask Clone", "metadata": {"shortName": 5}}
    })";
    std::string error;
    auto registry = WalletRegistry::Parse(json, &error);
    ASSERT_TRUE(registry) << error;
    // Five members go in and three come out: 7 is not an object and "nameless" has no name, so
    // both are skipped without failing the parse.
    ASSERT_EQ(registry->Entries().size(), 3u);
    EXPECT_EQ(registry->Entries()[0].id, "mm"); // the file's order
    EXPECT_EQ(registry->Entries()[1].id, "tw"); // the key when there is no id
    for (const char* name : {"metamask", "METAMASK", "MetaMask"}) {
        const WalletRegistryEntry* entry = registry->Find(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->universalLink, "https://metamask.app.link");
        EXPECT_EQ(entry->iconMedium, "m");
    }
    ASSERT_NE(registry->Find("trust"), nullptr);
    EXPECT_EQ(registry->Find("trust")->name, "Trust Wallet");
    // Only a whole name matches. "Meta" begins two of the names and still finds nothing.
    EXPECT_EQ(registry->Find("Meta"), nullptr);
    EXPECT_EQ(registry->Find(""), nullptr);
    for (const char* bad : {"", "[]", "{", "\"text\""}) {
        EXPECT_FALSE(WalletRegistry::Parse(bad, &error)) << bad;
    }
}

TEST(WalletConnectUri, EncodesEachValue) {
    EXPECT_EQ(WalletConnectUri::Build("8f4c-11", "https://127.0.0.1:5001/a b?x=1&y", "0A1B"),
              "wc:8f4c-11@1?bridge=https%3A%2F%2F127.0.0.1%3A5001%2Fa%20b%3Fx%3D1%26y&key=0A1B");
    // The é is two bytes in UTF-8, C3 and A9, and each byte is escaped by itself.
    EXPECT_EQ(WalletConnectUri::UrlEncode("Az09-_.~ é"), "Az09-_.~%20%C3%A9");
}
