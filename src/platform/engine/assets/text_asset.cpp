/*
 * Builds named byte assets and hands them to Adopt; the string overload copies its characters into
 * bytes and goes through the byte one.
 */
#include "platform/engine/assets/text_asset.h"

#include <memory>

namespace vanta::engine {

TextAsset* TextAsset::Create(std::string name, std::vector<std::uint8_t> bytes) {
    std::unique_ptr<TextAsset> t(new TextAsset(std::move(bytes)));
    t->set_name(std::move(name));
    return Adopt(std::move(t));
}

TextAsset* TextAsset::Create(std::string name, std::string_view text) {
    return Create(std::move(name), std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string TextAsset::text() const {
    std::size_t skip = 0;
    // The size is tested first, so contents shorter than three bytes are not indexed; EF BB BF 41
    // gives "A".
    if (m_Bytes.size() >= 3 && m_Bytes[0] == 0xEF && m_Bytes[1] == 0xBB && m_Bytes[2] == 0xBF) skip = 3;
    return std::string(m_Bytes.begin() + static_cast<std::ptrdiff_t>(skip), m_Bytes.end());
}

}  // namespace vanta::engine
