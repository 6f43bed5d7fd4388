#pragma once

#include <string>

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Text;

// An editable UTF-8 text. Frontends call Focus, TypeText/Backspace while focused and EndEdit
// when the player is done; game code reads and sets the text directly.
class InputField : public Selectable {
public:
    enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Name, Password };

    const std::string& GetText() const { return _text; }
    // Sets the text (cut to the character limit); raises OnValueChanged when it changed.
    void SetText(std::string text);
    // Sets the text without raising events.
    void SetTextWithoutNotify(std::string text);
    int CharacterLimit() const { return _characterLimit; }
    // 0: no limit. Counted in UTF-8 code points.
    void SetCharacterLimit(int limit) { _characterLimit = limit < 0 ? 0 : limit; }
    ContentType GetContentType() const { return _contentType; }
    void SetContentType(ContentType t) { _contentType = t; }
    const std::string& Placeholder() const { return _placeholder; }
    void SetPlaceholder(std::string p) { _placeholder = std::move(p); }
    // The label that shows the text, if the template wired one.
    Text* TextComponent() const { return _textComponent; }
    void SetTextComponent(Text* t) { _textComponent = t; }

    Event<const std::string&>& OnValueChanged() { return _onValueChanged; }
    Event<const std::string&>& OnEndEdit() { return _onEndEdit; }

    bool IsFocused() const { return _focused; }
    void Focus();
    // Typed text (appended, within the limit). Ignored when not focused or not interactable.
    void TypeText(const std::string& utf8);
    void Backspace();
    // The edit is over: unfocus and raise OnEndEdit with the text.
    void EndEdit();

    void OnDisable() override;

private:
    std::string Limit(std::string text) const;

    std::string _text;
    std::string _placeholder;
    int _characterLimit = 0;
    ContentType _contentType = ContentType::Standard;
    Text* _textComponent = nullptr;
    bool _focused = false;
    Event<const std::string&> _onValueChanged;
    Event<const std::string&> _onEndEdit;
};

} // namespace engine
