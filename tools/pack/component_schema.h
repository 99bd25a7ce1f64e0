// The component types that templates and scenes may use: type names, declared
// bases and authored fields with their kinds, as the component type registry of
// a full build knows them. vanta-component-schema writes the file at build time
// from every library that registers components; vanta-pack reads it, so it can
// check templates against framework types without linking the framework.
//
// File: {"types": [{"name": "Image", "base": "Graphic",
//                   "fields": [{"name": "sprite", "kind": "object"}, ...]}, ...]}
// (kinds as FieldKindName writes them; "base" is absent for a root type).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/objects/component_type.h"

namespace vanta::pack {

class ComponentSchema {
public:
    struct Field {
        std::string name;
        engine::FieldKind kind = engine::FieldKind::Int;
        // The only strings the field takes (empty: any).
        std::vector<std::string> words;
    };
    struct Type {
        std::string name;
        std::string base;  // empty for a root type
        std::vector<Field> fields;
    };

    // What this process's registry holds now.
    static ComponentSchema FromRegistry();
    // Throws PackError naming the file (and line and column) when it is unreadable.
    static ComponentSchema ReadFile(const std::string& path);
    static ComponentSchema Parse(std::string_view text, const std::string& shown);
    std::string ToJson() const;

    const Type* Find(std::string_view name) const;
    // The type's own field, else its bases'.
    const Field* FindField(const Type& type, std::string_view field) const;
    // The type is `base` or derives from it.
    bool IsA(const Type& type, std::string_view base) const;
    const std::vector<Type>& types() const noexcept { return m_Types; }

private:
    std::vector<Type> m_Types;
};

}  // namespace vanta::pack
