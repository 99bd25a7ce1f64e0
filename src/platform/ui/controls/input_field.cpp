/*
 * Edits one string from keyboard and pointer and draws its caret or selection as a mesh over the
 * label. The text is held twice, as UTF-16 for editing and as UTF-8 for callers, and edits to the
 * first must end in Changed to bring the second, the label and the listeners up to date. Selecting
 * or pressing the field starts an edit; OnUpdateSelected then feeds it keys until Return, Escape,
 * deselection or disabling ends it. Anchor and focus are UTF-16 indices, equal when nothing is
 * selected; layout works in indices of the displayed text, so positions are converted both ways.
 */
#include "platform/ui/controls/input_field.h"

#include <algorithm>
#include <cmath>

#include "platform/core/utf.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/input.h"
#include "platform/engine/services/time.h"
#include "platform/ui/mesh_graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/events/event_system.h"

namespace vanta::ui {

using engine::Input;
using engine::KeyCode;

namespace {
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
// Only a to z change; other units pass through, as the two ASCII cases lie 32 apart.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
// Beyond U+FFFF a character takes two units, a high one followed by a low one: U+1F600 is D83D
// DE00.
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Letters, digits, '_' and everything beyond ASCII (CJK, accents) make words.
bool IsWordUnit(char16_t c) { return IsDigit(c) || IsAsciiLetter(c) || c == u'_' || c >= 0x80; }
}  // namespace

// ---- text and settings

void InputField::SetText(const std::string& t, bool notify) {
    // The argument may be m_Text itself, as in set_characterLimit, so it is read here in full
    // before that member is overwritten.
    std::u16string u = utf::Utf8ToUtf16(t);
    // The limit counts UTF-16 units and 0 means none. With a limit of 3, "ab" plus a pair is cut
    // to "ab" and a lone high half, which is then dropped, leaving two units.
    if (m_CharacterLimit > 0 && static_cast<int>(u.size()) > m_CharacterLimit) {
        u.resize(static_cast<std::size_t>(m_CharacterLimit));
        // Do not leave half of a pair at the cut.
        if (!u.empty() && u.back() >= 0xD800 && u.back() <= 0xDBFF) u.pop_back();
    }
    std::string utf8 = utf::Utf16ToUtf8(u);
    // Compared after the cut, so text that differs only beyond the limit changes nothing and sends
    // no event.
    if (utf8 == m_Text) return;
    m_Text16 = std::move(u);
    m_Text = std::move(utf8);
    m_CaretAnchor = std::min(m_CaretAnchor, length());
    m_CaretFocus = std::min(m_CaretFocus, length());
    // While editing, the caret jumps to the end of the new text; otherwise the clamps above just
    // keep both ends within it.
    if (m_Focused) m_CaretAnchor = m_CaretFocus = length();
    UpdateLabel();
    if (notify) onValueChanged.Invoke(m_Text);
}

// Finishes an edit made on m_Text16. The UTF-8 copy comes first because the label and the
// listeners read it.
void InputField::Changed() {
    m_Text = utf::Utf16ToUtf8(m_Text16);
    UpdateLabel();
    onValueChanged.Invoke(m_Text);
}

void InputField::set_characterLimit(int n) {
    m_CharacterLimit = n < 0 ? 0 : n;
    // Runs the present text through the new limit, which may shorten it and notify.
    SetText(m_Text, true);
}

void InputField::set_contentType(ContentType t) {
    m_ContentType = t;
    EnforceContentType();
}

// Derives the input type and validation from the content type. Standard and Autocorrected leave
// the line type as it is, Custom leaves all three, and the rest force a single line. Text already
// in the field is not validated again.
void InputField::EnforceContentType() {
    switch (m_ContentType) {
        case ContentType::Standard: m_InputType = InputType::Standard; m_Validation = CharacterValidation::None; break;
        case ContentType::Autocorrected: m_InputType = InputType::AutoCorrect; m_Validation = CharacterValidation::None; break;
        case ContentType::IntegerNumber: m_LineType = LineType::SingleLine; m_InputType = InputType::Standard; m_Validation = CharacterValidation::Integer; break;
        case ContentType::DecimalNumber: m_LineType = LineType::SingleLine; m_InputType = InputType::Standard; m_Validation = CharacterValidation::Decimal; break;
        case ContentType::Alphanumeric: m_LineType = LineType::SingleLine; m_InputType = InputType::Standard; m_Validation = CharacterValidation::Alphanumeric; break;
        case ContentType::Name: m_LineType = LineType::SingleLine; m_InputType = InputType::Standard; m_Validation = CharacterValidation::Name; break;
        case ContentType::EmailAddress: m_LineType = LineType::SingleLine; m_InputType = InputType::Standard; m_Validation = CharacterValidation::EmailAddress; break;
        case ContentType::Password: m_LineType = LineType::SingleLine; m_InputType = InputType::Password; m_Validation = CharacterValidation::None; break;
        case ContentType::Pin: m_LineType = LineType::SingleLine; m_InputType = InputType::Password; m_Validation = CharacterValidation::Integer; break;
        case ContentType::Custom: break;
    }
    UpdateLabel();
}

// Setting what a content type fixes makes the content type custom.
void InputField::set_lineType(LineType t) {
    m_LineType = t;
    // Standard and Autocorrected do not fix the line type, so they survive this change.
    if (m_ContentType != ContentType::Standard && m_ContentType != ContentType::Autocorrected) m_ContentType = ContentType::Custom;
}
void InputField::set_inputType(InputType t) {
    m_InputType = t;
    m_ContentType = ContentType::Custom;
    UpdateLabel();
}
void InputField::set_characterValidation(CharacterValidation v) {
    m_Validation = v;
    m_ContentType = ContentType::Custom;
}
void InputField::set_asteriskChar(char16_t c) {
    m_Asterisk = c;
    UpdateLabel();
}

void InputField::set_textComponent(Text* t) {
    m_TextComponent = t;
    UpdateLabel();
}
void InputField::set_placeholder(Graphic* g) {
    m_Placeholder = g;
    UpdateLabel();
}

void InputField::set_onValidateInput(ValidateInput v) {
    m_Validators.clear();
    if (v) m_Validators.push_back(std::move(v));
}
void InputField::AddValidateInput(ValidateInput v) {
    if (v) m_Validators.push_back(std::move(v));
}
bool InputField::RemoveValidateInput(const ValidateInput& v) {
    // Searches from the back and removes one match only: taking A out of A, B, A leaves A, B. The
    // base of the next reverse iterator is the forward iterator to the matched element itself.
    for (auto it = m_Validators.rbegin(); it != m_Validators.rend(); ++it) {
        if (*it == v) {
            m_Validators.erase(std::next(it).base());
            return true;
        }
    }
    return false;
}

std::string InputField::displayText() const {
    if (m_InputType != InputType::Password) return m_Text;
    // One asterisk per character: a surrogate pair is one.
    std::u16string stars;
    for (std::size_t i = 0; i < m_Text16.size(); ++i) {
        const char16_t c = m_Text16[i];
        // Skips a low half that follows its high half, so "a", a pair and "b" make four units but
        // three asterisks.
        if (c >= 0xDC00 && c <= 0xDFFF && i > 0 && m_Text16[i - 1] >= 0xD800 && m_Text16[i - 1] <= 0xDBFF) continue;
        stars.push_back(m_Asterisk);
    }
    return utf::Utf16ToUtf8(stars);
}

void InputField::UpdateLabel() {
    if (Text* t = m_TextComponent.get()) t->set_text(displayText());
    // The placeholder shows just while the text is empty, whether or not the field is being
    // edited.
    if (Graphic* p = m_Placeholder.get()) p->set_enabled(m_Text16.empty());
}

// ---- caret and selection

void InputField::set_caretPosition(int p) {
    m_CaretAnchor = m_CaretFocus = std::clamp(p, 0, length());
}
void InputField::set_selectionAnchorPosition(int p) { m_CaretAnchor = std::clamp(p, 0, length()); }
void InputField::set_selectionFocusPosition(int p) { m_CaretFocus = std::clamp(p, 0, length()); }
void InputField::SelectAll() {
    m_CaretAnchor = 0;
    m_CaretFocus = length();
}
void InputField::MoveTextStart() { m_CaretAnchor = m_CaretFocus = 0; }
void InputField::MoveTextEnd() { m_CaretAnchor = m_CaretFocus = length(); }

std::string InputField::selectedText() const {
    // The focus may lie before the anchor: anchor 5 and focus 2 give start 2 and length 3.
    const int a = std::min(m_CaretAnchor, m_CaretFocus), b = std::max(m_CaretAnchor, m_CaretFocus);
    return utf::Utf16ToUtf8(std::u16string_view(m_Text16).substr(a, b - a));
}

// Removes the selected units and puts the caret where they began; with nothing selected it changes
// nothing. m_Text is stale afterwards until the caller runs Changed.
void InputField::DeleteSelection() {
    const int a = std::min(m_CaretAnchor, m_CaretFocus), b = std::max(m_CaretAnchor, m_CaretFocus);
    m_Text16.erase(a, b - a);
    m_CaretAnchor = m_CaretFocus = a;
}

// ---- typing

char16_t InputField::Validate(CharacterValidation v, const std::u16string& text, int pos, char16_t c) {
    const bool atStart = pos == 0;
    switch (v) {
        case CharacterValidation::None: return c;
        case CharacterValidation::Integer:
            if (IsDigit(c)) return c;
            if (c == u'-' && atStart && text.find(u'-') == std::u16string::npos) return c;
            return 0;
        case CharacterValidation::Decimal:
            if (IsDigit(c)) return c;
            if (c == u'-' && atStart && text.find(u'-') == std::u16string::npos) return c;
            // Point and comma share one allowance: after "1.5" neither is accepted again.
            if ((c == u'.' || c == u',') && text.find_first_of(u".,") == std::u16string::npos) return c;
            return 0;
        case CharacterValidation::Alphanumeric: return IsDigit(c) || IsAsciiLetter(c) ? c : 0;
        case CharacterValidation::Name: {
            // Words start upper case, the rest is lower case; one space or apostrophe between words.
            const char16_t prev = pos > 0 ? text[pos - 1] : u' ';
            // Only a space or the start of the text brings a capital, not an apostrophe: typing
            // "jOHN o'NEIL" gives "John O'neil".
            if (IsAsciiLetter(c)) return prev == u' ' ? Upper(c) : Lower(c);
            if ((c == u' ' || c == u'\'') && pos > 0 && prev != u' ' && prev != u'\'') return c;
            return 0;
        }
        case CharacterValidation::EmailAddress: {
            if (IsDigit(c) || IsAsciiLetter(c)) return c;
            if (c == u'@') return text.find(u'@') == std::u16string::npos ? c : 0;
            static const std::u16string kSpecial = u"!#$%&'*+-/=?^_`{|}~";
            if (kSpecial.find(c) != std::u16string::npos) return c;
            if (c == u'.') {
                const char16_t prev = pos > 0 ? text[pos - 1] : 0;
                const char16_t next = pos < static_cast<int>(text.size()) ? text[pos] : 0;
                // A dot may not come first or touch another dot. In "a.b" it is refused at 0, 1
                // and 2 but accepted at 3.
                return pos > 0 && prev != u'.' && next != u'.' ? c : 0;
            }
            return 0;
        }
    }
    return 0;
}

// Replaces the selection, if there is one, with a single unit and steps the caret past it. The
// caller must run Changed.
void InputField::Insert(char16_t c) {
    DeleteSelection();
    m_Text16.insert(m_Text16.begin() + m_CaretFocus, c);
    m_CaretAnchor = ++m_CaretFocus;
}

void InputField::Append(char16_t c) {
    if (m_ReadOnly) return;
    if ((c == u'\n' || c == u'\r') && m_LineType != LineType::MultiLineNewline) return;
    // A carriage return ends here even in a field that takes newlines, so a pasted CR LF pair adds
    // one line break.
    if (c < 0x20 && c != u'\n' && c != u'\t') return;  // other control characters are not text
    const bool hasSelection = m_CaretAnchor != m_CaretFocus;
    // A full field still takes input over a selection, because Insert removes the selected units
    // first.
    if (m_CharacterLimit > 0 && length() >= m_CharacterLimit && !hasSelection) return;
    // The start of the selection is where the unit will land, so that is the position validators
    // get.
    const int at = std::min(m_CaretAnchor, m_CaretFocus);
    // Custom validators replace the built-in validation rather than adding to it.
    if (!m_Validators.empty()) {
        const std::string current = m_Text;
        char16_t result = c;
        // Every validator sees the unit as typed; the last one decides.
        const std::vector<ValidateInput> chain = m_Validators;
        for (const ValidateInput& v : chain) result = v(current, at, c);
        c = result;
    } else if (m_Validation != CharacterValidation::None) {
        c = Validate(m_Validation, m_Text16, at, c);
    }
    if (c == 0) return;
    Insert(c);
    Changed();
}

void InputField::Append(const std::string& utf8) {
    // Units go in one at a time, each with its own checks, and onValueChanged fires for each one
    // accepted.
    for (char16_t u : utf::Utf8ToUtf16(utf8)) Append(u);
}

// ---- focus and keys

void InputField::ActivateInputField() {
    // Leaving early when already focused keeps m_OriginalText at the text from the start of the
    // edit, which is what Escape restores.
    if (m_Focused || !isActiveAndEnabled() || !IsInteractable()) return;
    m_Focused = true;
    m_OriginalText = m_Text;
    MoveTextEnd();
}

void InputField::DeactivateInputField() {
    if (!m_Focused) return;
    // Cleared before the calls below: UpdateCaretGeometry then wipes the caret instead of drawing
    // it, and a listener that deactivates the field again returns at the top. onEndEdit fires
    // however the edit ended, Escape included.
    m_Focused = false;
    m_DragSelecting = false;
    m_CaretAnchor = m_CaretFocus;
    UpdateCaretGeometry();
    onEndEdit.Invoke(m_Text);
}

// Applies one frame's editing and movement keys and returns true when the edit should end: on
// Escape, or on Return unless the line type takes newlines. Unless it ends there, several keys can
// act in the same call, in the order written.
bool InputField::ProcessKeys() {
    if (Input::GetKeyDown(KeyCode::Escape)) {
        // Listeners get onValueChanged only if the text differs from what the edit began with.
        SetText(m_OriginalText, true);
        return true;
    }
    if (Input::GetKeyDown(KeyCode::Return)) {
        if (m_LineType == LineType::MultiLineNewline) Append(u'\n');
        else return true;
    }
    if (!m_ReadOnly && Input::GetKeyDown(KeyCode::Backspace)) {
        if (m_CaretAnchor != m_CaretFocus) {
            DeleteSelection();
            Changed();
        } else if (m_CaretFocus > 0) {
            // With the caret at 3 after "a" and a pair, from starts at 2, finds a low half there
            // and moves to 1, so both units go.
            int from = m_CaretFocus - 1;
            // A pair goes as one character.
            if (from > 0 && m_Text16[from] >= 0xDC00 && m_Text16[from] <= 0xDFFF && m_Text16[from - 1] >= 0xD800 &&
                m_Text16[from - 1] <= 0xDBFF)
                --from;
            m_Text16.erase(from, m_CaretFocus - from);
            m_CaretAnchor = m_CaretFocus = from;
            Changed();
        }
    }
    if (!m_ReadOnly && Input::GetKeyDown(KeyCode::Delete)) {
        if (m_CaretAnchor != m_CaretFocus) {
            DeleteSelection();
            Changed();
        } else if (m_CaretFocus < length()) {
            // Mirror of Backspace: to is the end of what goes, one unit past the caret or two when
            // a pair starts there. The caret itself stays.
            int to = m_CaretFocus + 1;
            if (to < length() && m_Text16[to - 1] >= 0xD800 && m_Text16[to - 1] <= 0xDBFF && m_Text16[to] >= 0xDC00 &&
                m_Text16[to] <= 0xDFFF)
                ++to;
            m_Text16.erase(m_CaretFocus, to - m_CaretFocus);
            Changed();
        }
    }
    // With 2 to 5 selected, Left puts the caret at 2 and Right at 5 without a further step. At
    // either end of the text set_caretPosition clamps the step away.
    if (Input::GetKeyDown(KeyCode::LeftArrow))
        set_caretPosition(m_CaretAnchor != m_CaretFocus ? std::min(m_CaretAnchor, m_CaretFocus) : m_CaretFocus - 1);
    if (Input::GetKeyDown(KeyCode::RightArrow))
        set_caretPosition(m_CaretAnchor != m_CaretFocus ? std::max(m_CaretAnchor, m_CaretFocus) : m_CaretFocus + 1);
    return false;
}

void InputField::OnUpdateSelected(BaseEventData& e) {
    if (!m_Focused) return;
    const bool done = ProcessKeys();
    // Text typed in the frame that ends the edit is dropped; otherwise it would be added to what
    // Escape has just restored.
    if (!done) {
        const std::string& typed = Input::inputString();
        if (!typed.empty()) Append(typed);
    }
    if (done) DeactivateInputField();
    else UpdateCaretGeometry();
    // Keys belong to the field while it edits: no navigation or submit besides.
    e.Use();
}

void InputField::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    // The field takes the keys even when navigation would not select it.
    if (EventSystem* es = e.eventSystem(); es && es->currentSelectedGameObject() != sceneObject())
        es->SetSelectedGameObject(sceneObject(), &e);
    // Needed even after the selection above: a field whose edit ended with Return can still be the
    // selected object, and a press must start a new edit.
    ActivateInputField();
    if (!m_Focused) return;
    // Activation left the caret at the end, so the press position is applied after it. Both ends
    // are set, which gives a drag its anchor; -1 means no position was found and the caret stays.
    if (const int i = IndexAtScreenPoint(e); i >= 0) set_caretPosition(i);
    UpdateCaretGeometry();
}

void InputField::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    ActivateInputField();
    if (m_Focused && e.clickCount >= 2) {
        // The press has already put the caret under the pointer, so the word is taken from there.
        SelectWordAt(m_CaretFocus);
        UpdateCaretGeometry();
    }
}

void InputField::OnBeginDrag(PointerEventData& e) {
    // Drags that begin with another button or outside an edit are ignored until they end.
    m_DragSelecting = m_Focused && e.button == PointerEventData::InputButton::Left;
}

void InputField::OnDrag(PointerEventData& e) {
    if (!m_DragSelecting || !m_Focused) return;
    // The anchor stays where the press put it; the focus follows the pointer.
    if (const int i = IndexAtScreenPoint(e); i >= 0) set_selectionFocusPosition(i);
    UpdateCaretGeometry();
}

void InputField::OnEndDrag(PointerEventData&) { m_DragSelecting = false; }

void InputField::OnSubmit(BaseEventData&) {
    // Lets a submit resume editing on a field that is still selected after its edit ended.
    if (!m_Focused) ActivateInputField();
}

void InputField::OnSelect(BaseEventData& e) {
    Selectable::OnSelect(e);
    ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& e) {
    // The edit ends, with its onEndEdit, before the base class handles the deselection.
    DeactivateInputField();
    Selectable::OnDeselect(e);
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    // Loaded fields bypass the setters, so the content type's rules are applied here and override
    // a line type, input type or validation that conflicts with them.
    EnforceContentType();
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

// ---- caret placement and drawing

Color InputField::caretColor() const noexcept {
    // A custom colour wins, then the label's own; without a label the stored colour serves as the
    // fallback.
    if (m_CustomCaretColor) return m_CaretColor;
    if (Text* t = m_TextComponent.get()) return t->color();
    return m_CaretColor;
}

// Lays out the label's text and returns its generator, or null without a label, on failure, or
// when there are no characters or lines. Callers can thus index the first line and character
// unchecked. Indices into the result are display indices, and the generator belongs to the label.
const TextGenerator* InputField::Layout() {
    Text* t = m_TextComponent.get();
    if (!t) return nullptr;
    RectTransform* rt = t->rectTransform();
    const Vector2 extents = rt ? rt->rect().size() : Vector2{};
    // The same text and settings the graphic builds with: its next build reuses this.
    TextGenerator& g = t->cachedTextGenerator();
    if (!g.Populate(t->text(), t->GetGenerationSettings(extents))) return nullptr;
    if (g.characterCount() == 0 || g.lineCount() == 0) return nullptr;
    return &g;
}

// Turns a text index into a display index. They differ only for passwords, where a pair shows as
// one asterisk: in "a", pair, "b", text index 3 is display index 2.
int InputField::TextToDisplay(int i) const {
    i = std::clamp(i, 0, length());
    if (m_InputType != InputType::Password) return i;
    int d = 0;
    for (int j = 0; j < i; ++j)
        if (!(j > 0 && IsLow(m_Text16[j]) && IsHigh(m_Text16[j - 1]))) ++d;
    return d;
}

// Inverse of TextToDisplay: for that same password, display index 2 gives text index 3, stepping
// over the whole pair.
int InputField::DisplayToText(int d) const {
    if (m_InputType != InputType::Password) {
        int i = std::clamp(d, 0, length());
        // Never between the halves of a pair.
        if (i > 0 && i < length() && IsLow(m_Text16[i]) && IsHigh(m_Text16[i - 1])) ++i;
        return i;
    }
    int j = 0;
    for (int k = 0; k < d && j < length(); ++k) {
        ++j;
        if (j < length() && IsLow(m_Text16[j]) && IsHigh(m_Text16[j - 1])) ++j;
    }
    return j;
}

namespace {
// The line holding display index d: the last one that starts at or before it.
int LineOf(const TextGenerator& g, int d) {
    int l = 0;
    for (int i = 0; i < g.lineCount(); ++i)
        if (g.lines()[static_cast<std::size_t>(i)].startCharIdx <= d) l = i;
    return l;
}
// Display units the caret can reach: the text, not the terminal character.
int LastIndex(const TextGenerator& g, const Text& t) {
    // The minimum also keeps the index valid when the generator holds fewer characters than the
    // text.
    return std::min(g.characterCount() - 1, static_cast<int>(utf::Utf8ToUtf16(t.text()).size()));
}
}  // namespace

int InputField::GetCharacterIndexFromPosition(Vector2 p) {
    const TextGenerator* g = Layout();
    if (!g) return 0;
    const auto& lines = g->lines();
    const auto& chars = g->characters();
    const int last = LastIndex(*g, *m_TextComponent.get());
    // Above the first line is the first line, below the last the last (of those shown).
    int l = 0;
    for (int i = 0; i < g->lineCount(); ++i) {
        const TextLine& line = lines[static_cast<std::size_t>(i)];
        if (line.startCharIdx > last || (i > 0 && line.startCharIdx >= g->characterCountVisible())) break;
        if (p.y <= line.topY) l = i;
    }
    const int start = lines[static_cast<std::size_t>(l)].startCharIdx;
    // A caret on a broken line stops before the break; a wrapped line's next
    // start belongs to the next line.
    const int end = l + 1 < g->lineCount() ? std::max(start, lines[static_cast<std::size_t>(l + 1)].startCharIdx - 1) : last;
    for (int i = start; i < end; ++i) {
        const TextCharacter& c = chars[static_cast<std::size_t>(i)];
        // The middle of a character decides the side: at x 10 and width 8 the split is 14, so 13
        // puts the caret before it and 15 after it.
        if (p.x < c.cursorPos.x + std::max(0.0f, c.charWidth) / 2) return DisplayToText(i);
    }
    return DisplayToText(end);
}

// Returns -1 when there is no label or the point cannot be mapped into it, which callers take as
// leaving the caret alone.
int InputField::IndexAtScreenPoint(const PointerEventData& e) {
    Text* t = m_TextComponent.get();
    RectTransform* rt = t ? t->rectTransform() : nullptr;
    if (!rt) return -1;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, e.position, e.pressEventCamera(), local)) return -1;
    return GetCharacterIndexFromPosition(local);
}

Rect InputField::CaretRect() {
    Text* t = m_TextComponent.get();
    RectTransform* rt = t ? t->rectTransform() : nullptr;
    const float w = static_cast<float>(m_CaretWidth);
    const TextGenerator* g = Layout();
    if (!g) {
        // Nothing laid out (no text, no font): the caret stands at the left edge.
        const Rect r = rt ? rt->rect() : Rect{};
        const float h = t ? static_cast<float>(t->fontSize()) : r.height;
        // Measured down from the top of the rectangle, since y is its lower edge.
        return {r.x, r.y + r.height - h, w, h};
    }
    const int d = std::clamp(TextToDisplay(m_CaretFocus), 0, g->characterCount() - 1);
    const TextLine& line = g->lines()[static_cast<std::size_t>(LineOf(*g, d))];
    const float x = std::floor(g->characters()[static_cast<std::size_t>(d)].cursorPos.x);
    // The caret spans the line without its leading: top 50, height 20 and leading 2 give a caret
    // from 30 to 48.
    const float top = line.topY - line.leading;
    return {x, line.topY - line.height, w, top - (line.topY - line.height)};
}

// Builds one rectangle per line the selection touches, in the label's local space. Selecting 3 to
// 8 with lines starting at 0 and 6 gives one for 3 to 6 and one for 6 to 8.
std::vector<Rect> InputField::SelectionRects() {
    std::vector<Rect> out;
    const TextGenerator* g = Layout();
    if (!g || m_CaretAnchor == m_CaretFocus) return out;
    const int last = LastIndex(*g, *m_TextComponent.get());
    const int a = std::min(TextToDisplay(m_CaretAnchor), last), b = std::min(TextToDisplay(m_CaretFocus), last);
    const int from = std::min(a, b), to = std::max(a, b);
    const auto& chars = g->characters();
    for (int l = 0; l < g->lineCount(); ++l) {
        const TextLine& line = g->lines()[static_cast<std::size_t>(l)];
        const int start = line.startCharIdx;
        // Runs up to the next line's start, so a selected line break counts as part of its line,
        // unlike in hit testing.
        const int end = l + 1 < g->lineCount() ? g->lines()[static_cast<std::size_t>(l + 1)].startCharIdx : last;
        const int s = std::max(from, start), e = std::min(to, end);
        if (s >= e) continue;
        const float x0 = chars[static_cast<std::size_t>(s)].cursorPos.x;
        float x1 = x0;
        for (int i = s; i < e; ++i) {
            const TextCharacter& c = chars[static_cast<std::size_t>(i)];
            // Takes the furthest right edge, so a character with no width cannot shrink the
            // rectangle.
            x1 = std::max(x1, c.cursorPos.x + std::max(0.0f, c.charWidth));
        }
        const float top = line.topY - line.leading, bottom = line.topY - line.height;
        out.push_back({x0, bottom, x1 - x0, top - bottom});
    }
    return out;
}

void InputField::SelectWordAt(int index) {
    // A masked field is selected whole, which keeps the word breaks of its text from showing.
    if (m_InputType == InputType::Password) {
        SelectAll();
        return;
    }
    // Grows both ways from the index: in "say hi_1!", index 5 gives 4 to 8, which is "hi_1". At
    // index 3, just after "say", the word to the left is taken.
    int a = std::clamp(index, 0, length()), b = a;
    while (a > 0 && IsWordUnit(m_Text16[static_cast<std::size_t>(a - 1)])) --a;
    while (b < length() && IsWordUnit(m_Text16[static_cast<std::size_t>(b)])) ++b;
    if (a == b) return;  // between two non-word characters: nothing to select
    m_CaretAnchor = a;
    m_CaretFocus = b;
}

// Rebuilds the caret or selection mesh from the current state. Blinking relies on this being
// called each frame, which OnUpdateSelected does during an edit.
void InputField::UpdateCaretGeometry() {
    Text* t = m_TextComponent.get();
    if (!m_Focused || !t) {
        // Only the mesh is emptied; the caret object is kept for the next edit.
        if (MeshGraphic* c = m_Caret.get()) c->Clear();
        return;
    }
    MeshGraphic* caret = m_Caret.get();
    if (!caret) {
        // A child of the label, stretched over it: the label's local space is its own.
        auto* go = engine::SceneObject::Create("Caret");
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetParent(t->transform(), false);
        rt->set_anchorMin({0, 0});
        rt->set_anchorMax({1, 1});
        rt->set_sizeDelta({0, 0});
        rt->set_anchoredPosition({0, 0});
        caret = go->AddComponent<MeshGraphic>();
        // The caret lies over the label and must not take the pointer's hits.
        caret->set_raycastTarget(false);
        m_Caret = caret;
    }
    // The pivot is the origin of local space, so it has to match the label's for the layout's
    // coordinates to fall in the right place. It is copied each time in case the label's changes.
    if (RectTransform* own = caret->rectTransform(); own && t->rectTransform()) own->set_pivot(t->rectTransform()->pivot());
    // A moved caret shows at once and blinks from there.
    const float now = engine::Time::unscaledTime();
    if (m_CaretAnchor != m_ShownAnchor || m_CaretFocus != m_ShownFocus) {
        m_ShownAnchor = m_CaretAnchor;
        m_ShownFocus = m_CaretFocus;
        m_BlinkStart = now;
    }
    std::vector<UIVertex> verts;
    std::vector<int> indices;
    auto quad = [&](const Rect& r, Color color) {
        // Each quad's indices start at the vertices already present, so the second one uses 4, 5,
        // 6, 6, 7, 4.
        const int base = static_cast<int>(verts.size());
        UIVertex v;
        v.color = color;
        for (Vector2 corner : {Vector2{r.x, r.y}, Vector2{r.x, r.y + r.height}, Vector2{r.x + r.width, r.y + r.height},
                               Vector2{r.x + r.width, r.y}}) {
            v.position = {corner.x, corner.y, 0};
            verts.push_back(v);
        }
        for (int i : {0, 1, 2, 2, 3, 0}) indices.push_back(base + i);
    };
    // A selection is drawn steadily and in place of the caret, not along with it.
    if (m_CaretAnchor != m_CaretFocus) {
        for (const Rect& r : SelectionRects()) quad(r, m_SelectionColor);
    } else {
        // The rate is in blinks per second: at 2 the period is 0.5 and the caret shows for the
        // first 0.25 of it. A rate of 0 or less keeps it on.
        const float period = m_CaretBlinkRate > 0 ? 1 / m_CaretBlinkRate : 0;
        const bool on = period <= 0 || std::fmod(now - m_BlinkStart, period) < period / 2;
        if (on) quad(CaretRect(), caretColor());
    }
    caret->SetMesh(std::move(verts), std::move(indices));
}

// Text is bound as a property because its UTF-16 twin has to follow it; the other entries are
// plain fields, and OnEnable reconciles those that the content type governs.
void InputField::BindType(engine::ComponentTypeBuilder<InputField>& b) {
    b.Name("InputField")
        .Base<Selectable>()
        .Property("m_Text", &InputField::text, &InputField::SetTextWithoutNotify)
        .Field("m_CharacterLimit", &InputField::m_CharacterLimit)
        .Field("m_ContentType", &InputField::m_ContentType)
        .Field("m_LineType", &InputField::m_LineType)
        .Field("m_InputType", &InputField::m_InputType)
        .Field("m_CharacterValidation", &InputField::m_Validation)
        .Field("m_ReadOnly", &InputField::m_ReadOnly)
        .Field("m_TextComponent", &InputField::m_TextComponent)
        .Field("m_Placeholder", &InputField::m_Placeholder)
        .Field("m_CaretBlinkRate", &InputField::m_CaretBlinkRate)
        .Field("m_CaretWidth", &InputField::m_CaretWidth)
        .Field("m_CustomCaretColor", &InputField::m_CustomCaretColor)
        .Field("m_CaretColor", &InputField::m_CaretColor)
        .Field("m_SelectionColor", &InputField::m_SelectionColor);
}

}  // namespace vanta::ui
