#pragma once
// Fakes for the wallet tests: a scripted contract-call gateway, a routine host on a headless engine (whose SDK the
// controllers under test belong to) and an SDK logger whose lines are kept.
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "sdk/core/VQLogger.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"
#include "sdk/wallet/EvmGateway.h"

namespace wallet_test {

using namespace VeyraSDK::Scripts;

// A file's bytes (empty when it cannot be read).
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// Answers every call at once with what the script says (a text, or a thrown EvmGatewayException for "!..."),
// unless held: then calls stay pending until Release().
class FakeGateway : public IEvmGateway {
public:
    struct Record {
        std::string method;
        std::string args;
        std::string rpc;
    };
    using Script = std::function<std::string(const EvmCallForm&)>;

    explicit FakeGateway(Script script) : _script(std::move(script)) {}

    std::shared_ptr<EvmGatewayCall> Call(const EvmCallForm& form) override {
        calls.push_back({form.method, form.args, form.rpc});
        lastForm = form;
        auto call = std::make_shared<Pending>();
        call->text = _script(form);
        call->done = !hold;
        if (hold) held.push_back(call);
        return call;
    }
    void Release() {
        for (auto& call : held)
            call->done = true;
        held.clear();
    }
    std::vector<std::string> Methods() const {
        std::vector<std::string> out;
        for (const Record& r : calls)
            out.push_back(r.method);
        return out;
    }

    std::vector<Record> calls;
    EvmCallForm lastForm;
    bool hold = false;

private:
    struct Pending : EvmGatewayCall {
        std::string text;
        bool done = false;
        bool IsDone() const override { return done; }
        std::string Response() const override {
            if (!text.empty() && text[0] == '!') throw EvmGatewayException(text.substr(1));
            return text;
        }
    };
    Script _script;
    std::vector<std::shared_ptr<Pending>> held;
};

// A headless engine with one object whose component hosts the routines under test.
struct RoutineRig {
    engine::Engine engine{engine::EngineConfig{1, false}};
    VeyraSdk& sdk = VeyraSdk::Of(engine);
    engine::LogCapture capture{engine.GetLog()};
    SdkLogger logger{&engine.GetLog(), [] { return std::optional<bool>(true); }};
    engine::Component* host = nullptr;

    RoutineRig() {
        engine::GameObject& object = engine.GetScene().CreateObject("Host");
        host = &object.AddComponent<engine::Component>();
        engine.Start();
    }
    WalletEvents& Events() { return sdk.Part<WalletEvents>(); }
    void Frames(int count, double delta = 0.02) {
        for (int i = 0; i < count; ++i)
            engine.Frame(delta);
    }
    // Runs frames until the condition holds (at most the given number).
    bool FramesUntil(const std::function<bool()>& condition, int limit = 2000, double delta = 0.02) {
        for (int i = 0; i < limit && !condition(); ++i)
            engine.Frame(delta);
        return condition();
    }
    size_t CountLines(const std::string& text) const {
        size_t n = 0;
        for (const auto& line : capture.Lines())
            n += line.text.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

} // namespace wallet_test
