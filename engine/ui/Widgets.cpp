/*
 * Holds the behaviour of the UI components: group fading and locking, clicks, text editing and
 * child layout. Controls ask Selectable::IsInteractable before reacting to the player, and that in
 * turn consults the canvas groups up the hierarchy. Player edits in an InputField end in SetText,
 * which applies the character limit and raises the change event. LayoutGroup writes directly to
 * its children's RectTransforms on each pass, replacing their anchors and positions.
 */
#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

namespace engine {

namespace {

// Walks the groups from the object up; a group that ignores its parents ends the walk.
template <class F> void ForEachGroup(const GameObject& object, F&& fn) {
    for (const GameObject* o = &object; o != nullptr; o = o->Parent()) {
        bool stop = false;
        for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
            if (!g->Enabled()) {
                continue;
            }
            fn(*g);
            // The flag is acted on after the inner loop, so the other enabled groups on the same
            // object still count whatever their order.
            stop = stop || g->IgnoreParentGroups();
        }
        if (stop) {
            return;
        }
    }
}

size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts code
        // points.
        n += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

} // namespace

void CanvasGroup::SetAlpha(float alpha) { _alpha = Mathf::Clamp01(alpha); }

float CanvasGroup::EffectiveAlpha(const GameObject& object) {
    float a = 1.0f;
    // Alphas multiply: 0.5 on the object and 0.5 on its parent give 0.25, or 0.5 if the object's
    // group ignores its parents.
    ForEachGroup(object, [&a](const CanvasGroup& g) { a *= g.Alpha(); });
    return a;
}

bool CanvasGroup::EffectiveInteractable(const GameObject& object) {
    bool v = true;
    ForEachGroup(object, [&v](const CanvasGroup& g) { v = v && g.Interactable(); });
    return v;
}

bool CanvasGroup::EffectiveBlocksRaycasts(const GameObject& object) {
    bool v = true;
    ForEachGroup(object, [&v](const CanvasGroup& g) { v = v && g.BlocksRaycasts(); });
    return v;
}

RectTransform* Graphic::GetRectTransform() const { return GetComponent<RectTransform>(); }

float Graphic::EffectiveAlpha() const { return _color.a * CanvasGroup::EffectiveAlpha(GetGameObject()); }

void Image::SetFillAmount(float amount) { _fillAmount = Mathf::Clamp01(amount); }

bool Selectable::IsInteractable() const {
    return _interactable && IsActiveAndEnabled() && CanvasGroup::EffectiveInteractable(GetGameObject());
}

bool Button::Click() {
    if (!IsInteractable()) {
        return false;
    }
    _onClick.Invoke();
    return true;
}

std::string InputField::Limit(std::string text) const {
    if (_characterLimit <= 0 || CodePoints(text) <= static_cast<size_t>(_characterLimit)) {
        return text;
    }
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // The cut falls on the first byte of the code point beyond the limit, so no character
            // is split. With limit 2, "aéb" has lead bytes at 0, 1 and 3; the count is already 2
            // at index 3, which leaves "aé".
            if (count == static_cast<size_t>(_characterLimit)) {
                text.resize(i);
                break;
            }
            ++count;
        }
    }
    return text;
}

void InputField::SetText(std::string text) {
    // Limiting comes before the comparison, so typing into a full field yields the same text and
    // raises no event. The content type is not applied here; TypeText does that for typed input.
    text = Limit(std::move(text));
    if (text == _text) {
        return;
    }
    // Stored before the event is raised, so listeners calling GetText see the new value.
    _text = std::move(text);
    _onValueChanged.Invoke(_text);
}

void InputField::SetTextWithoutNotify(std::string text) { _text = Limit(std::move(text)); }

void InputField::Focus() {
    if (IsInteractable()) {
        _focused = true;
    }
}

void InputField::TypeText(const std::string& utf8) {
    if (!_focused || !IsInteractable()) {
        return;
    }
    std::string accepted;
    for (char c : utf8) {
        const bool digit = c >= '0' && c <= '9';
        switch (_contentType) {
        case ContentType::IntegerNumber:
            // A minus is accepted just as the very first character: "-1-2" typed into an empty
            // field becomes "-12".
            if (digit || (c == '-' && _text.empty() && accepted.empty())) {
                accepted += c;
            }
            break;
        case ContentType::DecimalNumber:
            if (digit || c == '.' || (c == '-' && _text.empty() && accepted.empty())) {
                accepted += c;
            }
            break;
        case ContentType::Alphanumeric:
            if (digit || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                accepted += c;
            }
            break;
        default:
            // Bytes of multi-byte characters pass through unchanged here, while the number and
            // alphanumeric types drop them. Line breaks are removed, which keeps typed text on one
            // line.
            if (c != '\n' && c != '\r') {
                accepted += c;
            }
            break;
        }
    }
    SetText(_text + accepted);
}

void InputField::Backspace() {
    if (!_focused || !IsInteractable() || _text.empty()) {
        return;
    }
    std::string t = _text;
    size_t i = t.size();
    // Steps back over continuation bytes to the lead byte so that a whole code point goes: "aé" is
    // three bytes, the loop stops at index 1 and "a" remains.
    while (i > 0) {
        --i;
        if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) {
            break;
        }
    }
    t.resize(i);
    SetText(std::move(t));
}

void InputField::EndEdit() {
    // Focus is not required here, nor is being interactable, so an edit can still be closed after
    // a canvas group locks the field.
    if (!IsActiveAndEnabled()) {
        return;
    }
    // Cleared before the event, so a listener that calls Focus again is not undone.
    _focused = false;
    _onEndEdit.Invoke(_text);
}

// Losing focus this way does not raise OnEndEdit.
void InputField::OnDisable() { _focused = false; }

void ScrollRect::SetNormalizedPosition(const Vector2& p) { _normalized = {Mathf::Clamp01(p.x), Mathf::Clamp01(p.y)}; }

void LayoutGroup::SetPadding(float left, float right, float top, float bottom) {
    _padLeft = left;
    _padRight = right;
    _padTop = top;
    _padBottom = bottom;
}

void LayoutGroup::Layout() {
    RectTransform* self = GetComponent<RectTransform>();
    if (self == nullptr) {
        return;
    }
    const float width = self->CanvasRect().width;
    std::vector<RectTransform*> items;
    for (GameObject* child : GetGameObject().Children()) {
        // Tests the child's own flag, so the layout does not depend on whether the ancestors are
        // active.
        if (!child->ActiveSelf()) {
            continue;
        }
        if (RectTransform* rt = child->GetComponent<RectTransform>()) {
            items.push_back(rt);
        }
    }
    float x = _padLeft;
    float y = _padTop;
    float rowHeight = 0.0f;
    int columns = 1;
    if (_kind == Kind::Grid) {
        const float inner = width - _padLeft - _padRight;
        // One spacing is added because the last column has no gap after it: inner width 320, cell
        // 100 and spacing 10 give 330 / 110 = 3 columns. At least one column is kept, as the index
        // is divided by this below.
        columns = std::max(1, static_cast<int>((inner + _spacing) / (_cellSize.x + _spacing)));
    }
    int index = 0;
    for (RectTransform* rt : items) {
        Vector2 size = _kind == Kind::Grid ? _cellSize : rt->SizeDelta();
        // Both anchors go to the parent's top left corner, which makes the size delta the child's
        // full size.
        rt->SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
        rt->SetSizeDelta(size);
        if (_kind == Kind::Grid) {
            const int col = index % columns;
            const int row = index / columns;
            x = _padLeft + static_cast<float>(col) * (_cellSize.x + _spacing);
            y = _padTop + static_cast<float>(row) * (_cellSize.y + _spacing);
            rowHeight = y + _cellSize.y;
        }
        const Vector2 pivot = rt->Pivot();
        // x and y run right and down from the top left, but y points up in the rectangle, hence
        // the minus. A 100 x 40 child at x 0, y 10 with a centred pivot lands at (50, -30), its
        // top edge 10 below the parent's.
        rt->SetAnchoredPosition({x + size.x * pivot.x, -(y + size.y * (1.0f - pivot.y))});
        if (_kind == Kind::Vertical) {
            y += size.y + _spacing;
            // Here this is the bottom edge of the content, top padding included. With padding 5,
            // spacing 10 and two children 40 high, it is 45 and then 95.
            rowHeight = y - _spacing;
        } else if (_kind == Kind::Horizontal) {
            x += size.x + _spacing;
            rowHeight = std::max(rowHeight, size.y);
        }
        ++index;
    }
    if (!_fit) {
        return;
    }
    Vector2 sd = self->SizeDelta();
    if (_kind == Kind::Horizontal) {
        // x has moved one spacing past the last child, so that gap is taken off; with no children
        // the width is just the two paddings.
        sd.x = (items.empty() ? _padLeft : x - _spacing) + _padRight;
    } else {
        sd.y = (items.empty() ? _padTop : rowHeight) + _padBottom;
    }
    self->SetSizeDelta(sd);
}

} // namespace engine
