/*
 * Registers the binder lists in a temporary Lua server, then has two writers turn that live state
 * into annotations and Markdown pages.
 */
#include "vanta/script/api_reference.h"

#include <cctype>
#include <vector>

#include "platform/lua/lua_reference.h"
#include "platform/lua/lua_server.h"
#include "vanta/script/script_binders.h"

namespace vanta::script {

ApiReference WriteApiReference() {
    lua::LuaServer server;
    server.RegisterAll(BinderLists());
    // The index lists the classes under the binder list that registered them.
    std::vector<lua::ReferenceGroup> groups;
    for (const lua::BinderRecord& r : server.records()) {
        std::string title = r.list.empty() ? std::string("Other") : r.list;
        // The title has a first character here, because an empty list name became "Other"; "engine
        // core" turns into "Engine core".
        title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
        // Only neighbouring records share a group.
        if (groups.empty() || groups.back().title != title) groups.push_back({title, {}});
        groups.back().names.insert(groups.back().names.end(), r.names.begin(), r.names.end());
    }
    ApiReference out;
    out.luaAnnotations = lua::LuaAnnotations(server.L());
    out.markdown = lua::MarkdownReference(server.L(), groups);
    return out;
}

}  // namespace vanta::script
