#include "vanta/locale/localizable.h"

#include <memory>

namespace vanta {

Localizable* Localizable::Create(std::string name, std::vector<KeyValue> strings) {
    std::unique_ptr<Localizable> l(new Localizable());
    l->set_name(std::move(name));
    l->strings = std::move(strings);
    return Adopt(std::move(l));
}

}  // namespace vanta
