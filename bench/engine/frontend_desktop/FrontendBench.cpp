// Milliseconds per frame of the desktop frontend at 1280x720 (llvmpipe under Xvfb in CI), beside the
// same frames with drawing switched off, in the same run: the difference is what drawing costs. The SDK
// panel open over the level (its NFT list with three pictures) is set against the same frames with it
// collapsed.
#include "app/App.h"
#include "engine/core/Engine.h"
#include "engine/frontend/desktop/DesktopFrontend.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Autopilot.h"
#include "game/Game.h"
#include "game/GameContent.h"
#include "game/GameUI.h"
#include "sdk/core/VeyraController.h"
#include "sdk/core/VeyraSdk.h"
#include "sdk/core/WalletEvents.h"
#include "sdk/ui/NftSelectionPanelBehaviour.h"
#include "sdk/ui/VeyraPanelContent.h"
#include "sdk/ui/VeyraViewController.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

using namespace engine;
using engine::desktop::DesktopFrontend;
using engine::desktop::WindowSettings;

namespace {

// Without the game: a round island of about 2000 triangles in two material slots, six characters, effects and a HUD:
// the size of a level of the game.
void BuildLevel(Engine& engine) {
    Scene& scene = engine.GetScene();
    GameObject& cam = scene.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.AddComponent<Camera>().SetFieldOfView(50);
    cam.GetTransform().SetPosition({0, 14, -16});
    cam.GetTransform().LookAt({0, 0, 0});
    scene.CreateObject("Sun").AddComponent<Light>();
    scene.Find("Sun")->GetTransform().SetEulerAngles({50, 30, 0});

    auto mesh = std::make_shared<Mesh>();
    const int rings = 16, segments = 64;
    const float radius = 10;
    // Vertex 0 is the centre; ring r, segment s follows at 1 + (r - 1) * 64 + s. With 16 rings
    // that makes 1025 vertices, and the index arithmetic below depends on this order.
    mesh->vertices.push_back({0, 0, 0});
    for (int r = 1; r <= rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const float a = 6.2831853f * s / segments, d = radius * r / rings;
            mesh->vertices.push_back({std::cos(a) * d, 0, std::sin(a) * d});
        }
    }
    for (int s = 0; s < segments; ++s) {
        // The centre fan. The modulo closes the circle: segment 63 joins vertex 64 back to vertex
        // 1.
        const uint32_t a = 1 + s, b = 1 + (s + 1) % segments;
        mesh->indices.insert(mesh->indices.end(), {0, b, a});
    }
    for (int r = 1; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // A quad between ring r and the next one out: r = 1, s = 0 gives a = 1, b = 2, c = 65,
            // d = 66. The loop stops before the last ring because that ring has no outer
            // neighbour.
            const uint32_t a = 1 + (r - 1) * segments + s, b = 1 + (r - 1) * segments + (s + 1) % segments;
            const uint32_t c = a + segments, d = b + segments;
            mesh->indices.insert(mesh->indices.end(), {a, b, c, b, d, c});
        }
    }
    // The top ends here: 192 indices of the fan and 15 x 64 x 6 = 5760 of the rings make 5952, or
    // 1984 triangles. Anything appended later belongs to the second slot.
    const uint32_t grassEnd = static_cast<uint32_t>(mesh->indices.size());
    // First vertex of the outermost ring (961) and of the ring about to be added (1025). bottom
    // has to be read before the loop below pushes its vertices.
    const uint32_t rim = 1 + (rings - 1) * segments, bottom = static_cast<uint32_t>(mesh->vertices.size());
    for (int s = 0; s < segments; ++s) {
        const float a = 6.2831853f * s / segments;
        // The lower ring lies 4 m down at 60% of the radius, so the sides slope inwards. They add
        // 128 triangles.
        mesh->vertices.push_back({std::cos(a) * radius * 0.6f, -4, std::sin(a) * radius * 0.6f});
    }
    for (int s = 0; s < segments; ++s) {
        const uint32_t a = rim + s, b = rim + (s + 1) % segments, c = bottom + s, d = bottom + (s + 1) % segments;
        mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});
    }
    // Pairs of first index and count: {0, 5952} and {5952, 384}. The two materials below are given
    // in the same order, grass for the top and cliff for the sides.
    mesh->subMeshes = {{0, grassEnd}, {grassEnd, static_cast<uint32_t>(mesh->indices.size()) - grassEnd}};
    GameObject& island = scene.CreateObject("Arena");
    Renderer& ir = island.AddComponent<Renderer>();
    ir.SetShape(RenderShape::FromMesh(mesh));
    ir.SetSharedMaterials({std::make_shared<Material>("Grass", Color(0.4f, 0.78f, 0.32f)),
                           std::make_shared<Material>("Cliff", Color(0.55f, 0.42f, 0.3f))});

    for (int i = 0; i < 6; ++i) {
        GameObject& c = scene.CreateObject("Character");
        Renderer& r = c.AddComponent<Renderer>();
        r.SetShape(RenderShape::Sphere(0.5f));
        // The colour stays within a byte for six characters: the last one has red 210 and blue 95.
        // A material of its own for each keeps them from sharing one.
        r.SetSharedMaterial(std::make_shared<Material>("Body", Color::FromBytes(60 + i * 30, 90, 220 - i * 25)));
        // 1.05 radians is about 60 degrees, so six characters spread evenly over a circle of
        // radius 5; y = 0.5 rests the spheres on the ground.
        c.GetTransform().SetPosition({std::cos(i * 1.05f) * 5, 0.5f, std::sin(i * 1.05f) * 5});
        ParticleSystem& trail = c.AddComponent<ParticleSystem>();
        trail.EditDescription().emissionRate = 30;
        trail.SetLoop(true);
        trail.Play();
    }

    GameObject& canvasObject = scene.CreateObject("Canvas");
    canvasObject.AddComponent<RectTransform>();
    canvasObject.AddComponent<Canvas>();
    const char* labels[] = {"Level 4", "Kills: 2", "Total kills: 17", "Bronze"};
    for (int i = 0; i < 4; ++i) {
        GameObject& o = scene.CreateObject(labels[i], &canvasObject);
        RectTransform& rt = o.AddComponent<RectTransform>();
        rt.SetAnchors({0.5f, 1}, {0.5f, 1});
        // Rows 90 apart and 80 high, at -120, -210, -300 and -390, leave a gap of 10 between
        // labels.
        rt.SetAnchoredPosition({0, -120.0f - i * 90});
        rt.SetSizeDelta({800, 80});
        o.AddComponent<Text>().SetText(labels[i]);
    }
    GameObject& panel = scene.CreateObject("Panel", &canvasObject);
    RectTransform& pr = panel.AddComponent<RectTransform>();
    pr.SetAnchors({0.5f, 0}, {0.5f, 0});
    pr.SetAnchoredPosition({0, 200});
    pr.SetSizeDelta({600, 160});
    panel.AddComponent<Image>().SetColor(Color(1, 0.7f, 0.1f));
}

// The one window and level that the benchmarks share. engine points into either app or ownEngine;
// ok stays false when no window could be opened, and view stays null when there is no SDK panel,
// so callers check both.
struct Session {
    Engine* engine = nullptr;
    App app;
    std::unique_ptr<DesktopFrontend> frontend;
    std::unique_ptr<Engine> ownEngine;
    std::string dataDir;
    bool ok = false;
    Session() {
        WindowSettings settings;
        settings.width = 1280;
        settings.height = 720;
        settings.vsync = false; // measure the work, not the display's refresh
        std::string error;
        // The game's own scene in play; the synthetic level when the game is not built in.
        dataDir =
            (std::filesystem::temp_directory_path() / ("veyra-frontend-bench-" + std::to_string(getpid()))).string();
        App::Options options;
        // The folder name carries the process id, so runs side by side do not share saved data and
        // the destructor can delete the folder whole.
        options.dataDir = dataDir;
        if (app.Build(options, &error)) {
            engine = app.GetEngine();
        } else {
            std::fprintf(stderr, "frontend bench: the game did not build (%s); a synthetic level instead\n",
                         error.c_str());
            ownEngine = std::make_unique<Engine>();
            engine = ownEngine.get();
        }
        frontend = std::make_unique<DesktopFrontend>(*engine);
        ok = frontend->Open(settings, &error);
        if (!ok) {
            std::fprintf(stderr, "frontend bench: %s\n", error.c_str());
            return;
        }
        // The synthetic level gets half a simulated second for its particle trails to fill. It
        // returns before BuildPanel, so view stays null and the panel benchmark is skipped.
        if (ownEngine) {
            BuildLevel(*engine);
            frontend->RunFrames(30, 1.0 / 60);
            return;
        }
        // Shared ownership lets the callback keep the pilot alive after this constructor has
        // returned.
        auto pilot = std::make_shared<game::Autopilot>(3);
        frontend->SetAutopilot([pilot](Engine& e, int) { pilot->Step(e); });
        frontend->Start(game::GameContent::SCENE);
        // The scene gets a few frames to bring up its UI before the play button is looked up and
        // clicked.
        frontend->RunFrames(10, 1.0 / 60);
        if (game::GameUI* ui = game::Singleton::Get<game::GameUI>(*engine); ui != nullptr && ui->playButton)
            ui->playButton->Click();
        frontend->RunFrames(200, 1.0 / 60); // past the start delay: everyone moving
        // Printed so that whoever reads the timings can tell whether a level was really in play,
        // and with how many characters.
        if (game::Game* g = game::Singleton::Get<game::Game>(*engine)) {
            std::fprintf(stderr, "frontend bench: the game's level, state \"%s\", %d characters\n",
                         g->CurrentState().c_str(), static_cast<int>(g->AliveCharacters().size()));
        }
        BuildPanel();
    }
    // The SDK panel as the SDK's template carries it, collapsed, with a wallet of three NFTs in its list.
    void BuildPanel() {
        using namespace VeyraSDK::Scripts;
        GameObject* root = engine->GetScene().Instantiate(UI::VeyraPanelContent::PANEL_TEMPLATE);
        view = root != nullptr ? root->GetComponentInChildren<UI::VeyraViewController>(true) : nullptr;
        if (view == nullptr) return;
        // Init precedes the events raised below, so any listener it adds hears them.
        view->Init();
        VeyraHub& hub = VeyraController::Hub();
        // The wallet data and the connected flag are filled in before the event, so a handler that
        // reads the hub finds them already set.
        hub.WalletData().WalletAddress = "0x7f3A9c21B7e04D5a6C3f2E1d0B9a8C7e6F5d4C3b";
        hub.WalletData().ConnectedChainId = VeyraController::POLYGON_CHAIN_ID;
        hub.SetIsConnected(true);
        hub.WalletConnectedToPolygon.Invoke(hub.WalletData().WalletAddress);
        std::vector<NftDataPtr> nfts;
        for (int i = 0; i < 3; ++i) {
            auto nft = std::make_shared<NftData>();
            nft->NftId = std::to_string(i + 1);
            nft->NftBalance = "12.5";
            nft->RemainingRewardWindow = 30;
            auto texture = std::make_shared<Texture>("nft", 256, 256);
            // Four bytes per pixel. The factor i + 3 gives the three pictures different contents:
            // byte 100 is 300 % 251 = 49 in the first and 500 % 251 = 249 in the third.
            std::vector<uint8_t> rgba(256 * 256 * 4);
            for (size_t p = 0; p < rgba.size(); ++p)
                rgba[p] = static_cast<uint8_t>((p * (i + 3)) % 251);
            texture->SetPixels(256, 256, std::move(rgba));
            nft->NftTexture = texture;
            nfts.push_back(nft);
        }
        VeyraSdk::Current().Part<WalletEvents>().WalletNftCountReceived.Invoke(3);
        VeyraSdk::Current().Part<WalletEvents>().AllNftDatasUpdateCompleted.Invoke(nfts);
        // Two frames for the panel to take in the list, so that this work does not land in the
        // first measured frame.
        frontend->RunFrames(2, 1.0 / 60);
    }
    // Opening also raises the NFT selection click, so the frames measured as open are those with
    // the list and its pictures. Without a panel the call does nothing.
    void ShowPanel(bool open) {
        if (view == nullptr) return;
        if (open) {
            view->UnCollapsePanel();
            VeyraSDK::Scripts::UI::NftSelectionPanelBehaviour::NftSelectionPanelClicked().Invoke();
        } else {
            view->CollapsePanel();
        }
    }
    VeyraSDK::Scripts::UI::VeyraViewController* view = nullptr;
    ~Session() {
        // The frontend was built on the engine, but ownEngine is declared after it and would be
        // destroyed first; resetting it here keeps the engine alive until the frontend is gone.
        frontend.reset();
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }
};

// Built on the first call, before any timed loop, and kept to the end of the process. Later
// benchmarks and repetitions go on with the level as the previous one left it, so changed settings
// have to be put back.
Session& Shared() {
    static Session session;
    return session;
}

// Median of the frames not drawn, from the same run: the reference the drawn frames are set against.
double g_notDrawnMedianMs = 0;

// Takes a copy because it sorts. An even count gives the upper of the two middle values: of 120
// frames, v[60]. No frames give 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void RunFrames(benchmark::State& state, bool drawing) {
    Session& s = Shared();
    if (!s.ok) {
        state.SkipWithError("no display");
        return;
    }
    // The engine's work is the same either way; only the drawing is switched, and that is the cost
    // being isolated.
    s.frontend->SetDrawing(drawing);
    std::vector<double> frames;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        s.frontend->RunFrame(1.0 / 60);
        if (drawing) s.frontend->Window().Gl().Finish(); // the frame is done, not just queued
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // The session is shared, and the panel benchmark relies on drawing being on.
    s.frontend->SetDrawing(true);
    const double median = Median(frames);
    state.counters["frame_ms_median"] = median;
    if (!drawing) {
        // Kept for the drawn run that follows; a repetition overwrites the one before. If only the
        // drawn benchmark is run, the value is still 0 and the ratio is left out. Medians of 4 ms
        // drawn and 1 ms not drawn give 4.
        g_notDrawnMedianMs = median;
    } else if (g_notDrawnMedianMs > 0) {
        state.counters["x_not_drawn"] = median / g_notDrawnMedianMs;
    }
}

void BM_FrameDrawn(benchmark::State& state) { RunFrames(state, true); }
void BM_FrameNotDrawn(benchmark::State& state) { RunFrames(state, false); }
// Frames with the panel open and with it collapsed, taken in turns, so both see the same machine.
void BM_FrameDrawnWithPanelOpen(benchmark::State& state) {
    Session& s = Shared();
    if (!s.ok || s.view == nullptr) {
        state.SkipWithError(s.ok ? "no SDK panel" : "no display");
        return;
    }
    std::vector<double> open, collapsed;
    // Times one drawn frame up to the end of the GPU work. Opening and collapsing the panel stay
    // outside the clock.
    auto frame = [&s](std::vector<double>& into) {
        const auto start = std::chrono::steady_clock::now();
        s.frontend->RunFrame(1.0 / 60);
        s.frontend->Window().Gl().Finish();
        into.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    };
    // An iteration holds two frames, so the library's own time covers both states together; the
    // counters below tell them apart.
    for (auto _ : state) {
        s.ShowPanel(true);
        frame(open);
        s.ShowPanel(false);
        frame(collapsed);
    }
    state.counters["frame_ms_median"] = Median(open);
    state.counters["collapsed_ms_median"] = Median(collapsed);
    // Open over collapsed: medians of 3 ms and 2 ms give 1.5. The tiny floor keeps an empty or
    // zero median from dividing by zero.
    state.counters["x_panel_collapsed"] = Median(open) / std::max(1e-9, Median(collapsed));
}

} // namespace

// Registered before the drawn benchmark because that one divides by the median this one stores.
// Fixed iterations give every repetition the same 120 frames, and only the aggregates over the
// five are printed.
BENCHMARK(BM_FrameNotDrawn)->Unit(benchmark::kMillisecond)->Iterations(120)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameDrawn)->Unit(benchmark::kMillisecond)->Iterations(120)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameDrawnWithPanelOpen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
