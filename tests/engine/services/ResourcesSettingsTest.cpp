/*
 * Tests how the game finds its data and settings: asset lookup confined to a root folder,
 * deployment settings read from a defaults file with an optional override, remote settings that
 * notify handlers, and device facts supplied by injected functions. The file tests write small
 * files into a temporary folder and check both the value and the wording of the error. The
 * settings tests separate two kinds of mistake: those that make Load fail, and those that leave a
 * note and fall back to a default.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "TestFiles.h"
#include "engine/services/DeploymentSettings.h"
#include "engine/services/DeviceInfo.h"
#include "engine/services/RemoteSettings.h"
#include "engine/services/Resources.h"

using namespace engine;
using engine::testing::TempDir;

TEST(ResourcesTest, PathChecks) {
    TempDir temp;
    temp.Write("assets/EnemiesInfo.txt", "Ana,PT\n");
    temp.Write("assets/AppConfigs/AndroidConfig.json", R"({"VQApiKey": "k"})");
    temp.Write("outside.txt", "secret");
    temp.Write("assets/Broken.json", "{\"a\": ");
    // The name has no ".." and lies inside the root, so a check of the path text alone would
    // accept it; it can be refused only by looking at where the link leads.
    std::filesystem::create_symlink(temp / "outside.txt", temp / "assets/Link.txt");
    Resources resources(temp / "assets");

    struct Case {
        const char* path;
        bool loads;
    };
    // The extension may be left out. Any "..", "." or empty segment is refused even where the path
    // would stay inside the root, as "AppConfigs/../EnemiesInfo" does.
    const Case cases[] = {
        {"EnemiesInfo", true},
        {"EnemiesInfo.txt", true},
        {"AppConfigs/AndroidConfig", true},
        {"", false},
        {"/etc/passwd", false},
        {"../outside", false},
        {"AppConfigs/../EnemiesInfo", false},
        {"./EnemiesInfo", false},
        {"AppConfigs//AndroidConfig", false},
        {"AppConfigs\\AndroidConfig", false},
        {"Link", false}, // a link out of the root
        {"Missing", false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto text = resources.LoadText(c.path, &error);
        EXPECT_EQ(text.has_value(), c.loads) << c.path << ": " << error;
        if (!c.loads) {
            // A refusal must come with a reason, for a bad path as well as for a missing file.
            EXPECT_FALSE(error.empty()) << c.path;
        }
    }
    EXPECT_EQ(resources.LoadText("EnemiesInfo").value_or(""), "Ana,PT\n");
    // If the load fails, value_or gives a JSON null, and indexing that yields null again, so the
    // check fails with a message instead of reading an empty optional.
    EXPECT_EQ(resources.LoadData("AppConfigs/AndroidConfig").value_or(nullptr)["VQApiKey"], "k");
    std::string error;
    EXPECT_FALSE(resources.LoadData("Broken", &error));
    EXPECT_NE(error.find("not valid JSON"), std::string::npos) << error;
}

TEST(DeploymentSettingsTest, OverrideKeyByKey) {
    TempDir temp;
    const std::string defaults = temp.Write("deployment.json", R"({
        "backendHost": "", "nodeList": ["a", "b"], "adGameIds": {"android": "A1", "ios": "I1"},
        "walletOpener": {"kind": "system"}})");
    const std::string over = temp.Write("override.json", R"({
        "backendHost": "127.0.0.1:4443", "caFile": "/tmp/ca.pem",
        "walletOpener": {"kind": "http", "url": "http://127.0.0.1:9/open"},
        "admin": {"cloud": "http://127.0.0.1:7/admin"}, "extra": 5})");
    std::string error;
    // The second file wins for each key it holds, and keys it leaves out keep the value from the
    // first: backendHost comes from the override, nodeList and adGameIds from the defaults.
    const auto settings = DeploymentSettings::Load(defaults, over, &error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->BackendHost(), "127.0.0.1:4443");
    EXPECT_EQ(settings->CaFile(), "/tmp/ca.pem");
    EXPECT_EQ(settings->NodeList(), (std::vector<std::string>{"a", "b"})); // kept from the defaults
    EXPECT_EQ(settings->AdGameId("ios"), "I1");
    EXPECT_EQ(settings->WalletOpener().kind, "http");
    EXPECT_EQ(settings->WalletOpener().url, "http://127.0.0.1:9/open");
    EXPECT_EQ(settings->Admin("cloud"), "http://127.0.0.1:7/admin");
    EXPECT_EQ(settings->GetInt("extra"), 5);
    // A text key that is in neither file reads as an empty string, not as an error.
    EXPECT_EQ(settings->GatewayAddress(), "");

    // An empty override path means that there is no override, so the same defaults now show their
    // own values.
    const auto alone = DeploymentSettings::Load(defaults, "", &error);
    ASSERT_TRUE(alone) << error;
    EXPECT_EQ(alone->BackendHost(), "");
    EXPECT_EQ(alone->WalletOpener().kind, "system");
}

TEST(DeploymentSettingsTest, MalformedFilesGiveClearErrors) {
    TempDir temp;
    const std::string good = temp.Write("good.json", R"({"backendHost": "h"})");
    struct Case {
        const char* text;
        const char* expected;
    };
    // Types are checked even for parts that the chosen kind has no use for: "argv": [1] is an
    // error although the kind is "system", and a numeric "url" is one without any kind given.
    const Case cases[] = {
        {"{\"backendHost\": ", "is not valid JSON"},
        {"[1, 2]", "must hold a JSON object"},
        {R"({"bridgeAddress": 5})", "\"bridgeAddress\" must be a text"},
        {R"({"bridgeAddressTls": ["wss://x"]})", "\"bridgeAddressTls\" must be a text"},
        {R"({"walletOpener": "http://127.0.0.1:9/open"})", "\"walletOpener\" must be an object"},
        {R"({"walletOpener": {"kind": "http"}})", "needs a \"url\""},
        {R"({"walletOpener": {"kind": "command", "argv": []}})", "needs a non-empty \"argv\""},
        {R"({"walletOpener": {"kind": "shell"}})", "kind must be"},
        {R"({"walletProtocol": "v3"})", "\"walletProtocol\" must be \"v1\" or \"v2\""},
        {R"({"walletProtocol": 2})", "\"walletProtocol\" must be a text"},
        {R"({"relayAddress": "https://relay.example"})", "\"relayAddress\" must be a ws:// or wss:// address"},
        {R"({"relayAddressTls": "relay.example"})", "\"relayAddressTls\" must be a ws:// or wss:// address"},
        {R"({"walletProjectId": 7})", "\"walletProjectId\" must be a text"},
        {R"({"walletOpener": {"kind": 1}})", "kind must be"},
        {R"({"walletOpener": {"url": 1}})", "\"url\" must be a text"},
        {R"({"walletOpener": {"kind": "system", "argv": [1]}})", "\"argv\" must be an array of texts"},
    };
    for (const Case& c : cases) {
        // The same file is rewritten for each case, while good.json stays valid. The error has to
        // name bad.json, so that whoever reads it knows which of the two files to correct.
        const std::string bad = temp.Write("bad.json", c.text);
        std::string error;
        EXPECT_FALSE(DeploymentSettings::Load(good, bad, &error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " -> " << error;
        EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
    }
    std::string error;
    // The defaults file is required: unlike an empty override path, a missing first file makes
    // Load fail.
    EXPECT_FALSE(DeploymentSettings::Load(temp / "missing.json", "", &error));
    EXPECT_NE(error.find("missing.json"), std::string::npos) << error;
}

// A key of the wrong type keeps its message and takes its default; the game starts.
TEST(DeploymentSettingsTest, AKeyOfTheWrongTypeTakesItsDefault) {
    TempDir temp;
    // caFile has the wrong type in the defaults themselves, so there is nothing to fall back to
    // and it reads as empty in every case below.
    const std::string good = temp.Write("good.json", R"({"backendHost": "h", "nodeList": ["a"], "caFile": 3})");
    struct Case {
        const char* text;
        const char* note;
        // The file the note has to name. The last case has an empty override, so its note must
        // point at good.json.
        const char* inFile;
        std::string backendHost;
        std::vector<std::string> nodeList;
    };
    // A wrong override falls back to the value in good.json, so backendHost stays "h". One wrong
    // element spoils the whole list: ["b", 1] gives {"a"}, not {"b"}.
    const Case cases[] = {
        {R"({"backendHost": 5})", "\"backendHost\" must be a text", "bad.json", "h", {"a"}},
        {R"({"nodeList": ["b", 1]})", "\"nodeList\" must be an array of texts", "bad.json", "h", {"a"}},
        {R"({"remoteSettings": [1]})", "\"remoteSettings\" must be an object", "bad.json", "h", {"a"}},
        {R"({})", "\"caFile\" must be a text", "good.json", "h", {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string bad = temp.Write("bad.json", c.text);
        std::string error;
        const auto settings = DeploymentSettings::Load(good, bad, &error);
        ASSERT_TRUE(settings) << error;
        EXPECT_EQ(settings->BackendHost(), c.backendHost);
        EXPECT_EQ(settings->NodeList(), c.nodeList);
        EXPECT_EQ(settings->CaFile(), "") << "a wrong default is no default";
        bool noted = false;
        for (const std::string& note : settings->Notes()) {
            // All three parts must be in the same note. Spread over several notes they would not
            // tell which key of which file was replaced, or by what.
            noted = noted || (note.find(c.note) != std::string::npos && note.find(c.inFile) != std::string::npos &&
                              note.find("; using ") != std::string::npos);
        }
        EXPECT_TRUE(noted) << ::testing::PrintToString(settings->Notes());
    }
}

TEST(DeploymentSettingsTest, TheShippedDefaultsLoad) {
    std::string error;
    // The path is relative, so the test has to run from the directory that contains app/.
    const auto settings = DeploymentSettings::Load("app/assets/Settings/deployment.json", "", &error);
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->BackendApiKey(), ""); // no secret ships in the defaults
    EXPECT_EQ(settings->WalletOpener().kind, "system");
}

TEST(RemoteSettingsTest, UpdatesNotifyOnce) {
    RemoteSettings remote;
    int updates = 0;
    int seen = 0;
    const int id = remote.AddUpdatedHandler([&] {
        ++updates;
        // Reads the setting from inside the handler, which shows that the new values are in place
        // before handlers run. The fallback -1 would reveal a key not stored yet.
        seen = remote.GetInt("NumberPlaysBeforeInterstitials", -1);
    });
    EXPECT_EQ(remote.GetInt("NumberPlaysBeforeInterstitials", 3), 3);
    // Three keys arrive in one document but cause one notification. Only the integer is kept: the
    // boolean and the text leave no key behind.
    remote.ApplyJson(nlohmann::json::parse(R"({"NumberPlaysBeforeInterstitials": 5, "veyraActive": true, "x": "y"})"));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(seen, 5);
    EXPECT_FALSE(remote.HasKey("veyraActive"));
    remote.RemoveUpdatedHandler(id);
    // The value still changes after the handler is removed; only the call to it stops, so updates
    // stays at 1.
    remote.SetInt("NumberPlaysBeforeInterstitials", 2);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(remote.GetInt("NumberPlaysBeforeInterstitials"), 2);
}

TEST(RemoteSettingsTest, TakesOnlyNumbersThatFitAnInt) {
    struct Case {
        const char* number;
        std::optional<int> taken;
    };
    // The limits of a 32-bit int are taken and the next number beyond each is dropped, not
    // clamped. A number written as 3.0 is dropped too, although its value is whole.
    const Case cases[] = {
        {"7", 7},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"18446744073709551613", std::nullopt}, // would wrap to -3 through int64
        {"3.0", std::nullopt},
        {"\"3\"", std::nullopt},
    };
    for (const Case& c : cases) {
        RemoteSettings remote;
        remote.ApplyJson(nlohmann::json::parse(std::string(R"({"k": )") + c.number + "}"));
        EXPECT_EQ(remote.HasKey("k"), c.taken.has_value()) << c.number;
        if (c.taken) {
            EXPECT_EQ(remote.GetInt("k"), *c.taken) << c.number;
        }
    }
}

TEST(DeviceInfoTest, AnswersAreInjectableAndAsynchronous) {
    // The description, the reachability check and the advertising id all come from the caller, so
    // the test depends neither on a network nor on a real device.
    DeviceInfo device(
        {RuntimePlatform::Android, "com.veyra.arena", "1.2.3", "Pixel", "Android 14"},
        [] { return NetworkReachability::NotReachable; },
        [] {
            return std::optional<AdvertisingIdAnswer>({"ad-id-1", true, ""});
        });
    EXPECT_EQ(device.Platform(), RuntimePlatform::Android);
    EXPECT_EQ(device.InternetReachability(), NetworkReachability::NotReachable);
    std::string answered;
    ASSERT_TRUE(device.RequestAdvertisingIdentifierAsync(
        [&](const std::string& id, bool, const std::string&) { answered = id; }));
    EXPECT_EQ(answered, ""); // not inside the request
    // The answer is handed over in Update, so a caller can finish its own setup after the request
    // without being called back in the middle of it.
    device.Update();
    EXPECT_EQ(answered, "ad-id-1");

    const DeviceInfo::Description system = DeviceInfo::DescribeSystem("com.veyra.arena", "0.1.0");
    EXPECT_FALSE(system.deviceModel.empty());
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // "Linux".
    EXPECT_EQ(system.operatingSystem.rfind("Linux", 0), 0u) << system.operatingSystem;
}
