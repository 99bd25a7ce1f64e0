/*
 * Reports changed scripts from a folder tree and test-compiles a script on request. inotify
 * watches single folders, not trees, so AddTree registers each folder and records its descriptor
 * in m_Dirs; Poll drains the queued events and uses that map to turn a descriptor and file name
 * back into a path. CheckScript is independent of the watch and keeps no state between calls.
 */
#include "script_watch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/core/exceptions.h"
#include "platform/native/native_library.h"

#include <lua.hpp>

namespace vanta::player {

namespace fs = std::filesystem;

namespace {

// Editors save in place (close after write) or through a new file renamed over
// the old one (moved to); both end with the whole new text in place.
constexpr std::uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO;
// IN_CREATE is here for new subfolders; Poll ignores it for files, which may still be empty at
// that point. IN_ONLYDIR makes the watch fail on anything but a folder.
constexpr std::uint32_t kDirEvents = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;

bool EndsWith(const std::string& s, std::string_view end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool ScriptWatch::IsScript(const std::string& name) { return EndsWith(name, ".lua.bytes"); }

ScriptWatch::ScriptWatch(fs::path root) : m_Root(std::move(root)) {
    m_Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_Fd < 0) throw IOException(std::string("cannot watch files (inotify): ") + std::strerror(errno));
    std::error_code ec;
    if (!fs::is_directory(m_Root, ec)) {
        close(m_Fd);
        throw IOException("cannot watch " + m_Root.string() + ": not a folder");
    }
    try {
        AddTree(m_Root);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the descriptor has to be
        // closed here.
        close(m_Fd);
        throw;
    }
}

ScriptWatch::~ScriptWatch() {
    if (m_Fd >= 0) close(m_Fd);
}

// The watch is added before the folder is listed: a subfolder created in between then shows up in
// the listing, as an event, or both. Meeting it twice is harmless, because inotify returns the
// same descriptor for the same folder and the map entry is just rewritten. Symlinked folders are
// not entered, which also avoids cycles.
void ScriptWatch::AddTree(const fs::path& dir) {
    int wd = inotify_add_watch(m_Fd, dir.c_str(), kFileEvents | kDirEvents);
    if (wd < 0) throw IOException("cannot watch " + dir.string() + ": " + std::strerror(errno));
    m_Dirs[wd] = dir;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
        if (e.is_directory(ec) && !e.is_symlink(ec)) AddTree(e.path());
}

std::vector<std::string> ScriptWatch::Poll() {
    std::set<std::string> changed;
    alignas(inotify_event) char buf[16 * 1024];
    for (;;) {
        ssize_t n = read(m_Fd, buf, sizeof buf);
        if (n <= 0) break;  // EAGAIN: nothing more queued
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            // Records vary in length: len counts the name with its padding, and is 0 for events
            // about the watched folder itself.
            p += sizeof(inotify_event) + ev->len;
            auto dir = m_Dirs.find(ev->wd);
            if (dir == m_Dirs.end() || ev->len == 0) continue;
            const fs::path path = dir->second / ev->name;
            if (ev->mask & IN_ISDIR) {
                // A new folder may already hold files written before its watch existed.
                try {
                    AddTree(path);
                } catch (const IOException&) {
                    continue;  // gone again
                }
                std::error_code ec;
                // With root R, a file R/ui/a.lua.bytes is reported as ui/a.lua.bytes. The set
                // absorbs files that also arrive as events of their own.
                for (const fs::directory_entry& e : fs::recursive_directory_iterator(path, ec))
                    if (e.is_regular_file(ec) && IsScript(e.path().filename().string()))
                        changed.insert(e.path().lexically_relative(m_Root).generic_string());
                continue;
            }
            if ((ev->mask & kFileEvents) && IsScript(ev->name))
                changed.insert(path.lexically_relative(m_Root).generic_string());
        }
    }
    return {changed.begin(), changed.end()};
}

std::string CheckScript(const fs::path& file, const std::string& chunkName) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "cannot read " + file.string();
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        bytes = native::DecodeScript(std::move(bytes));
    } catch (const std::exception& e) {
        return e.what();
    }
    // A state of its own: compiling runs nothing, and the game's state is untouched.
    lua_State* L = luaL_newstate();
    if (!L) return "not enough memory to check the script";
    std::string error;
    const std::string name = "@" + chunkName;
    // The "@" prefix makes Lua treat the chunk name as a file name in its messages, and mode "t"
    // rejects precompiled chunks.
    if (luaL_loadbufferx(L, reinterpret_cast<const char*>(bytes.data()), bytes.size(), name.c_str(), "t") != LUA_OK) {
        const char* msg = lua_tostring(L, -1);
        // Copied into a std::string because lua_close frees the message.
        error = msg ? msg : "the script does not compile";
    }
    lua_close(L);
    return error;
}

}  // namespace vanta::player
