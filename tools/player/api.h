// `vanta api`: writes the script API reference from a live registration run.
//
//   vanta api --lua-annotations FILE   a Lua Language Server annotation file
//   vanta api --markdown DIR           a Markdown reference (DIR/index.md and one page per class)
#pragma once

#include <string>
#include <vector>

namespace vanta::player {

std::string ApiHelpText();

// args[0] is "api". Returns the exit status: 0, 1 when a file cannot be
// written, 2 on a usage error.
int RunApi(const std::vector<std::string>& args);

}  // namespace vanta::player
