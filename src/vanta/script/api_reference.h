// The script API reference, written from a live run of the registration the
// player does (the same binder lists, through the same server), so it always
// matches the code.
#pragma once

#include <map>
#include <string>

namespace vanta::script {

struct ApiReference {
    std::string luaAnnotations;                 // one Lua Language Server file
    std::map<std::string, std::string> markdown;  // file name -> page, "index.md" among them
};

// Registers BinderLists() into a fresh state and writes both forms.
ApiReference WriteApiReference();

}  // namespace vanta::script
