// `vanta new DIR`: a minimal game folder that `vanta run DIR` runs at once.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vanta::player {

struct TemplateFile {
    const char* path;  // relative to the game folder
    const char* text;
};

// The files of a new game: the preload, the launcher and Main.
const std::vector<TemplateFile>& GameTemplate();

// Writes the template into `dir` (created when missing). Refuses, writing
// nothing, when any of its files exists already; returns the error text then,
// empty on success.
std::string WriteGameTemplate(const std::filesystem::path& dir);

}  // namespace vanta::player
