// BlockEmoji: keeps characters outside the basic multilingual plane (most emoji)
// out of an input field by rejecting every UTF-16 surrogate unit as it is typed.
// Each decision goes to the log.
#pragma once

#include <string>

#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"
#include "platform/ui/controls/input_field.h"

namespace vanta {

class BlockEmoji : public engine::Behaviour {
public:
    BlockEmoji() = default;

    ui::InputField* inputField() const noexcept { return m_InputField.get(); }
    void set_inputField(ui::InputField* f) noexcept { m_InputField = f; }

    // The character to insert, or 0 to drop it: every surrogate unit is dropped.
    char16_t ValidateInput(const std::string& text, int charIndex, char16_t addedChar);

    static void BindType(engine::ComponentTypeBuilder<BlockEmoji>& b);

protected:
    void Awake() override;
    void Start() override;

private:
    engine::ObjRef<ui::InputField> m_InputField;
};

}  // namespace vanta
