/*
 * Runs Dear ImGui inside one owned context, with SDL2 supplying input and OpenGL 3 drawing. After
 * Init, a frame goes through ProcessEvent for its events, then NewFrame, the caller's widgets and
 * Render. A null context marks a layer that is not running, and the per-frame methods then do
 * nothing. The font list and the atlas are rebuilt together inside NewFrame when the scale
 * changes, so a pointer got from Font must not be kept from one frame to the next.
 */
#include "engine/frontend/desktop/ImGuiLayer.h"

#include "engine/frontend/desktop/DesktopWindow.h"
#include "engine/frontend/desktop/PointerTracker.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace engine::desktop {

namespace {

bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

// The first directory in the list that has the file wins. An empty result is not an error:
// BuildFonts then takes ImGui's built-in font.
std::string FindFont(const char* file) {
    const char* dirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/", "/usr/local/share/fonts/"};
    for (const char* dir : dirs) {
        std::string path = std::string(dir) + file;
        if (FileExists(path)) return path;
    }
    return {};
}

// The sizes of text the game's UI uses, in reference pixels; others are drawn scaled down.
const float kBaseSizes[] = {20, 30, 44, 64, 96, 140};

} // namespace

ImGuiLayer::~ImGuiLayer() { Shutdown(); }

bool ImGuiLayer::Init(DesktopWindow* window, std::string* error) {
    // Lets Init be called again on a running layer; with no context this does nothing.
    Shutdown();
    _window = window;
    IMGUI_CHECKVERSION();
    _context = ImGui::CreateContext();
    ImGui::SetCurrentContext(_context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // nothing of the UI is persisted by ImGui
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    io.ConfigInputTextCursorBlink = true;

    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(0, 0);
    style.WindowBorderSize = 0;
    style.FrameRounding = 14;
    style.FramePadding = ImVec2(12, 8);
    style.Colors[ImGuiCol_WindowBg] = ImVec4(0, 0, 0, 0);
    style.Colors[ImGuiCol_FrameBg] = ImVec4(1, 1, 1, 0.92f);
    style.Colors[ImGuiCol_FrameBgHovered] = ImVec4(1, 1, 1, 1);
    style.Colors[ImGuiCol_FrameBgActive] = ImVec4(1, 1, 1, 1);
    style.Colors[ImGuiCol_Text] = ImVec4(0.12f, 0.12f, 0.18f, 1);
    style.Colors[ImGuiCol_TextSelectedBg] = ImVec4(0.35f, 0.6f, 1.0f, 0.45f);

    if (!ImGui_ImplSDL2_InitForOpenGL(window->Handle(), window->Context()) ||
        !ImGui_ImplOpenGL3_Init("#version 330 core")) {
        if (error != nullptr) *error = "cannot start the ImGui backends";
        Shutdown();
        return false;
    }
    // Set once both backends run, because Shutdown reads it to decide whether they have to be
    // stopped.
    _backendsUp = true;
    _fontFile = FindFont("DejaVuSans.ttf");
    _boldFontFile = FindFont("DejaVuSans-Bold.ttf");
    // Without a bold file the bold entries are built from the regular face, so a bold request
    // still finds a font.
    if (_boldFontFile.empty()) _boldFontFile = _fontFile;
    // A first atlas at scale 1, so that Font has something to return before the first NewFrame
    // brings the window's real scale.
    BuildFonts(1.0f);
    return true;
}

void ImGuiLayer::Shutdown() {
    if (_context == nullptr) return;
    ImGui::SetCurrentContext(_context);
    if (_backendsUp) {
        // The backends must stop while their ImGui context still exists. Stopping the OpenGL one
        // deletes GL objects, so the window's GL context must also still be there.
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        _backendsUp = false;
    }
    ImGui::DestroyContext(_context);
    _context = nullptr;
    // The ImFont objects went away with the context's atlas, so the pointers to them must go too.
    // A scale of 0 tells the next BuildFonts that there is no texture to destroy.
    _fonts.clear();
    _fontScale = 0;
}

// Must run between frames, as ImGui locks the atlas from NewFrame to Render. Clearing the atlas
// frees the old ImFont objects, which is why the list is emptied in the same step.
void ImGuiLayer::BuildFonts(float scale) {
    ImGuiIO& io = ImGui::GetIO();
    if (_fontScale > 0) ImGui_ImplOpenGL3_DestroyFontsTexture();
    io.Fonts->Clear();
    _fonts.clear();
    // Latin with its supplements: the roster's names and the player's own.
    static const ImWchar ranges[] = {0x0020, 0x024F, 0x2000, 0x206F, 0x2190, 0x21FF, 0x25A0, 0x25FF, 0};
    // Headings are short: the big sizes carry Latin-1 only, which keeps the atlas small on big windows.
    static const ImWchar headingRanges[] = {0x0020, 0x00FF, 0};
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 1;
    for (int bold = 0; bold < 2; ++bold) {
        const std::string& file = bold ? _boldFontFile : _fontFile;
        for (float base : kBaseSizes) {
            // Whole pixels: at scale 0.85 the base size 44 gives 37.4 and is loaded as 37.
            const float size = std::round(base * scale);
            ImFont* font = nullptr;
            if (!file.empty()) {
                // The atlas keeps the pointer to the range array until it is built, so those
                // arrays are static.
                font = io.Fonts->AddFontFromFileTTF(file.c_str(), size, &config, base >= 64 ? headingRanges : ranges);
            }
            if (font == nullptr) {
                ImFontConfig fallback;
                fallback.SizePixels = size;
                font = io.Fonts->AddFontDefault(&fallback);
            }
            _fonts.push_back({size, bold != 0, font});
        }
    }
    io.FontDefault = Font(30 * scale, false);
    // Bakes and uploads the atlas, so it has to follow the last font added.
    ImGui_ImplOpenGL3_CreateFontsTexture();
    _fontScale = scale;
}

ImFont* ImGuiLayer::Font(float pixelSize, bool bold) const {
    // The fonts of each weight are in ascending size: the first big enough, else the biggest.
    ImFont* last = nullptr;
    for (const SizedFont& f : _fonts) {
        if (f.bold != bold) continue;
        last = f.font;
        // The half pixel makes up for the rounding in BuildFonts: a request for 37.4 accepts the
        // font loaded as 37. At scale 1 a request for 50 gets the 64 font, and one for 200 falls
        // through to the 140 font.
        if (f.size >= pixelSize - 0.5f) return f.font;
    }
    return last;
}

void ImGuiLayer::ProcessEvent(const SDL_Event& event) {
    if (_context == nullptr) return;
    switch (event.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        // Dropped because NewFrame sets the position and button from the tracker. The mouse wheel
        // is not in this list and still reaches ImGui.
        return;
    default:
        ImGui::SetCurrentContext(_context);
        ImGui_ImplSDL2_ProcessEvent(&event);
    }
}

void ImGuiLayer::NewFrame(const PointerTracker& pointer, float uiScale) {
    if (_context == nullptr) return;
    ImGui::SetCurrentContext(_context);
    // Rebuild the atlas only on a real change of size, not on every pixel of a drag-resize.
    const float scale = std::fmax(0.25f, std::round(uiScale * 20) / 20);
    // The scale moves in steps of 0.05, and the limit sits just under one step to allow for float
    // error. From 1.0, a uiScale of 1.02 rounds back to 1.0 and keeps the atlas, while 1.03 rounds
    // to 1.05 and rebuilds it.
    if (std::fabs(scale - _fontScale) > 0.049f) BuildFonts(scale);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // Written after the SDL2 backend's NewFrame, so that these values replace any it has set, and
    // before ImGui::NewFrame, which reads them. ImGui takes -FLT_MAX to mean that there is no
    // mouse.
    io.MousePos = pointer.HasPosition() ? ImVec2(pointer.X(), pointer.Y()) : ImVec2(-FLT_MAX, -FLT_MAX);
    io.MouseDown[0] = pointer.IsDown();
    io.MouseDown[1] = io.MouseDown[2] = false;
    ImGui::NewFrame();
}

void ImGuiLayer::Render() {
    if (_context == nullptr) return;
    ImGui::SetCurrentContext(_context);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

bool ImGuiLayer::WantsTextInput() const {
    if (_context == nullptr) return false;
    ImGui::SetCurrentContext(_context);
    // ImGui works this flag out in its NewFrame, so the answer reflects the latest frame begun.
    return ImGui::GetIO().WantTextInput;
}

} // namespace engine::desktop
