// InputField: an editable line (or lines) of text. While focused it takes the
// frame's typed text (Input::inputString: a window's text input or an input
// script's `text` lines) one UTF-16 unit at a time, each through the validation
// chain, and the editing keys (Backspace, Delete, Left, Right, Return, Escape).
// Indices (caret, selection, the validator's insertion index, characterLimit)
// count UTF-16 units of the text.
#pragma once

#include <string>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/ui/controls/selectable.h"

namespace vanta::ui {

class MeshGraphic;

class InputField : public Selectable,
                   public IUpdateSelectedHandler,
                   public IPointerClickHandler,
                   public ISubmitHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    enum class ContentType {
        Standard = 0, Autocorrected = 1, IntegerNumber = 2, DecimalNumber = 3, Alphanumeric = 4, Name = 5,
        EmailAddress = 6, Password = 7, Pin = 8, Custom = 9,
    };
    enum class LineType { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };
    enum class InputType { Standard = 0, AutoCorrect = 1, Password = 2 };
    enum class CharacterValidation { None = 0, Integer = 1, Decimal = 2, Alphanumeric = 3, Name = 4, EmailAddress = 5 };

    // (text, insertion index, added unit) -> the unit to insert, 0 to drop it.
    using ValidateInput = Delegate<char16_t(const std::string& text, int charIndex, char16_t addedChar)>;

    InputField() = default;

    const std::string& text() const noexcept { return m_Text; }
    // Cut to characterLimit; onValueChanged when it changed.
    void set_text(const std::string& t) { SetText(t, true); }
    void SetTextWithoutNotify(const std::string& t) { SetText(t, false); }

    int characterLimit() const noexcept { return m_CharacterLimit; }
    void set_characterLimit(int n);
    ContentType contentType() const noexcept { return m_ContentType; }
    // Sets the line type, input type and character validation that go with it.
    void set_contentType(ContentType t);
    LineType lineType() const noexcept { return m_LineType; }
    void set_lineType(LineType t);
    bool multiLine() const noexcept { return m_LineType != LineType::SingleLine; }
    InputType inputType() const noexcept { return m_InputType; }
    void set_inputType(InputType t);
    CharacterValidation characterValidation() const noexcept { return m_Validation; }
    void set_characterValidation(CharacterValidation v);
    bool readOnly() const noexcept { return m_ReadOnly; }
    void set_readOnly(bool v) noexcept { m_ReadOnly = v; }
    char16_t asteriskChar() const noexcept { return m_Asterisk; }
    void set_asteriskChar(char16_t c);

    // Where the text shows, and what shows while it is empty.
    Text* textComponent() const noexcept { return m_TextComponent.get(); }
    void set_textComponent(Text* t);
    Graphic* placeholder() const noexcept { return m_Placeholder.get(); }
    void set_placeholder(Graphic* g);

    // The validation chain: every validator runs, each on the typed unit; the last
    // one's answer counts. Without validators the character validation decides.
    void set_onValidateInput(ValidateInput v);
    void AddValidateInput(ValidateInput v);
    bool RemoveValidateInput(const ValidateInput& v);
    bool hasValidateInput() const noexcept { return !m_Validators.empty(); }

    vanta::Event<std::string> onValueChanged;
    vanta::Event<std::string> onEndEdit;

    bool isFocused() const noexcept { return m_Focused; }
    void ActivateInputField();
    void DeactivateInputField();

    int caretPosition() const noexcept { return m_CaretFocus; }
    void set_caretPosition(int p);
    int selectionAnchorPosition() const noexcept { return m_CaretAnchor; }
    void set_selectionAnchorPosition(int p);
    int selectionFocusPosition() const noexcept { return m_CaretFocus; }
    void set_selectionFocusPosition(int p);
    void SelectAll();
    void MoveTextStart();
    void MoveTextEnd();
    // The selected text (UTF-8), empty without a selection.
    std::string selectedText() const;

    // The caret and selection are drawn in the text component's rectangle by a
    // child graphic that raycasts ignore. The caret blinks (blinks per second,
    // 0 keeps it on) and takes the text's colour unless a caret colour is set.
    float caretBlinkRate() const noexcept { return m_CaretBlinkRate; }
    void set_caretBlinkRate(float r) noexcept { m_CaretBlinkRate = r < 0 ? 0 : r; }
    int caretWidth() const noexcept { return m_CaretWidth; }
    void set_caretWidth(int w) noexcept { m_CaretWidth = w < 1 ? 1 : (w > 5 ? 5 : w); }
    bool customCaretColor() const noexcept { return m_CustomCaretColor; }
    void set_customCaretColor(bool v) noexcept { m_CustomCaretColor = v; }
    Color caretColor() const noexcept;
    void set_caretColor(Color c) noexcept {
        m_CaretColor = c;
        m_CustomCaretColor = true;
    }
    Color selectionColor() const noexcept { return m_SelectionColor; }
    void set_selectionColor(Color c) noexcept { m_SelectionColor = c; }
    // The graphic that draws them (null until the field first shows a caret).
    MeshGraphic* caretGraphic() const noexcept { return m_Caret.get(); }

    // The caret index (UTF-16 units of the text) nearest to a point in the text
    // component's local space, by the generator's line and character lists.
    int GetCharacterIndexFromPosition(Vector2 localPoint);
    // The selection as rectangles in the text component's local space, one per
    // line it covers (empty without a selection).
    std::vector<Rect> SelectionRects();
    // The caret's rectangle in the same space.
    Rect CaretRect();
    // Rebuilds the caret and selection geometry now (the field does it every
    // frame while it edits).
    void UpdateCaretGeometry();

    // Types one UTF-16 unit at the caret, as a keyboard would (validation included).
    void Append(char16_t c);
    // Types a text (UTF-8), unit by unit.
    void Append(const std::string& utf8);
    // The text as shown (asterisks for passwords).
    std::string displayText() const;

    // Built-in character validation of one unit at `pos` of `text` (UTF-16).
    static char16_t Validate(CharacterValidation v, const std::u16string& text, int pos, char16_t c);

    void OnUpdateSelected(BaseEventData& e) override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnSubmit(BaseEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;

    static void BindType(engine::ComponentTypeBuilder<InputField>& b);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void SetText(const std::string& t, bool notify);
    void Changed();  // the text changed by editing
    void UpdateLabel();
    void DeleteSelection();
    bool ProcessKeys();  // true when editing ended
    void Insert(char16_t c);
    int length() const noexcept { return static_cast<int>(m_Text16.size()); }
    void EnforceContentType();
    // The text generator of the text component, laid out for its current text.
    const TextGenerator* Layout();
    // Display text units <-> text units (they differ for passwords with pairs).
    int DisplayToText(int i) const;
    int TextToDisplay(int i) const;
    int IndexAtScreenPoint(const PointerEventData& e);
    void ResetBlink();
    void SelectWordAt(int index);

    std::string m_Text;
    std::u16string m_Text16;
    int m_CharacterLimit = 0;
    ContentType m_ContentType = ContentType::Standard;
    LineType m_LineType = LineType::SingleLine;
    InputType m_InputType = InputType::Standard;
    CharacterValidation m_Validation = CharacterValidation::None;
    bool m_ReadOnly = false;
    char16_t m_Asterisk = u'*';
    engine::ObjRef<Text> m_TextComponent;
    engine::ObjRef<Graphic> m_Placeholder;
    std::vector<ValidateInput> m_Validators;

    bool m_Focused = false;
    std::string m_OriginalText;  // restored by Escape
    int m_CaretAnchor = 0;
    int m_CaretFocus = 0;

    float m_CaretBlinkRate = 0.85f;
    int m_CaretWidth = 1;
    bool m_CustomCaretColor = false;
    Color m_CaretColor{50.0f / 255, 50.0f / 255, 50.0f / 255, 1};
    Color m_SelectionColor{168.0f / 255, 206.0f / 255, 1, 192.0f / 255};
    engine::ObjRef<MeshGraphic> m_Caret;
    float m_BlinkStart = 0;
    bool m_DragSelecting = false;
    int m_ShownAnchor = -1, m_ShownFocus = -1;
};

}  // namespace vanta::ui
