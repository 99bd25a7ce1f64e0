// The headless player: runs a game folder (DIR/package is the application
// package) with Main on the first scene.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vanta::player {

struct Options {
    std::filesystem::path gameDir;
    std::optional<int> frames;  // none: until the game quits
    float fps = 60;
    int screenWidth = 1080;
    int screenHeight = 1920;
    std::optional<std::filesystem::path> persistent;  // none: a fresh folder under DIR
    std::optional<std::filesystem::path> input;
    bool showProgress = false;  // registration progress on stderr
    bool quiet = false;         // no log lines on stdout (errors still go to stderr)
    int luaMemoryMB = 1024;     // the Lua state's memory limit
};

// Usage text of `vanta --help`.
std::string HelpText();

// Parses argv; nullopt with `error` set on a usage error, `help` set for --help.
std::optional<Options> ParseArgs(const std::vector<std::string>& args, std::string& error, bool& help);

// Everything the game needs before the first frame: folders, screen, log
// output, the script surface and the first scene with Main.
void Prepare(const Options& o, const std::filesystem::path& persistent);

// The whole run; returns the exit status (0, or 1 when an error, assertion or
// exception was logged or a script error escaped).
int Run(const Options& o);

}  // namespace vanta::player
