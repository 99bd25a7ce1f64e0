/*
 * Start adds a validator to the assigned input field, and the validator asks ValidateInput what to
 * insert for each added character. The component holds no typing state, so each UTF-16 unit is
 * judged alone.
 */
#include "vanta/ui/controls/block_emoji.h"

#include "platform/core/utf.h"
#include "platform/engine/services/log.h"

namespace vanta {

void BlockEmoji::Awake() { engine::Log::Info("BlockEmoji.Awake"); }

void BlockEmoji::Start() {
    engine::Log::Info("BlockEmoji.Start");
    ui::InputField* field = m_InputField.get();
    if (!field) return;
    // After any validator already there: the field takes the last one's answer.
    engine::ObjRef<BlockEmoji> self(this);
    field->AddValidateInput([self](const std::string& text, int charIndex, char16_t addedChar) -> char16_t {
        BlockEmoji* me = self.get();
        // The field can outlive this component; once it is gone, characters pass unchanged.
        if (!me) return addedChar;
        std::string added;
        utf::AppendUtf8Lossless(added, addedChar);
        engine::Log::Info("[delegate]:" + text + std::to_string(charIndex) + added);
        return me->ValidateInput(text, charIndex, addedChar);
    });
}

char16_t BlockEmoji::ValidateInput(const std::string&, int, char16_t addedChar) {
    engine::Log::Info("ValidateInput..");
    // U+1F600 arrives as 0xD83D and 0xDE00; both lie in this range, so neither half is left
    // behind.
    if (addedChar >= 0xD800 && addedChar <= 0xDFFF) {
        engine::Log::Info("Emoji detected..");
        return 0;
    }
    engine::Log::Info("Emoji NOT detected..");
    return addedChar;
}

void BlockEmoji::BindType(engine::ComponentTypeBuilder<BlockEmoji>& b) {
    b.Name("BlockEmoji").Base<engine::Behaviour>().Field("inputField", &BlockEmoji::m_InputField);
}

}  // namespace vanta
