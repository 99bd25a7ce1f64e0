// Fonts: the TrueType/OpenType file bytes under a font name. Glyph metrics come
// from the text generator, which reads these bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/assets/asset.h"

namespace vanta::engine {

class Font : public Asset {
public:
    // Throws ArgumentException for empty data.
    static Font* Create(std::string name, std::vector<std::uint8_t> data, std::vector<std::string> fontNames = {});

    const std::vector<std::uint8_t>& data() const noexcept { return m_Data; }
    // Family names to look for when the data is not usable (the font's own name first).
    const std::vector<std::string>& fontNames() const noexcept { return m_FontNames; }
    void set_fontNames(std::vector<std::string> names) { m_FontNames = std::move(names); }

protected:
    Font() = default;

private:
    std::vector<std::uint8_t> m_Data;
    std::vector<std::string> m_FontNames;
};

}  // namespace vanta::engine
