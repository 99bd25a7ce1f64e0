// The sound a UIButton makes when pressed.
#pragma once

namespace vanta::game {

// Plays the UI sound "ui_button".
void PlayButtonSound();

}  // namespace vanta::game
