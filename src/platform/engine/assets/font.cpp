/*
 * Builds a font from its name and file bytes, then passes it to Adopt.
 */
#include "platform/engine/assets/font.h"

namespace vanta::engine {

Font* Font::Create(std::string name, std::vector<std::uint8_t> data, std::vector<std::string> fontNames) {
    if (data.empty()) throw ArgumentException("A font needs its file data.", "data");
    std::unique_ptr<Font> f(new Font());
    f->m_Data = std::move(data);
    // Reads name for the fallback list, so it must precede the move below.
    f->m_FontNames = fontNames.empty() ? std::vector<std::string>{name} : std::move(fontNames);
    f->set_name(std::move(name));
    return Adopt(std::move(f));
}

}  // namespace vanta::engine
