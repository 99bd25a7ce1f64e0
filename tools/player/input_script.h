// The player's input script: a text file of input events replayed at given frames.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/services/input.h"

namespace vanta::player {

struct ScriptedInput {
    int frame = 0;
    engine::InputEvent event;
    bool press = false;  // key press: down at frame, up at frame + 1
};

// Parses the whole text; throws FormatException "line N: ..." at the first bad line.
std::vector<ScriptedInput> ParseInputScript(std::string_view text);

// Key names as the scripts' KeyCode table spells them ("Escape", "A", "Alpha1"), or a number.
bool ParseKeyCode(std::string_view name, engine::KeyCode& out);

void QueueInputScript(const std::vector<ScriptedInput>& events);

extern const char* const kInputScriptHelp;

}  // namespace vanta::player
