/*
 * Checks how an NFT's address becomes one to fetch from, and how its metadata JSON becomes an NFT
 * record. The address test walks a table of addresses and gateways with the result expected for
 * each; the reader tests pass JSON text in directly. Both functions signal a refusal the same way,
 * with an empty result and a message in the caller's string, and the tests check both halves.
 */
#include <gtest/gtest.h>

#include "sdk/wallet/NftAddress.h"
#include "sdk/wallet/NftMetadataReader.h"

using VeyraSDK::Scripts::NftAddress;
using VeyraSDK::Scripts::NftDataPtr;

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
        // Nothing leaves the gateway's path, however it is spelled.
        {"ipfs://../../admin", "https://ipfs.io/ipfs/", nullptr},
        {"ipfs://bafy/../../admin", "https://ipfs.io/ipfs/", nullptr},
        {"ipfs://bafy/./7.json", "https://ipfs.io/ipfs/", nullptr},
        {"ipfs://%2e%2e/%2E%2e/admin", "https://ipfs.io/ipfs/", nullptr},
        {"ipfs://.%2e/admin", "https://ipfs.io/ipfs/", nullptr},
        {"ipfs://%252e%252e/admin", "https://ipfs.io/ipfs/", nullptr},
        {"ipfs://bafy%2f..%2f..%2fadmin", "https://ipfs.io/ipfs/", nullptr},
        {"ipfs://bafy\\..\\admin", "https://ipfs.io/ipfs/", nullptr},
        {"ipfs://ipfs/../admin", "https://ipfs.io/ipfs/", nullptr},
        {"ipfs://bafy/..7.json", "https://ipfs.io/ipfs/", "https://ipfs.io/ipfs/bafy/..7.json"},
        {"ipfs://bafy/7%20a.json", "https://ipfs.io/ipfs/", "https://ipfs.io/ipfs/bafy/7%20a.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        std::string error;
        const std::optional<std::string> resolved = NftAddress::Resolve(c.address, c.gateway, &error);
        if (c.resolved == nullptr) {
            EXPECT_FALSE(resolved);
            EXPECT_FALSE(error.empty());
        } else {
            // Ends the test on failure, because the next line dereferences the result.
            ASSERT_TRUE(resolved) << error;
            EXPECT_EQ(*resolved, c.resolved);
        }
    }
}

TEST(NftMetadataReader, FillsTheMetadataFieldsOnly) {
    std::string error;
    // Keys match whatever their case, as NAME, Image and Trait_Type show, and an unknown key such
    // as extra is ignored.
    const NftDataPtr nft = VeyraSDK::Scripts::NftMetadataReader::Read(
        R"({"NAME":"Bumper","description":"d","Image":"ipfs://cid/7.png","extra":{"a":1},"nftId":"1","nftBalance":"9999",
            "rewardable":true,"ownerAddress":"0xattacker",
            "attributes":[{"trait_type":"Dash","value":7},{"Trait_Type":"Mass","value":4.5},{"value":true},null]})",
        &error);
    ASSERT_TRUE(nft) << error;
    EXPECT_EQ(nft->Name, "Bumper");
    EXPECT_EQ(nft->Description, "d");
    EXPECT_EQ(nft->Image, "ipfs://cid/7.png");
    // The document does carry nftId, nftBalance, rewardable and ownerAddress, but metadata must
    // not set them: the balance stays "0" although the text says 9999.
    EXPECT_EQ(nft->NftId, "");
    EXPECT_EQ(nft->NftBalance, "0");
    EXPECT_FALSE(nft->Rewardable);
    EXPECT_EQ(nft->OwnerAddress, "");
    // Four entries give three attributes, since the null one is skipped.
    ASSERT_EQ(nft->Attributes.size(), 3u);
    EXPECT_EQ(nft->Attributes[0].Value, "7");
    EXPECT_EQ(nft->Attributes[1].Trait_Type, "Mass");
    EXPECT_EQ(nft->Attributes[1].Value, "4.5");
    // Values of any scalar type are kept as text, and a JSON true becomes "True" with a capital.
    EXPECT_EQ(nft->Attributes[2].Value, "True");
}

TEST(NftMetadataReader, RefusesWhatIsNotAMetadataDocument) {
    // Covers empty text, a wrong top-level type, truncated JSON and wrong types inside. Unlike a
    // null attribute, an attribute that is a number refuses the whole document.
    for (const char* bad : {"", "[]", "\"text\"", "{\"name\": ", R"({"name":{"a":1}})", R"({"attributes":{"a":1}})",
                            R"({"attributes":[1]})", R"({"attributes":[{"value":[1]}]})"}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(VeyraSDK::Scripts::NftMetadataReader::Read(bad, &error));
        EXPECT_FALSE(error.empty());
    }
}
