/*
 * Maps paths to files below one root folder and reads them whole. RelativePart strips the root
 * from an absolute path, and the result can then go to Read, which like Exists puts it through
 * IsContainedPath before joining it to the root and touching the disk. An empty root stands for no
 * package: RelativePart and Read then give nullopt and Exists gives false.
 */
#include "platform/native/asset_manager.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/exceptions.h"

namespace vanta::native {

AssetManager::AssetManager(std::string packageRoot) : m_Root(std::move(packageRoot)) {
    while (m_Root.size() > 1 && m_Root.back() == '/') m_Root.pop_back();
}

bool AssetManager::IsContainedPath(std::string_view rel) noexcept {
    if (rel.empty() || rel.front() == '/') return false;
    if (rel.find('\\') != std::string_view::npos || rel.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = rel.find('/', start);
        std::string_view part = rel.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // Only a whole part equal to ".." is refused: "a/../b" fails, while "a..b" and "a//b"
        // pass.
        if (part == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

std::optional<std::string> AssetManager::RelativePart(std::string_view path) const {
    if (m_Root.empty()) return std::nullopt;
    if (path == m_Root) return std::string();
    // The '/' test keeps sibling folders out: with root "/data/pkg", the path "/data/pkg2/a" has
    // '2' at that index and is not under the root.
    if (path.size() > m_Root.size() && path.substr(0, m_Root.size()) == m_Root && path[m_Root.size()] == '/') {
        std::string_view rest = path.substr(m_Root.size() + 1);
        while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
        return std::string(rest);
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> AssetManager::Read(std::string_view relative) const {
    // Tested before the empty root, so a bad path throws even when there is no package.
    if (!IsContainedPath(relative))
        throw ArgumentException("'" + std::string(relative) + "' is not a path inside the application package", "path");
    if (m_Root.empty()) return std::nullopt;
    std::filesystem::path p = std::filesystem::path(m_Root) / std::string(relative);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool AssetManager::Exists(std::string_view relative) const {
    if (!IsContainedPath(relative) || m_Root.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(m_Root) / std::string(relative), ec);
}

}  // namespace vanta::native
