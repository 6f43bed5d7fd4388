/*
 * Draws the engine's UI canvases into one full-window ImGui draw list and turns pointer edges into
 * button clicks and text editing. HandlePointer remembers what was pressed and which field is
 * being edited; Draw walks the canvas trees through DrawTree and DrawObject, which show that
 * state, and DrawField lays a live ImGui text input over the edited field. PlaceOf gives them
 * window rectangles for both screen and world canvases, and world canvases need the camera of a
 * SceneRenderer that has already drawn. Textures are uploaded on demand and cached by TextureFor,
 * and the texts drawn in a frame are recorded in _drawnTexts.
 */
#include "engine/frontend/desktop/UiRenderer.h"

#include "engine/core/Engine.h"
#include "engine/frontend/desktop/ImGuiLayer.h"
#include "engine/frontend/desktop/SceneRenderer.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRaycaster.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace engine::desktop {

namespace {

// Opacity comes from the alpha argument and c.a is not used, so callers pass the effective alpha.
// Channels are clamped and rounded: 0.5 becomes 128.
ImU32 Col(const Color& c, float alpha) {
    auto b = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(alpha));
}

// The weights add up to 1, so white gives 1 and black 0; green counts the most, as it does to the
// eye.
float Luminance(const Color& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

int CodePoints(const char* s, const char* end) {
    int n = 0;
    for (; s < end; ++s) {
        // UTF-8 continuation bytes have the form 10xxxxxx; counting the other bytes counts the
        // characters.
        if ((static_cast<unsigned char>(*s) & 0xC0) != 0x80) ++n;
    }
    return n;
}

// Moves at least one byte, so loops built on it make progress even over malformed text. It needs s
// to be before end.
const char* NextCodePoint(const char* s, const char* end) {
    ++s;
    while (s < end && (static_cast<unsigned char>(*s) & 0xC0) == 0x80)
        ++s;
    return s;
}

// Points into the laid-out string and owns nothing, so that string must outlive the lines and stay
// unchanged.
struct Line {
    const char* begin;
    const char* end;
    float width;
};

// Splits at line breaks first and then wraps each paragraph. A wrapWidth of 1 or less turns
// wrapping off. The result has at least one line, even for an empty text.
void LayoutLines(ImFont* font, float px, const std::string& text, float wrapWidth, std::vector<Line>* out) {
    out->clear();
    const char* s = text.c_str();
    const char* const end = s + text.size();
    const float scale = px / font->FontSize;
    // The test includes end so that a trailing line break yields a last empty line: "ab\n" gives
    // "ab" and an empty one.
    while (s <= end) {
        const char* nl = static_cast<const char*>(std::memchr(s, '\n', static_cast<size_t>(end - s)));
        const char* pe = nl != nullptr ? nl : end;
        if (s == pe) out->push_back({s, s, 0});
        const char* p = s;
        while (p < pe) {
            const char* brk = wrapWidth > 1 ? font->CalcWordWrapPositionA(scale, p, pe, wrapWidth) : pe;
            // When not even one character fits, one is taken anyway; otherwise the loop would
            // never move on.
            if (brk <= p) brk = NextCodePoint(p, pe);
            const char* le = brk;
            // Spaces at the break are left out of the line, so they do not shift centred or
            // right-aligned text.
            while (le > p && le[-1] == ' ')
                --le;
            out->push_back({p, le, font->CalcTextSizeA(px, FLT_MAX, 0, p, le).x});
            p = brk;
            // The spaces at a wrap are swallowed, so the next line begins with a word.
            while (p < pe && *p == ' ')
                ++p;
        }
        if (nl == nullptr) break;
        s = nl + 1;
    }
}

constexpr float LINE_SPACING = 1.15f;

float LinesHeight(float px, size_t lines) {
    const float lineHeight = px * LINE_SPACING;
    // Spacing counts between lines but not after the last: three lines at 20 pixels take 3 * 23 -
    // 3 = 66.
    return lineHeight * static_cast<float>(lines) - (lineHeight - px);
}

// The widest run of the text without a space or a line break.
float WidestWord(ImFont* font, float px, const std::string& text) {
    float widest = 0;
    const char* s = text.c_str();
    const char* const end = s + text.size();
    while (s < end) {
        while (s < end && (*s == ' ' || *s == '\n'))
            ++s;
        const char* e = s;
        while (e < end && *e != ' ' && *e != '\n')
            ++e;
        if (e > s) widest = std::max(widest, font->CalcTextSizeA(px, FLT_MAX, 0, s, e).x);
        s = e;
    }
    return widest;
}

// The largest size from px down to minPx at which the text fits the box with its words whole.
float BestFitSize(ImGuiLayer& layer, bool bold, float px, float minPx, const std::string& text, float width,
                  float height) {
    std::vector<Line> lines;
    // Keeps the lower bound between 1 and px. When px itself is below 1 both become equal and the
    // first pass returns.
    minPx = std::min(px, std::max(1.0f, minPx));
    for (;;) {
        ImFont* font = layer.Font(px, bold);
        if (font == nullptr) return px;
        LayoutLines(font, px, text, width + 0.5f, &lines);
        // The height alone is not enough, because LayoutLines would break a long word to make it
        // fit; the word test keeps shrinking until words stay whole. The half pixel absorbs
        // rounding.
        if ((LinesHeight(px, lines.size()) <= height + 0.5f && WidestWord(font, px, text) <= width + 0.5f) ||
            px <= minPx) {
            return px;
        }
        // Rounding down makes each step strictly smaller, so the loop ends: 40, 36, 33, 30 and so
        // on down to minPx.
        px = std::max(minPx, std::floor(px * 0.92f));
    }
}

// Returns the box the lines took (x0, y0, x1, y1), empty when nothing was drawn.
ImVec4 DrawTextIn(ImDrawList* draw, ImFont* font, float px, const std::string& text, float x0, float y0, float x1,
                  float y1, TextAnchor anchor, ImU32 colour, ImU32 shadow) {
    ImVec4 ink(0, 0, 0, 0);
    if (font == nullptr || text.empty() || px < 1) return ink;
    std::vector<Line> lines;
    // A label wider than its box wraps there, as the engine's text does.
    LayoutLines(font, px, text, x1 - x0 + 0.5f, &lines);
    const float lineHeight = px * LINE_SPACING;
    const float total = LinesHeight(px, lines.size());
    float y = y0;
    switch (anchor) {
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight:
        // Text taller than its box runs over evenly at the top and the bottom.
        y = (y0 + y1 - total) * 0.5f;
        break;
    case TextAnchor::LowerLeft:
    case TextAnchor::LowerCenter:
    case TextAnchor::LowerRight:
        y = y1 - total;
        break;
    default:
        break;
    }
    const float shadowOffset = std::max(1.0f, px * 0.055f);
    // The box starts inside out, so the first line sets both sides; its height is known from the
    // layout already.
    ink = ImVec4(FLT_MAX, std::round(y), -FLT_MAX, std::round(y) + total);
    for (const Line& line : lines) {
        float x = x0;
        switch (anchor) {
        case TextAnchor::UpperCenter:
        case TextAnchor::MiddleCenter:
        case TextAnchor::LowerCenter:
            x = (x0 + x1 - line.width) * 0.5f;
            break;
        case TextAnchor::UpperRight:
        case TextAnchor::MiddleRight:
        case TextAnchor::LowerRight:
            x = x1 - line.width;
            break;
        default:
            break;
        }
        // Glyphs start on whole pixels so that they are not smeared between two.
        x = std::round(x);
        const float ly = std::round(y);
        // A shadow colour with zero alpha means no shadow. It is drawn first, so the text lies
        // over it.
        if ((shadow & IM_COL32_A_MASK) != 0) {
            draw->AddText(font, px, ImVec2(x + shadowOffset * 0.5f, ly + shadowOffset), shadow, line.begin, line.end);
        }
        draw->AddText(font, px, ImVec2(x, ly), colour, line.begin, line.end);
        ink.x = std::min(ink.x, x);
        ink.z = std::max(ink.z, x + line.width);
        y += lineHeight;
    }
    return ink;
}

// A convex fan with texture coordinates taken linearly from the rectangle (radial fills).
void AddRadial(ImDrawList* draw, ImTextureID texture, ImVec2 p0, ImVec2 p1, ImVec2 uv0, ImVec2 uv1, float fill,
               int origin, ImU32 colour) {
    // A full turn takes 64 slices, a quarter 16, and a tiny fill still gets 2.
    const int segments = std::max(2, static_cast<int>(64 * fill));
    const ImVec2 c((p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f);
    const float rx = (p1.x - p0.x) * 0.5f, ry = (p1.y - p0.y) * 0.5f;
    // Origins: bottom, right, top, left; the fill runs clockwise on screen.
    const float starts[4] = {1.5707963f, 0.0f, -1.5707963f, 3.1415926f};
    const float a0 = starts[std::clamp(origin, 0, 3)];
    auto uvAt = [&](ImVec2 p) {
        // The lower bound keeps a rectangle without width or height from dividing by zero.
        const float u = (p.x - p0.x) / std::max(1e-3f, p1.x - p0.x);
        const float v = (p.y - p0.y) / std::max(1e-3f, p1.y - p0.y);
        return ImVec2(uv0.x + (uv1.x - uv0.x) * u, uv0.y + (uv1.y - uv0.y) * v);
    };
    // The texture must be set before the space is reserved, so that the triangles go into a draw
    // command that uses it.
    draw->PushTextureID(texture);
    // One centre and segments + 1 rim points make segments + 2 vertices. The writes below must
    // match these counts exactly.
    draw->PrimReserve(segments * 3, segments + 2);
    // Read after PrimReserve, which may start a new vertex range and reset the index, and before
    // the vertex writes, which advance it.
    const ImDrawIdx base = static_cast<ImDrawIdx>(draw->_VtxCurrentIdx);
    draw->PrimWriteVtx(c, uvAt(c), colour);
    for (int i = 0; i <= segments; ++i) {
        const float a = a0 + 6.2831853f * fill * static_cast<float>(i) / static_cast<float>(segments);
        // Square corners: push the circle out to the rectangle's edge.
        const float ca = std::cos(a), sa = std::sin(a);
        // Divides by the larger of the two parts: at 45 degrees both are 0.707, k is 1.414 and the
        // point lands on the corner.
        const float k = 1.0f / std::max(std::fabs(ca), std::fabs(sa));
        const ImVec2 p(c.x + ca * k * rx, c.y + sa * k * ry);
        draw->PrimWriteVtx(p, uvAt(p), colour);
    }
    for (int i = 0; i < segments; ++i) {
        draw->PrimWriteIdx(base);
        draw->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + i));
        draw->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 + i));
    }
    draw->PopTextureID();
}

// The graphic under the point may be a label or picture inside the button, so the button is looked
// for through its parents. Null when there is none or it cannot be used now.
Button* UsableButtonAt(Scene& scene, const Vector2& point) {
    Graphic* hit = UiRaycaster::Raycast(scene, point);
    if (hit == nullptr) return nullptr;
    Button* button = hit->GetComponentInParent<Button>();
    return (button != nullptr && button->IsInteractable()) ? button : nullptr;
}

InputField* UsableFieldAt(Scene& scene, const Vector2& point) {
    InputField* field = UiRaycaster::InputFieldAt(scene, point);
    return (field != nullptr && field->IsInteractable()) ? field : nullptr;
}

// Handed to FilterInput through UserData for the length of one InputText call. A limit of 0 or
// less means no limit.
struct LimitData {
    int limit = 0;
    InputField::ContentType type = InputField::ContentType::Standard;
};

// ImGui calls this for typed characters, where 1 drops the character and 0 keeps it, and again
// after the buffer has changed, where the length is cut.
int FilterInput(ImGuiInputTextCallbackData* data) {
    const LimitData* limit = static_cast<const LimitData*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
        const ImWchar c = data->EventChar;
        switch (limit->type) {
        case InputField::ContentType::IntegerNumber:
            return (c >= '0' && c <= '9') || c == '-' ? 0 : 1;
        case InputField::ContentType::DecimalNumber:
            return (c >= '0' && c <= '9') || c == '-' || c == '.' ? 0 : 1;
        case InputField::ContentType::Alphanumeric:
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? 0 : 1;
        default:
            // Other types take everything but control characters, so a pasted line break or tab is
            // dropped.
            return c < 32 ? 1 : 0;
        }
    }
    if (data->EventFlag == ImGuiInputTextFlags_CallbackEdit && limit->limit > 0) {
        // Cut to the limit in code points, not bytes.
        const char* s = data->Buf;
        const char* end = s + data->BufTextLen;
        int n = 0;
        const char* p = s;
        // With a limit of 3, "añbc" stops at byte 4, since the ñ takes two bytes, and only the
        // last letter is deleted.
        while (p < end && n < limit->limit) {
            p = NextCodePoint(p, end);
            ++n;
        }
        if (p < end) data->DeleteChars(static_cast<int>(p - s), static_cast<int>(end - p));
    }
    return 0;
}

} // namespace

// Keeps the pointer without owning it, so the GlApi must stay alive until Shutdown. False when it
// is null.
bool UiRenderer::Init(const GlApi* gl) {
    _gl = gl;
    return _gl != nullptr;
}

void UiRenderer::Shutdown() {
    // Deleting needs the GL context still to be there. Once _gl is null, TextureFor answers 0.
    if (_gl != nullptr) {
        for (auto& [key, t] : _textures)
            _gl->DeleteTextures(1, &t.id);
    }
    _textures.clear();
    _gl = nullptr;
}

// The scale of the first screen-space root canvas, or 1 when there is none.
float UiRenderer::MainScale(Engine& engine) {
    for (Canvas* canvas : Canvas::RootCanvases(engine.GetScene())) {
        if (canvas->IsScreenSpace()) return canvas->ScaleFactor();
    }
    return 1.0f;
}

// Gives the GL name for a texture, uploading it when it is new or its version has changed. 0 means
// nothing to sample, and callers then fill with a plain colour.
unsigned UiRenderer::TextureFor(const std::shared_ptr<Texture>& texture) {
    // The pixel count has to match the size exactly, because the upload and the colour test below
    // read the buffer on the strength of it.
    if (!texture || _gl == nullptr || texture->Width() <= 0 || texture->Height() <= 0 ||
        texture->Pixels().size() != static_cast<size_t>(texture->Width()) * texture->Height() * 4) {
        return 0;
    }
    CachedTexture& cached = _textures[texture.get()];
    // All three must hold: the weak reference catches a new texture at a reused address, the
    // version catches changed pixels. In both cases the same GL name is filled again.
    if (cached.id != 0 && cached.source.lock() == texture && cached.version == texture->Version()) return cached.id;
    if (cached.id == 0) _gl->GenTextures(1, &cached.id);
    cached.source = texture;
    cached.version = texture->Version();
    const std::vector<uint8_t>& px = texture->Pixels();
    cached.uniform = true;
    // Compares the pixels with the first one and stops at the first difference, so a one-pixel
    // texture counts as uniform.
    for (size_t i = 4; i < px.size() && cached.uniform; i += 4) {
        cached.uniform = std::memcmp(px.data(), px.data() + i, 4) == 0;
    }
    cached.colour = Color(px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f);
    _gl->BindTexture(GL_TEXTURE_2D, cached.id);
    _gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The filters must be set: the GL default for shrinking expects mipmaps, and without them the
    // texture would be incomplete.
    const int filter = texture->Filter() == Texture::FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    _gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    _gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Clamping keeps the opposite edge from bleeding in at the border of a picture.
    _gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    _gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows go in bottom first, as the texture keeps them; texture coordinate 0 is the bottom.
    _gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width(), texture->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    texture->Pixels().data());
    _gl->BindTexture(GL_TEXTURE_2D, 0);
    return cached.id;
}

// Deletes the GL textures whose source is gone; the cache holds weak references, so it does not
// keep textures alive itself.
void UiRenderer::PruneTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second.source.expired()) {
            if (_gl != nullptr && it->second.id != 0) _gl->DeleteTextures(1, &it->second.id);
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

void UiRenderer::HandlePointer(Engine& engine) {
    // The engine's pointer, whoever fed it (the window's mouse and touch, or an autopilot), edge by edge: a
    // click within one frame, or a release and the next press, each land where they happened.
    Scene& scene = engine.GetScene();
    for (const Input::PointerEdge& edge : engine.GetInput().PointerEdges()) {
        const Vector2 at = edge.position;
        if (edge.down) {
            // A press only remembers what lies under it, null included, so a press on empty space
            // also forgets the control before it.
            _pressed = UsableButtonAt(scene, at);
            _pressedField = UsableFieldAt(scene, at);
            continue;
        }
        // A click is a press and a release on the same control, as on a phone.
        if (Button* pressed = _pressed.Get()) {
            // Tested anew at the release point: sliding off the button before letting go cancels
            // the click.
            if (UsableButtonAt(scene, at) == pressed) pressed->Click();
        }
        if (InputField* field = _pressedField.Get()) {
            // A click into the field already being edited changes nothing, so the text typed so
            // far and the cursor are kept.
            if (UsableFieldAt(scene, at) == field && _editing.Get() != field) {
                // The old field ends its edit before the shared buffer is overwritten with the new
                // field's text.
                if (InputField* previous = _editing.Get()) previous->EndEdit();
                field->Focus();
                _editing = field;
                _editBuffer = field->GetText();
                // Asks DrawField to give the editor the keyboard the next time it draws this
                // field.
                _focusEditor = true;
            }
        }
        _pressed.Reset();
        _pressedField.Reset();
    }
}

// Works out where a rectangle lies in window pixels, with y down, and how many pixels one canvas
// unit takes. Callers must check valid before they use the rest.
UiRenderer::Place UiRenderer::PlaceOf(const RectTransform& rect, const Walk& walk) const {
    Place place;
    if (!walk.worldSpace) {
        const Rect r = rect.ScreenRect();
        place.x0 = r.x;
        place.x1 = r.x + r.width;
        // Screen rectangles count y from the bottom: in a window 720 high, y 100 with height 50
        // becomes 570 to 620.
        place.y0 = walk.height - (r.y + r.height);
        place.y1 = walk.height - r.y;
        const Rect c = rect.CanvasRect();
        // A rectangle without height gives no ratio, so the canvas's own scale is used.
        place.pixelsPerUnit = c.height > 1e-3f ? r.height / c.height : walk.canvas->ScaleFactor();
        place.valid = r.width > 0 || r.height > 0;
        return place;
    }
    // World space: the canvas faces the camera from where its object is (name labels and gauges stay
    // readable however the character under them turns); one canvas unit is the object's scale in world units.
    // In a world-space canvas the rectangles are relative to the canvas object's pivot.
    const Rect c = rect.CanvasRect();
    const Transform& t = walk.canvas->GetTransform();
    const Vector3 origin = t.Position();
    const Vector3 scale = t.LossyScale();
    // The x scale steps in when the y scale is nearly zero.
    const float unit = std::fabs(scale.y) > 1e-6f ? std::fabs(scale.y) : std::fabs(scale.x);
    const Vec3f up = walk.scene->CameraUp();
    float ox = 0, oy = 0, ux = 0, uy = 0;
    // Projects the origin and a point one canvas unit above it along the camera's up axis; their
    // distance in the window is the pixels per unit. If either cannot be projected, there is no
    // place to give.
    if (!walk.scene->WorldToWindow(origin, walk.width, walk.height, &ox, &oy) ||
        !walk.scene->WorldToWindow(origin + Vector3(up.x, up.y, up.z) * unit, walk.width, walk.height, &ux, &uy)) {
        return place;
    }
    const float ppu = std::sqrt((ux - ox) * (ux - ox) + (uy - oy) * (uy - oy));
    // A label near the window's edge slides in whole rather than being cut; the canvas's own rectangle
    // decides, so everything on it moves together.
    if (const RectTransform* root = walk.canvas->GetGameObject().GetComponent<RectTransform>()) {
        const Rect r = root->CanvasRect();
        const float left = ox + r.x * ppu, right = left + r.width * ppu;
        const float top = oy - (r.y + r.height) * ppu, bottom = top + r.height * ppu;
        if (left < 0) {
            ox -= left;
        } else if (right > walk.width) {
            // The shift stops at the left edge: in a window 1280 wide, a label from 1200 to 1300
            // moves by 20, while one from 10 to 1300 moves by only 10 and keeps its start visible.
            ox -= std::min(left, right - walk.width);
        }
        if (top < 0) {
            oy -= top;
        } else if (bottom > walk.height) {
            oy -= std::min(top, bottom - walk.height);
        }
    }
    const float cx = ox + (c.x + c.width * 0.5f) * ppu;
    // Canvas y points up and window y down, hence the minus.
    const float cy = oy - (c.y + c.height * 0.5f) * ppu;
    place.x0 = cx - c.width * ppu * 0.5f;
    place.x1 = cx + c.width * ppu * 0.5f;
    place.y0 = cy - c.height * ppu * 0.5f;
    place.y1 = cy + c.height * ppu * 0.5f;
    place.pixelsPerUnit = ppu;
    place.valid = ppu > 1e-4f;
    return place;
}

// Draws a parent before its children, so children lie on top. An inactive object hides everything
// below it.
void UiRenderer::DrawTree(GameObject& object, Walk& walk) {
    if (!object.ActiveSelf()) return;
    ScrollRect* scroll = object.GetComponent<ScrollRect>();
    bool clipped = false;
    if (scroll != nullptr && scroll->Enabled()) {
        if (const RectTransform* rect = object.GetComponent<RectTransform>()) {
            const Place p = PlaceOf(*rect, walk);
            if (p.valid) {
                // The clip is cut with the one already set, so nested scroll areas stay inside
                // each other. The flag makes sure it is popped only if it was pushed.
                walk.draw->PushClipRect(ImVec2(p.x0, p.y0), ImVec2(p.x1, p.y1), true);
                clipped = true;
            }
        }
    }
    DrawObject(object, walk);
    for (GameObject* child : object.Children())
        DrawTree(*child, walk);
    if (clipped) walk.draw->PopClipRect();
}

// Draws one object's images, raw images, texts and input field, in that order, so later kinds
// cover earlier ones.
void UiRenderer::DrawObject(GameObject& object, Walk& walk) {
    const RectTransform* rect = object.GetComponent<RectTransform>();
    if (rect == nullptr) return;
    Place place = PlaceOf(*rect, walk);
    if (!place.valid) return;
    ImDrawList* draw = walk.draw;
    // A lower bound for the sizes of button edges and rounded corners, so they do not vanish on
    // tiny canvases.
    const float uiScale = std::max(0.2f, place.pixelsPerUnit);

    Button* button = object.GetComponent<Button>();
    const bool isButton = button != nullptr && button->Enabled();
    const bool pressed = isButton && _pressed.Get() == button && button->IsInteractable();
    const bool usable = !isButton || button->IsInteractable();
    InputField* field = object.GetComponent<InputField>();
    if (field != nullptr && field->Enabled() && field->TextComponent() != nullptr) {
        // Noted before the texts and children are drawn, so that the label finds its field when
        // its turn comes, whether it sits on this object or below it.
        walk.fieldLabels[field->TextComponent()] = field;
    }

    // A pressed button sinks a little, as a finger pushes it.
    const float lip = isButton ? std::min((place.y1 - place.y0) * 0.09f, 10.0f * uiScale) : 0.0f;
    if (pressed) {
        // Moves the place for all that this object draws itself, its own text included.
        place.y0 += lip * 0.6f;
        place.y1 += lip * 0.6f;
    }

    for (Image* image : object.GetComponents<Image>()) {
        if (!image->Enabled()) continue;
        float alpha = image->EffectiveAlpha();
        if (alpha <= 0.002f) continue;
        Color colour = image->GetColor();
        if (pressed) colour = colour * Color(0.85f, 0.85f, 0.85f, 1);
        // A button that cannot be used is drawn 55% of the way to grey, with its own alpha kept.
        if (!usable) colour = Color::Lerp(colour, Color(0.6f, 0.6f, 0.6f, colour.a), 0.55f);
        float x0 = place.x0, y0 = place.y0, x1 = place.x1, y1 = place.y1;
        const std::shared_ptr<Sprite>& sprite = image->GetSprite();
        unsigned texture = sprite ? TextureFor(sprite->GetTexture()) : 0;
        if (texture != 0) {
            // A sprite of one colour is a panel of that colour: it gets the rounded look.
            const CachedTexture& cached = _textures[sprite->GetTexture().get()];
            if (cached.uniform) {
                colour = colour * cached.colour;
                alpha *= cached.colour.a;
                // Dropping the texture sends the image down the plain-colour path below; its
                // colour and alpha have been folded in already.
                texture = 0;
            }
        }
        ImVec2 uv0(0, 0), uv1(1, 1);
        if (texture != 0) {
            const std::shared_ptr<Texture>& tex = sprite->GetTexture();
            const Rect r = sprite->GetRect();
            const float tw = static_cast<float>(tex->Width()), th = static_cast<float>(tex->Height());
            // Texture rows start at the bottom, so the top corner takes the larger v: for the
            // lower half of a texture 64 high, v runs from 0.5 at the top to 0.
            uv0 = ImVec2(r.x / tw, (r.y + r.height) / th);
            uv1 = ImVec2((r.x + r.width) / tw, r.y / th);
            if (image->PreserveAspect() && r.width > 0 && r.height > 0) {
                const float boxW = x1 - x0, boxH = y1 - y0;
                // Fits the sprite inside and centres it: 50 by 50 in a box of 200 by 100 gets
                // scale 2 and leaves 50 pixels on either side.
                const float s = std::min(boxW / r.width, boxH / r.height);
                const float w = r.width * s, h = r.height * s;
                x0 += (boxW - w) * 0.5f;
                y0 += (boxH - h) * 0.5f;
                x1 = x0 + w;
                y1 = y0 + h;
            }
        }
        const float fill = image->FillAmount();
        const bool filled = image->GetType() == Image::Type::Filled;
        if (filled && fill <= 0.0f) continue;
        const ImU32 col = Col(colour, alpha);
        const float area = (x1 - x0) * (y1 - y0);
        // A picture over more than 45% of the window counts as a backdrop and keeps square
        // corners, so the scene does not show through at the window's corners.
        const bool backdrop = area > walk.width * walk.height * 0.45f;
        // Limited to half of each side, so corners never overlap: a panel of 200 by 60 at scale 1
        // gets 30 and looks like a pill.
        const float rounding =
            texture != 0 || backdrop ? 0.0f : std::min({(x1 - x0) * 0.5f, (y1 - y0) * 0.5f, 22.0f * uiScale * 2.0f});

        if (filled && image->GetFillMethod() == Image::FillMethod::Radial360) {
            const ImTextureID id = texture != 0 ? reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture))
                                                : ImGui::GetIO().Fonts->TexID;
            // An untextured fan still samples a texture, so it uses the white pixel of the font
            // atlas. Both corners get the same coordinate and the colour comes out unchanged.
            const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
            AddRadial(draw, id, ImVec2(x0, y0), ImVec2(x1, y1), texture != 0 ? uv0 : white, texture != 0 ? uv1 : white,
                      fill, image->FillOrigin(), col);
            continue;
        }
        if (filled && fill < 1.0f) {
            // Clip the picture to the filled part, keeping its texture where it was.
            float cx0 = x0, cy0 = y0, cx1 = x1, cy1 = y1;
            // Origin 0 fills from the left, or from the bottom for the vertical case, and other
            // origins from the opposite side. A width of 200 at fill 0.25 shows the first 50
            // pixels.
            if (image->GetFillMethod() == Image::FillMethod::Horizontal) {
                if (image->FillOrigin() == 0)
                    cx1 = x0 + (x1 - x0) * fill;
                else
                    cx0 = x1 - (x1 - x0) * fill;
            } else {
                if (image->FillOrigin() == 0)
                    cy0 = y1 - (y1 - y0) * fill;
                else
                    cy1 = y0 + (y1 - y0) * fill;
            }
            draw->PushClipRect(ImVec2(cx0, cy0), ImVec2(cx1, cy1), true);
            if (texture != 0) {
                draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)), ImVec2(x0, y0),
                               ImVec2(x1, y1), uv0, uv1, col);
            } else {
                draw->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), col, rounding);
            }
            draw->PopClipRect();
            continue;
        }
        if (texture != 0) {
            draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)), ImVec2(x0, y0),
                           ImVec2(x1, y1), uv0, uv1, col);
            continue;
        }
        if (isButton && !pressed) {
            // The button's darker edge below its face.
            draw->AddRectFilled(ImVec2(x0, y0 + lip), ImVec2(x1, y1 + lip),
                                Col(colour * Color(0.62f, 0.62f, 0.62f, 1), alpha), rounding);
        } else if (isButton) {
            // The face has sunk by 0.6 of the lip, so 0.4 is left below it and the bottom of the
            // edge stays where it was before the press.
            draw->AddRectFilled(ImVec2(x0, y0 + lip * 0.4f), ImVec2(x1, y1 + lip * 0.4f),
                                Col(colour * Color(0.62f, 0.62f, 0.62f, 1), alpha), rounding);
        }
        draw->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), col, rounding);
        if (isButton && rounding > 2) {
            // A soft highlight on the upper half of the face.
            draw->AddRectFilled(ImVec2(x0 + rounding * 0.35f, y0 + (y1 - y0) * 0.08f),
                                ImVec2(x1 - rounding * 0.35f, y0 + (y1 - y0) * 0.36f),
                                Col(Color(1, 1, 1, 1), alpha * 0.10f), rounding * 0.7f);
        }
    }

    for (RawImage* raw : object.GetComponents<RawImage>()) {
        if (!raw->Enabled()) continue;
        const float alpha = raw->EffectiveAlpha();
        if (alpha <= 0.002f) continue;
        const unsigned texture = TextureFor(raw->GetTexture());
        const ImU32 col = Col(raw->GetColor(), alpha);
        // Without a usable texture the rectangle is filled with the image's colour.
        if (texture == 0) {
            draw->AddRectFilled(ImVec2(place.x0, place.y0), ImVec2(place.x1, place.y1), col);
            continue;
        }
        // The v range is turned over for the same reason as for sprites: row 0 is the bottom.
        const Rect uv = raw->UvRect();
        draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)), ImVec2(place.x0, place.y0),
                       ImVec2(place.x1, place.y1), ImVec2(uv.x, uv.y + uv.height), ImVec2(uv.x + uv.width, uv.y), col);
    }

    for (Text* text : object.GetComponents<Text>()) {
        if (!text->Enabled()) continue;
        float alpha = text->EffectiveAlpha();
        if (alpha <= 0.002f) continue;
        std::string shown = text->GetText();
        // A text that serves as a field's label shows the field's content instead of its own.
        auto label = walk.fieldLabels.find(text);
        if (label != walk.fieldLabels.end()) {
            InputField* owner = label->second;
            if (owner == _editing.Get()) continue; // the editor shows it
            shown = owner->GetText();
            if (owner->GetContentType() == InputField::ContentType::Password) {
                // One star for each character rather than each byte: "año" takes four bytes and
                // shows three stars.
                shown.assign(static_cast<size_t>(CodePoints(shown.data(), shown.data() + shown.size())), '*');
            }
            // Tested after the masking, so a password field still shows its placeholder in plain
            // words, at half strength.
            if (shown.empty()) {
                shown = owner->Placeholder();
                alpha *= 0.5f;
            }
        }
        float px = static_cast<float>(std::max(1, text->FontSize())) * place.pixelsPerUnit;
        // Labels in the world stay readable when the camera is far.
        if (walk.worldSpace) px = std::max(px, 13.0f);
        const bool bold = text->GetFontStyle() == FontStyle::Bold || text->GetFontStyle() == FontStyle::BoldAndItalic;
        if (text->ResizeTextForBestFit()) {
            // The minimum size is in canvas units like the font size, so it needs the same
            // scaling.
            px = BestFitSize(*walk.layer, bold, px, static_cast<float>(text->ResizeTextMinSize()) * place.pixelsPerUnit,
                             shown, place.x1 - place.x0, place.y1 - place.y0);
        }
        const Color c = text->GetColor();
        // Light text gets a dark shadow that fades along with it; dark text gets none.
        const ImU32 shadow = Luminance(c) > 0.55f ? IM_COL32(20, 24, 40, static_cast<int>(110 * alpha)) : 0;
        const ImVec4 ink = DrawTextIn(draw, walk.layer->Font(px, bold), px, shown, place.x0, place.y0, place.x1,
                                      place.y1, text->Alignment(), Col(c, alpha), shadow);
        // Only texts that really put something on screen are recorded, with both their box and the
        // area their lines took.
        if (ink.z > ink.x) {
            _drawnTexts.push_back(
                {Ref<Text>(text), place.x0, place.y0, place.x1, place.y1, ink.x, ink.y, ink.z, ink.w, px});
        }
    }

    if (field != nullptr && field->Enabled()) DrawField(*field, place, walk);
}

// Draws the live editor when this is the field being edited. Otherwise it has work only for a
// field without a label, since DrawObject shows a wired label in its text pass.
void UiRenderer::DrawField(InputField& field, const Place& place, Walk& walk) {
    const float h = place.y1 - place.y0;
    const Text* label = field.TextComponent();
    const float px =
        label != nullptr ? static_cast<float>(std::max(1, label->FontSize())) * place.pixelsPerUnit : h * 0.5f;
    const bool bold = label != nullptr &&
                      (label->GetFontStyle() == FontStyle::Bold || label->GetFontStyle() == FontStyle::BoldAndItalic);
    ImFont* font = walk.layer->Font(px, bold);
    const Color colour = label != nullptr ? label->GetColor() : Color(0.1f, 0.1f, 0.15f, 1);
    if (&field != _editing.Get()) {
        if (label == nullptr) {
            // No label wired: show the text ourselves.
            std::string shown = field.GetText().empty() ? field.Placeholder() : field.GetText();
            DrawTextIn(walk.draw, font, px, shown, place.x0 + h * 0.25f, place.y0, place.x1 - h * 0.25f, place.y1,
                       TextAnchor::MiddleLeft, Col(colour, field.GetText().empty() ? 0.5f : 1.0f), 0);
        }
        return;
    }
    // A field that was switched off during the edit gives it up before an input widget is made for
    // it.
    if (!field.IsInteractable() || !field.GetGameObject().ActiveInHierarchy()) {
        field.EndEdit();
        _editing.Reset();
        return;
    }
    const ImVec2 textSize = font->CalcTextSizeA(px, FLT_MAX, 0, "Ag");
    float x0 = place.x0 + h * 0.2f, x1 = place.x1 - h * 0.2f;
    if (label != nullptr) {
        const RectTransform* lr = label->GetGameObject().GetComponent<RectTransform>();
        if (lr != nullptr) {
            // The editor takes the label's width, so the text does not jump when editing starts.
            const Place lp = PlaceOf(*lr, walk);
            if (lp.valid) {
                x0 = lp.x0;
                x1 = lp.x1;
            }
        }
    }
    // A centred label stays centred while it is typed into.
    if (label != nullptr) {
        const TextAnchor a = label->Alignment();
        if (a == TextAnchor::UpperCenter || a == TextAnchor::MiddleCenter || a == TextAnchor::LowerCenter) {
            // Measured anew each frame from the buffer, with a little room for the cursor. Between
            // 100 and 300, a width of 80 starts at 160; a text too wide starts at the left edge.
            const float w = font->CalcTextSizeA(px, FLT_MAX, 0, _editBuffer.c_str()).x + px * 0.3f;
            x0 = std::max(x0, (x0 + x1 - w) * 0.5f);
        }
    }
    // The field being edited gets a light ring, as a focused field does on a phone.
    const float ring = std::min((place.y1 - place.y0) * 0.5f, 22.0f * place.pixelsPerUnit * 2.0f);
    walk.draw->AddRect(ImVec2(place.x0 - 1, place.y0 - 1), ImVec2(place.x1 + 1, place.y1 + 1),
                       IM_COL32(255, 255, 255, 200), ring, 0, std::max(1.5f, 3.0f * place.pixelsPerUnit));
    // The 2 pixels are the frame padding set below; taking them off here puts the text itself in
    // the middle.
    ImGui::SetCursorScreenPos(ImVec2(x0, (place.y0 + place.y1 - textSize.y) * 0.5f - 2));
    ImGui::PushFont(font);
    // The font that was handed out may have another size than the one wanted, so the window scale
    // makes up the difference. It is set back to 1 after the input.
    ImGui::SetWindowFontScale(px / font->FontSize);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2, 2));
    // The frame is transparent in all three states, so the field's own background picture shows
    // through.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(colour.r, colour.g, colour.b, 1));
    ImGui::SetNextItemWidth(std::max(10.0f, x1 - x0));
    // This applies to the next widget, so it has to stand directly before the InputText call.
    if (_focusEditor) ImGui::SetKeyboardFocusHere();
    LimitData limit{field.CharacterLimit(), field.GetContentType()};
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackCharFilter |
                                ImGuiInputTextFlags_CallbackEdit | ImGuiInputTextFlags_AutoSelectAll;
    if (field.GetContentType() == InputField::ContentType::Password) flags |= ImGuiInputTextFlags_Password;
    // With the flag for Enter, InputText returns true only on Enter, so other changes are found by
    // comparing with this copy.
    const std::string before = _editBuffer;
    const bool entered = ImGui::InputText("##field", &_editBuffer, flags, FilterInput, &limit);
    // Both questions refer to the last widget, so they must be asked before another one is
    // submitted.
    const bool active = ImGui::IsItemActive();
    const bool deactivated = ImGui::IsItemDeactivated();
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar();
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
    // Stored before the edit can end below, so that the last characters typed are in the field
    // when EndEdit runs.
    if (_editBuffer != before) field.SetText(_editBuffer);
    const bool starting = _focusEditor;
    _focusEditor = false;
    // Enter, losing the focus or never having gained it ends the edit. The first frame is let off,
    // because the requested focus may not have taken hold yet.
    if (entered || deactivated || (!active && !starting)) {
        _editing.Reset();
        field.EndEdit();
    }
}

void UiRenderer::Draw(Engine& engine, ImGuiLayer& layer, const SceneRenderer& scene, int windowWidth,
                      int windowHeight) {
    // Pruned before this frame's draw list records any texture, so no name in it is deleted by
    // this step.
    if (++_frame % 120 == 0) PruneTextures();
    _drawnTexts.clear();
    Scene& sceneObjects = engine.GetScene();
    // Carries the state of one walk: canvas and worldSpace are set before each tree, while the
    // field labels gather over the whole frame.
    Walk walk;
    walk.layer = &layer;
    walk.scene = &scene;
    walk.width = static_cast<float>(windowWidth);
    walk.height = static_cast<float>(windowHeight);

    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(walk.width, walk.height));
    // One undecorated window over the whole surface holds the UI. It does not come forward when
    // clicked, and the edited field's input widget lives in it.
    ImGui::Begin("##ui", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse |
                     ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove);
    walk.draw = ImGui::GetWindowDrawList();

    std::vector<Canvas*> canvases = Canvas::RootCanvases(sceneObjects);
    // World-space canvases first, far to near, under the screen's own UI.
    std::vector<std::pair<float, Canvas*>> world;
    Camera* camera = Camera::Main(sceneObjects);
    const Vector3 eye = camera != nullptr ? camera->GetTransform().Position() : Vector3();
    for (Canvas* c : canvases) {
        // The squared distance is enough for sorting and saves the root.
        if (!c->IsScreenSpace()) world.push_back({(c->GetTransform().Position() - eye).SqrMagnitude(), c});
    }
    // A stable sort keeps canvases at equal distance in their given order, so they do not swap
    // from frame to frame.
    std::stable_sort(world.begin(), world.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [distance, canvas] : world) {
        walk.canvas = canvas;
        walk.worldSpace = true;
        DrawTree(canvas->GetGameObject(), walk);
    }
    for (Canvas* c : canvases) {
        if (!c->IsScreenSpace()) continue;
        walk.canvas = c;
        walk.worldSpace = false;
        DrawTree(c->GetGameObject(), walk);
    }
    // An edited field whose object went away ends its edit.
    if (InputField* editing = _editing.Get()) {
        // DrawTree skips inactive objects, so DrawField gets no chance to end this edit by itself.
        if (!editing->GetGameObject().ActiveInHierarchy()) {
            editing->EndEdit();
            _editing.Reset();
        }
    }
    ImGui::End();
}

} // namespace engine::desktop
