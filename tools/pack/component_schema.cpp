/*
 * Describes component types, with their fields and base types, as plain data that can be used
 * apart from the live registry. FromRegistry builds the list from the registered types, ToJson
 * writes it out, and ReadFile and Parse load it again with strict checks. Types refer to their
 * base by name, so FindField and IsA climb the chain through Find, one lookup per step. Parse
 * makes sure that each named base is listed but does not look for cycles; the climbing loops are
 * bounded for that reason.
 */
#include "component_schema.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "pack.h"
#include "platform/engine/objects/engine_internal.h"
#include "strict_json.h"

namespace vanta::pack {

namespace {

// The kinds that Parse accepts, matched through FieldKindName, which ToJson uses as well. A new
// kind must be added here too, or Parse will refuse a schema that ToJson wrote.
constexpr engine::FieldKind kKinds[] = {
    engine::FieldKind::Bool,    engine::FieldKind::Int,     engine::FieldKind::Float,      engine::FieldKind::String,
    engine::FieldKind::Vector2, engine::FieldKind::Vector3, engine::FieldKind::Vector4,    engine::FieldKind::Quaternion,
    engine::FieldKind::Color,   engine::FieldKind::Rect,    engine::FieldKind::ObjectRef,  engine::FieldKind::StringList,
    engine::FieldKind::ObjectRefList};

void AppendQuoted(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

ComponentSchema ComponentSchema::FromRegistry() {
    engine::internal::State();  // the engine's own types register with it
    ComponentSchema s;
    for (const engine::ComponentType* t : engine::ComponentTypes::All()) {
        const engine::ComponentType* base = t->base();
        // This reference is good until the next emplace_back, which may move the vector's
        // contents, so it must not outlive the loop pass.
        Type& type = s.m_Types.emplace_back();
        type.name = t->name();
        // An empty base marks a type at the top of its chain.
        type.base = base ? base->name() : std::string();
        for (const engine::FieldInfo& f : t->fields()) {
            std::vector<std::string> words = f.words ? f.words() : std::vector<std::string>();
            // Words and types are sorted so that the output does not depend on the order of
            // registration; fields keep the order in which the type lists them.
            std::sort(words.begin(), words.end());
            type.fields.push_back({f.name, f.kind, std::move(words)});
        }
    }
    std::sort(s.m_Types.begin(), s.m_Types.end(), [](const Type& a, const Type& b) { return a.name < b.name; });
    return s;
}

ComponentSchema ComponentSchema::ReadFile(const std::string& path) {
    std::error_code ec;
    // A missing path, a folder and a failed lookup all give false here and so end in the same
    // message.
    if (!std::filesystem::is_regular_file(path, ec))
        throw PackError(path + ": the component schema does not exist (build vanta-component-schema, or pass --schema).");
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw PackError(path + ": the component schema cannot be read.");
    return Parse(text, path);
}

// Checks the shape of each node before reading it and stops at the first error, naming its
// position in the text.
ComponentSchema ComponentSchema::Parse(std::string_view text, const std::string& shown) {
    JNode root = ParseStrictJson(text, shown);
    // Always throws, so the code after a failed check can rely on the check having passed.
    auto fail = [&](const JNode& at, const std::string& why) -> void {
        throw PackError(shown + ": " + at.Position() + ": " + why + ".");
    };
    if (!root.IsObject() || !root["types"].IsArray()) fail(root, "a component schema is an object with a \"types\" list");
    ComponentSchema s;
    std::set<std::string> names;
    for (const JNode& t : root["types"].items()) {
        if (!t.IsObject() || !t["name"].IsString()) fail(t, "a type is an object with a \"name\"");
        Type type;
        type.name = std::string(t["name"].AsString());
        // The set serves twice: it finds duplicates here and answers the base check at the end.
        if (!names.insert(type.name).second) fail(t, "the type \"" + type.name + "\" is listed twice");
        if (const JNode* b = t.Find("base")) {
            if (!b->IsString()) fail(*b, "\"base\" must be a type name");
            type.base = std::string(b->AsString());
        }
        const JNode& fields = t["fields"];
        // A null "fields" is accepted; any other value that is not a list is an error.
        if (!fields.IsNull() && !fields.IsArray()) fail(fields, "\"fields\" must be a list");
        for (const JNode& f : fields.items()) {
            if (!f.IsObject() || !f["name"].IsString() || !f["kind"].IsString())
                fail(f, "a field is an object with \"name\" and \"kind\"");
            const std::string_view kind = f["kind"].AsString();
            auto k = std::find_if(std::begin(kKinds), std::end(kKinds),
                                  [&](engine::FieldKind x) { return kind == engine::FieldKindName(x); });
            if (k == std::end(kKinds)) fail(f["kind"], "unknown field kind \"" + std::string(kind) + "\"");
            Field field{std::string(f["name"].AsString()), *k, {}};
            if (const JNode* w = f.Find("words")) {
                if (!w->IsArray()) fail(*w, "\"words\" must be a list of strings");
                for (const JNode& word : w->items()) {
                    if (!word.IsString()) fail(word, "\"words\" must be a list of strings");
                    field.words.emplace_back(word.AsString());
                }
            }
            type.fields.push_back(std::move(field));
        }
        s.m_Types.push_back(std::move(type));
    }
    // Has to wait until all types are read, because a type may be listed before its base, as the
    // sort by name easily causes.
    for (const Type& t : s.m_Types)
        if (!t.base.empty() && !names.count(t.base))
            throw PackError(shown + ": the base \"" + t.base + "\" of \"" + t.name + "\" is not listed.");
    return s;
}

// Writes one type per line. An empty base or word list is left out, and Parse reads the missing
// key back as empty.
std::string ComponentSchema::ToJson() const {
    std::string out = "{\"types\": [\n";
    for (std::size_t i = 0; i < m_Types.size(); ++i) {
        const Type& t = m_Types[i];
        out += "  {\"name\": ";
        AppendQuoted(out, t.name);
        if (!t.base.empty()) {
            out += ", \"base\": ";
            AppendQuoted(out, t.base);
        }
        out += ", \"fields\": [";
        for (std::size_t f = 0; f < t.fields.size(); ++f) {
            if (f) out += ", ";
            out += "{\"name\": ";
            AppendQuoted(out, t.fields[f].name);
            out += ", \"kind\": ";
            AppendQuoted(out, engine::FieldKindName(t.fields[f].kind));
            if (!t.fields[f].words.empty()) {
                out += ", \"words\": [";
                for (std::size_t w = 0; w < t.fields[f].words.size(); ++w) {
                    if (w) out += ", ";
                    AppendQuoted(out, t.fields[f].words[w]);
                }
                out += ']';
            }
            out += '}';
        }
        // JSON allows no comma after the last entry, so that one ends differently.
        out += i + 1 < m_Types.size() ? "]},\n" : "]}\n";
    }
    out += "]}\n";
    return out;
}

// Compares names exactly, one type after another. The pointer leads into m_Types and is good only
// while that list stays unchanged.
const ComponentSchema::Type* ComponentSchema::Find(std::string_view name) const {
    for (const Type& t : m_Types)
        if (t.name == name) return &t;
    return nullptr;
}

// Looks at the type's own fields before those of its base, so a field of the same name nearer to
// the type wins. Gives null when the chain ends without a match.
const ComponentSchema::Field* ComponentSchema::FindField(const Type& type, std::string_view field) const {
    const Type* t = &type;
    // No chain without a cycle has more steps than there are types, so the guard cuts off nothing
    // valid. If A and B name each other as base, the loop visits A, B, A and stops.
    for (std::size_t guard = 0; t && guard <= m_Types.size(); ++guard) {
        for (const Field& f : t->fields)
            if (f.name == field) return &f;
        t = t->base.empty() ? nullptr : Find(t->base);
    }
    return nullptr;
}

// A type counts as its own base, so IsA with the type's own name is true. A name that is not on
// the chain gives false, also when no such type exists.
bool ComponentSchema::IsA(const Type& type, std::string_view base) const {
    const Type* t = &type;
    for (std::size_t guard = 0; t && guard <= m_Types.size(); ++guard) {
        if (t->name == base) return true;
        t = t->base.empty() ? nullptr : Find(t->base);
    }
    return false;
}

}  // namespace vanta::pack
