// String extensions: change the case of the first character only.
#pragma once

#include <string>
#include <string_view>

namespace vanta {

class ExtensionMethod {
public:
    // "" stays ""; otherwise the first character upper-cased (lower-cased) and the
    // rest unchanged. Case mapping is Unicode's simple mapping for characters of
    // the basic plane; others are left as they are.
    static std::string ToUpperFirst(std::string_view str);
    static std::string ToLowerFirst(std::string_view str);
};

}  // namespace vanta
