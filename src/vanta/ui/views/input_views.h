// Component types of the input relays and buttons, registered so templates can name them.
#pragma once

namespace vanta::game {

// EventTriggerListener, UIButton, UIToggleButton (and the engine's controls).
void RegisterInputViewTypes();

}  // namespace vanta::game
