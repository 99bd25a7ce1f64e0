// Component types of the framework's controls, registered so templates can name them.
#pragma once

namespace vanta {

// BlockEmoji (and the engine's controls).
void RegisterControlTypes();

}  // namespace vanta
