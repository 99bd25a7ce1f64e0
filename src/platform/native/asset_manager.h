// The application package's files. On a device they sit inside the package and
// only the platform's asset manager reads them; here the package is a folder,
// and this class is that asset manager: it reads files by their path relative
// to the package root and never outside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vanta::native {

class AssetManager {
public:
    AssetManager() = default;
    explicit AssetManager(std::string packageRoot);

    const std::string& root() const noexcept { return m_Root; }
    bool valid() const noexcept { return !m_Root.empty(); }

    // True for a relative path that stays inside its root: no leading '/', no
    // ".." part, no backslash or NUL, not empty.
    static bool IsContainedPath(std::string_view relative) noexcept;
    // The part of an absolute path below the root ("" for the root itself), or
    // nullopt when the path is not under the root.
    std::optional<std::string> RelativePart(std::string_view path) const;

    // The bytes of a package file, nullopt when it is missing or unreadable.
    // Throws ArgumentException for a path that would leave the package.
    std::optional<std::vector<std::uint8_t>> Read(std::string_view relative) const;
    bool Exists(std::string_view relative) const;

private:
    std::string m_Root;  // without a trailing '/'
};

}  // namespace vanta::native
