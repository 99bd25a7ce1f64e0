/*
 * Holds the scripts of a starter game as string literals and writes them to disk.
 * WriteGameTemplate walks the same list twice, first to look for existing files and then to write,
 * so the refusal comes before any change to the folder.
 */
#include "game_template.h"

#include <fstream>

namespace vanta::player {

namespace fs = std::filesystem;

const std::vector<TemplateFile>& GameTemplate() {
    // Built on the first call and kept for the life of the process, so callers may hold the
    // reference.
    static const std::vector<TemplateFile> files = {
        {"package/Resources/Game/Launch/Preload.lua.bytes",
         R"lua(-- Launch.Preload: runs first, before the framework's classes exist. Only the
-- launch globals are here yet (__FINAL, __VERCODE, App.version, App.persistentDataPath,
-- ...; see docs/scripting.md). Keep it small: settings the launcher needs.
print("[preload] App.version " .. App.version)
)lua"},
        {"package/Resources/Game/Launch/Launcher.lua.bytes",
         R"lua(-- Launch.Launcher: runs once every framework class is registered, once per
-- process. The game itself lives in Main: VantaHelper.Reload() (and `vanta run DIR
-- --watch` when a script changes) forgets every module and runs Main again, while
-- this file does not run again.
print(string.format("[launcher] screen %dx%d", Screen.width, Screen.height))
require("Main")
)lua"},
        {"package/Resources/Game/Main.lua.bytes",
         R"lua(-- Main: the game. Run it with `vanta run DIR --watch` and edit this file: the
-- change shows within a frame or two. A reload empties the scheduler and forgets
-- every module, so timers and handlers are set up here each time; globals listed
-- in __vanta_reload_global are cleared too.
local Scheduler = Vanta.Scheduler

print("[main] hello from Main")

local seconds = 0
Scheduler.Interval(function()
    seconds = seconds + 1
    print(string.format("[main] %d s", seconds))
end, 1)

-- The back key (Escape; `--input FILE` can press it) quits.
VantaHelper.onBackButtonPressed = function() Application.Quit() end
)lua"},
    };
    return files;
}

std::string WriteGameTemplate(const fs::path& dir) {
    std::error_code ec;
    // A folder that holds just Main.lua.bytes is refused before the preload is written. An error
    // from exists counts as absent here and is left for the write below to report.
    for (const TemplateFile& f : GameTemplate())
        if (fs::exists(dir / f.path, ec)) return (dir / f.path).string() + " exists already; nothing was written";
    for (const TemplateFile& f : GameTemplate()) {
        const fs::path p = dir / f.path;
        // Folders that exist already are no error, which lets the entries share parents.
        fs::create_directories(p.parent_path(), ec);
        if (ec) return "cannot create " + p.parent_path().string() + ": " + ec.message();
        std::ofstream out(p, std::ios::binary);
        out << f.text;
        // Closing flushes the buffer, so the test after it also catches a write that fails late,
        // such as on a full disk.
        out.close();
        if (!out) return "cannot write " + p.string();
    }
    return {};
}

}  // namespace vanta::player
