#include "vanta/ui/views/button_sound.h"

namespace vanta::game {

// The audio manager's PlaySound("ui_button") goes here once the audio facade is in
// this build; until then a press is silent.
void PlayButtonSound() {}

}  // namespace vanta::game
