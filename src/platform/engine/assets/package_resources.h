// Built-in resources read from the application package's "Resources" folder.
//
// A resource path is a file's path below that folder without its last extension:
// "Launch/Launcher.lua" names Resources/Launch/Launcher.lua.bytes, "Lang/en" names
// Resources/Lang/en.txt. Which files become which asset depends on the extension
// (a reader per kind); ".bytes" and the plain text kinds become TextAssets, ".png"
// a Sprite over the whole of a Texture2D (both found under the path, by type).
// What a file was read into is registered with Resources under its path, so it
// is read once.
//
// Paths come from scripts, so they must stay inside the folder: absolute paths,
// ".." segments, backslashes and NUL characters are refused with ArgumentException.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/delegate.h"

namespace vanta::engine {

class Object;

class PackageResources {
public:
    // (file path, resource name) -> the new assets, main one first; throws
    // IOException when the file cannot be read, FormatException when it is damaged.
    using Reader = vanta::Delegate<std::vector<Object*>(const std::string& file, const std::string& name)>;

    // Application::packagePath() + "/Resources"; empty while no package folder is set.
    static std::string folder();

    // Makes Load the loader that Resources consults for unregistered paths.
    static void Install();

    // The asset for a resource path, read from the folder and registered; null when
    // no file of a known kind has that path.
    static Object* Load(std::string_view path);

    // The file a resource path names, or empty. When several files of known kinds
    // share the path, the first by file name wins.
    static std::string FindFile(std::string_view path);

    // Adds or replaces the reader of an extension (".png"; matched without case).
    static void RegisterKind(std::string_view extension, Reader reader);
    static bool IsKnownExtension(std::string_view extension);
    // ".bytes", ".txt", ".json", ...: the kinds read as text assets by default.
    static const std::vector<std::string>& textExtensions();

    // Throws ArgumentException when `path` could leave the Resources folder.
    static void CheckPath(std::string_view path);
};

}  // namespace vanta::engine
