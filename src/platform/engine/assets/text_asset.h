// Text assets: a named block of bytes, read as UTF-8 text when asked. Script files
// (".lua.bytes"), language files and any other text shipped as a resource.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets/asset.h"

namespace vanta::engine {

class TextAsset final : public Asset {
public:
    static TextAsset* Create(std::string name, std::vector<std::uint8_t> bytes);
    static TextAsset* Create(std::string name, std::string_view text);

    // The raw contents, exactly as stored.
    const std::vector<std::uint8_t>& bytes() const noexcept { return m_Bytes; }
    std::size_t dataSize() const noexcept { return m_Bytes.size(); }
    // The contents as UTF-8 text; a leading byte order mark is dropped.
    std::string text() const;

private:
    explicit TextAsset(std::vector<std::uint8_t> bytes) : m_Bytes(std::move(bytes)) {}

    std::vector<std::uint8_t> m_Bytes;
};

}  // namespace vanta::engine
