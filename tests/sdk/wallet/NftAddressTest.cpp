/*
 * Runs a table of addresses and gateways through the resolver: http and https addresses come back
 * unchanged, ipfs ones are rewritten onto the gateway, and the rest yield no value but an error
 * text.
 */
#include <gtest/gtest.h>

#include "sdk/wallet/NftAddress.h"

using VeyraSDK::Scripts::NftAddress;

TEST(NftAddress, HttpGoesAsItIsIpfsThroughTheGatewayAndTheRestIsRefused) {
    struct Case {
        const char* address;
        const char* gateway;
        const char* resolved; // null: refused
    };
    const Case cases[] = {
        {"https://nft.example/metadata/7", "", "https://nft.example/metadata/7"},
        {"http://127.0.0.1:8080/image/7.png", "https://ipfs.io/ipfs/", "http://127.0.0.1:8080/image/7.png"},
        {"ipfs://bafybeigdyrzt/7.json", "https://ipfs.io/ipfs/", "https://ipfs.io/ipfs/bafybeigdyrzt/7.json"},
        {"IPFS://bafybeigdyrzt/7.json", "https://ipfs.io/ipfs", "https://ipfs.io/ipfs/bafybeigdyrzt/7.json"},
        {"ipfs://ipfs/bafybeigdyrzt", "http://127.0.0.1:9/ipfs/", "http://127.0.0.1:9/ipfs/bafybeigdyrzt"},
        {"ipfs://bafybeigdyrzt", "", nullptr},
        {"ipfs://", "https://ipfs.io/ipfs/", nullptr},
        {"ipfs://bafy beig", "https://ipfs.io/ipfs/", nullptr},
        {"ipfs://bafybeigdyrzt", "file:///etc/", nullptr},
        {"file:///etc/passwd", "https://ipfs.io/ipfs/", nullptr},
        {"data:image/png;base64,AAAA", "", nullptr},
        {"ftp://nft.example/7", "", nullptr},
        {"Error: execution reverted: URI query for nonexistent token", "", nullptr},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        // Names the failing row by its address, since the rows share the same assertions.
        SCOPED_TRACE(c.address);
        std::string error;
        const std::optional<std::string> resolved = NftAddress::Resolve(c.address, c.gateway, &error);
        if (c.resolved == nullptr) {
            EXPECT_FALSE(resolved);
            // A refusal must also say why, so an empty message fails the row.
            EXPECT_FALSE(error.empty());
        } else {
            ASSERT_TRUE(resolved) << error;
            EXPECT_EQ(*resolved, c.resolved);
        }
    }
}
