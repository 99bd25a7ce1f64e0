#include "platform/ui/controls/input_field.h"

#include <algorithm>

#include "platform/core/utf.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/input.h"
#include "platform/ui/events/event_system.h"

namespace vanta::ui {

using engine::Input;
using engine::KeyCode;

namespace {
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
}  // namespace

// ---- text and settings

void InputField::SetText(const std::string& t, bool notify) {
    std::u16string u = utf::Utf8ToUtf16(t);
    if (m_CharacterLimit > 0 && static_cast<int>(u.size()) > m_CharacterLimit) {
        u.resize(static_cast<std::size_t>(m_CharacterLimit));
        // Do not leave half of a pair at the cut.
        if (!u.empty() && u.back() >= 0xD800 && u.back() <= 0xDBFF) u.pop_back();
    }
    std::string utf8 = utf::Utf16ToUtf8(u);
    if (utf8 == m_Text) return;
    m_Text16 = std::move(u);
    m_Text = std::move(utf8);
    m_CaretAnchor = std::min(m_CaretAnchor, length());
    m_CaretFocus = std::min(m_CaretFocus, length());
    if (m_Focused) m_CaretAnchor = m_CaretFocus = length();
    UpdateLabel();
    if (notify) onValueChanged.Invoke(m_Text);
}

void InputField::Changed() {
    m_Text = utf::Utf16ToUtf8(m_Text16);
    UpdateLabel();
    onValueChanged.Invoke(m_Text);
}

void InputField::set_characterLimit(int n) {
    m_CharacterLimit = n < 0 ? 0 : n;
    SetText(m_Text, true);
}

void InputField::set_contentType(ContentType t) {
    m_ContentType = t;
    EnforceContentType();
}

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
        if (c >= 0xDC00 && c <= 0xDFFF && i > 0 && m_Text16[i - 1] >= 0xD800 && m_Text16[i - 1] <= 0xDBFF) continue;
        stars.push_back(m_Asterisk);
    }
    return utf::Utf16ToUtf8(stars);
}

void InputField::UpdateLabel() {
    if (Text* t = m_TextComponent.get()) t->set_text(displayText());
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
    const int a = std::min(m_CaretAnchor, m_CaretFocus), b = std::max(m_CaretAnchor, m_CaretFocus);
    return utf::Utf16ToUtf8(std::u16string_view(m_Text16).substr(a, b - a));
}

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
            if ((c == u'.' || c == u',') && text.find_first_of(u".,") == std::u16string::npos) return c;
            return 0;
        case CharacterValidation::Alphanumeric: return IsDigit(c) || IsAsciiLetter(c) ? c : 0;
        case CharacterValidation::Name: {
            // Words start upper case, the rest is lower case; one space or apostrophe between words.
            const char16_t prev = pos > 0 ? text[pos - 1] : u' ';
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
                return pos > 0 && prev != u'.' && next != u'.' ? c : 0;
            }
            return 0;
        }
    }
    return 0;
}

void InputField::Insert(char16_t c) {
    DeleteSelection();
    m_Text16.insert(m_Text16.begin() + m_CaretFocus, c);
    m_CaretAnchor = ++m_CaretFocus;
}

void InputField::Append(char16_t c) {
    if (m_ReadOnly) return;
    if ((c == u'\n' || c == u'\r') && m_LineType != LineType::MultiLineNewline) return;
    if (c < 0x20 && c != u'\n' && c != u'\t') return;  // other control characters are not text
    const bool hasSelection = m_CaretAnchor != m_CaretFocus;
    if (m_CharacterLimit > 0 && length() >= m_CharacterLimit && !hasSelection) return;
    const int at = std::min(m_CaretAnchor, m_CaretFocus);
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
    for (char16_t u : utf::Utf8ToUtf16(utf8)) Append(u);
}

// ---- focus and keys

void InputField::ActivateInputField() {
    if (m_Focused || !isActiveAndEnabled() || !IsInteractable()) return;
    m_Focused = true;
    m_OriginalText = m_Text;
    MoveTextEnd();
}

void InputField::DeactivateInputField() {
    if (!m_Focused) return;
    m_Focused = false;
    m_CaretAnchor = m_CaretFocus;
    onEndEdit.Invoke(m_Text);
}

bool InputField::ProcessKeys() {
    if (Input::GetKeyDown(KeyCode::Escape)) {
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
            int to = m_CaretFocus + 1;
            if (to < length() && m_Text16[to - 1] >= 0xD800 && m_Text16[to - 1] <= 0xDBFF && m_Text16[to] >= 0xDC00 &&
                m_Text16[to] <= 0xDFFF)
                ++to;
            m_Text16.erase(m_CaretFocus, to - m_CaretFocus);
            Changed();
        }
    }
    if (Input::GetKeyDown(KeyCode::LeftArrow))
        set_caretPosition(m_CaretAnchor != m_CaretFocus ? std::min(m_CaretAnchor, m_CaretFocus) : m_CaretFocus - 1);
    if (Input::GetKeyDown(KeyCode::RightArrow))
        set_caretPosition(m_CaretAnchor != m_CaretFocus ? std::max(m_CaretAnchor, m_CaretFocus) : m_CaretFocus + 1);
    return false;
}

void InputField::OnUpdateSelected(BaseEventData& e) {
    if (!m_Focused) return;
    const bool done = ProcessKeys();
    if (!done) {
        const std::string& typed = Input::inputString();
        if (!typed.empty()) Append(typed);
    }
    if (done) DeactivateInputField();
    // Keys belong to the field while it edits: no navigation or submit besides.
    e.Use();
}

void InputField::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    ActivateInputField();
}

void InputField::OnSubmit(BaseEventData&) {
    if (!m_Focused) ActivateInputField();
}

void InputField::OnSelect(BaseEventData& e) {
    Selectable::OnSelect(e);
    ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& e) {
    DeactivateInputField();
    Selectable::OnDeselect(e);
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    EnforceContentType();
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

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
        .Field("m_Placeholder", &InputField::m_Placeholder);
}

}  // namespace vanta::ui
