// --watch: notices changed scripts under the game's built-in resources
// (inotify, every folder of the tree) and hands them to the run loop, which
// reloads at the next frame boundary.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vanta::player {

class ScriptWatch {
public:
    // Watches every folder under `root` (and folders created later). Throws
    // IOException when inotify is not available or `root` cannot be watched.
    explicit ScriptWatch(std::filesystem::path root);
    ~ScriptWatch();
    ScriptWatch(const ScriptWatch&) = delete;
    ScriptWatch& operator=(const ScriptWatch&) = delete;

    // Script resources (*.lua.bytes) written or moved in since the last call,
    // relative to the root with '/' separators, sorted, each once. Never blocks.
    std::vector<std::string> Poll();

    const std::filesystem::path& root() const noexcept { return m_Root; }

    // Whether a file name is one the loader reads as a script.
    static bool IsScript(const std::string& name);

private:
    void AddTree(const std::filesystem::path& dir);

    std::filesystem::path m_Root;
    int m_Fd = -1;
    std::map<int, std::filesystem::path> m_Dirs;  // watch descriptor -> folder
};

// Compiles a changed script without running it (after the native library's
// decryption, as the loader does); the Lua error text when it does not compile,
// empty when it does.
std::string CheckScript(const std::filesystem::path& file, const std::string& chunkName);

}  // namespace vanta::player
