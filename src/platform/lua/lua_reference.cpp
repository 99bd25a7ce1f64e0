#include "platform/lua/lua_reference.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

#include "platform/lua/lua_class.h"

namespace vanta::lua {

namespace detail {

std::string EnumScriptName(lua_State* L, std::type_index type) {
    StateData* sd = GetStateData(L);
    auto it = sd->enumsByType.find(type);
    return it == sd->enumsByType.end() ? "integer" : it->second->name;
}

std::string ClassScriptName(const ClassInfo* cls) { return cls ? cls->name : "any"; }

std::string Nilable(std::string type) {
    const bool plain = std::all_of(type.begin(), type.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '[' || c == ']';
    });
    if (type == "any" || type == "nil") return type;
    return plain ? type + "?" : type + "|nil";
}

std::string FunType(lua_State* L, std::span<const ScriptTypeFn> args, ScriptTypeFn result) {
    std::string s = "fun(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) s += ", ";
        s += "arg" + std::to_string(i + 1) + ": " + args[i](L);
    }
    s += ")";
    if (result) s += ": " + result(L);
    return s;
}

}  // namespace detail

namespace {

bool IsKeyword(std::string_view n) {
    static const std::set<std::string_view> kWords = {"and",   "break", "do",  "else", "elseif", "end",    "false", "for",
                                                      "function", "goto", "if", "in",  "local",  "nil",    "not",   "or",
                                                      "repeat", "return", "then", "true", "until", "while"};
    return kWords.count(n) != 0;
}

bool IsName(std::string_view n) {
    if (n.empty() || std::isdigit(static_cast<unsigned char>(n[0]))) return false;
    for (char c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return !IsKeyword(n);
}

std::string Quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// "Cls.name" or Cls["name"] as a Lua expression.
std::string FieldPath(const std::string& owner, std::string_view name) {
    return IsName(name) ? owner + "." + std::string(name) : owner + "[" + Quoted(name) + "]";
}

std::string LastPart(std::string_view qualified) {
    std::size_t dot = qualified.rfind('.');
    return std::string(dot == std::string_view::npos ? qualified : qualified.substr(dot + 1));
}

struct Param {
    std::string name;
    std::string type;
    bool optional = false;
    bool rest = false;
};

struct Sig {
    std::vector<Param> params;
    std::vector<std::string> results;
};

// A name from .Args: "name" or "name: type".
void ApplyName(Param& p, std::string_view given) {
    std::string_view n = given;
    if (std::size_t colon = n.find(':'); colon != std::string_view::npos) {
        std::string_view t = n.substr(colon + 1);
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        if (!t.empty()) p.type = std::string(t);
        n = n.substr(0, colon);
    }
    while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
    if (n == "...") {
        p.rest = true;
        p.optional = true;
    }
    p.name = std::string(n);
}

std::string SafeName(const Param& p) {
    if (p.rest) return "...";
    return IsKeyword(p.name) ? p.name + "_" : p.name;
}

Sig SigOf(lua_State* L, const Overload& o, bool dropSelf) {
    Sig s;
    const std::size_t first = dropSelf && !o.params.empty() ? 1 : 0;
    for (std::size_t i = first; i < o.params.size(); ++i) {
        const ParamInfo& info = o.params[i];
        Param p;
        p.type = info.type ? info.type(L) : "any";
        if (info.nilable) p.type = detail::Nilable(p.type);
        p.optional = info.optional;
        p.rest = info.rest;
        const std::size_t at = i - first;
        p.name = p.rest ? "..." : "arg" + std::to_string(at + 1);
        if (at < o.names.size()) ApplyName(p, o.names[at]);
        s.params.push_back(std::move(p));
    }
    for (ScriptTypeFn r : o.results) s.results.push_back(r(L));
    return s;
}

std::vector<Sig> SigsOf(lua_State* L, const Method& m) {
    std::vector<Sig> out;
    if (m.raw) {
        Sig s;
        for (const char* given : m.rawParams) {
            Param p;
            p.type = "any";
            ApplyName(p, given);
            s.params.push_back(std::move(p));
        }
        // Undescribed: any arguments. Results given without parameters: none.
        if (m.rawParams.empty() && m.rawResults.empty()) s.params.push_back({"...", "any", true, true});
        s.results.assign(m.rawResults.begin(), m.rawResults.end());
        out.push_back(std::move(s));
        return out;
    }
    for (const auto& o : m.overloads) out.push_back(SigOf(L, *o, m.instance));
    return out;
}

// Lua needs keyword-free names; the Markdown pages show them as given.
std::string ParamList(const Sig& s, bool lua = true) {
    std::string out;
    for (const Param& p : s.params) {
        if (!out.empty()) out += ", ";
        out += (lua ? SafeName(p) : p.rest ? std::string("...") : p.name) + (p.optional && !p.rest ? "?" : "") + ": " + p.type;
    }
    return out;
}

std::string ResultList(const Sig& s) {
    std::string out;
    for (const std::string& r : s.results) out += (out.empty() ? "" : ", ") + r;
    return out;
}

std::string FunOf(const Sig& s) {
    std::string f = "fun(" + ParamList(s) + ")";
    if (!s.results.empty()) f += ": " + ResultList(s);
    return f;
}

std::string NameList(const Sig& s) {
    std::string out;
    for (const Param& p : s.params) out += (out.empty() ? "" : ", ") + SafeName(p);
    return out;
}

std::size_t MainOverload(const std::vector<Sig>& sigs) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < sigs.size(); ++i)
        if (sigs[i].params.size() > sigs[best].params.size()) best = i;
    return best;
}

std::string PropertyType(lua_State* L, const Property& p) {
    if (p.event) {
        std::string s = "fun(";
        for (std::size_t i = 0; i < p.eventArgs.size(); ++i) {
            if (i) s += ", ";
            std::string n = i < p.eventArgNames.size() ? p.eventArgNames[i] : "arg" + std::to_string(i + 1);
            Param tmp;
            tmp.type = p.eventArgs[i](L);
            ApplyName(tmp, n);
            s += SafeName(tmp) + ": " + tmp.type;
        }
        return s + ")";
    }
    if (p.get && !p.get->overloads.empty() && !p.get->overloads.front()->results.empty())
        return p.get->overloads.front()->results.front()(L);
    if (p.set && !p.set->overloads.empty() && !p.set->overloads.front()->params.empty()) {
        const ParamInfo& v = p.set->overloads.front()->params.back();
        std::string t = v.type ? v.type(L) : "any";
        return v.nilable ? detail::Nilable(t) : t;
    }
    return "any";
}

// Member name of a qualified one ("Cls.name" -> "name").
std::string MemberName(const ClassInfo& c, const std::string& qualified) {
    return qualified.size() > c.name.size() ? qualified.substr(c.name.size() + 1) : qualified;
}

bool HasInstances(const ClassInfo& c) {
    if (c.ctor || c.indexer) return true;
    for (const auto& m : c.methods)
        if (m->instance && !m->meta) return true;
    for (const auto& p : c.properties)
        if (!p->isStatic) return true;
    return false;
}

const char* KindText(const ClassInfo& c) {
    switch (c.kind) {
        case ClassKind::Engine: return "engine object (one userdata per object; reads as destroyed once the engine destroys it)";
        case ClassKind::Value: return "value type (crosses as a copy)";
        case ClassKind::Shared: break;
    }
    return HasInstances(c) ? "class (its objects live while a script or the framework holds them)" : "static members only";
}

// LuaLS operator names of the metamethods it knows.
const char* OperatorOf(std::string_view meta, bool& unary) {
    struct Op {
        const char* meta;
        const char* op;
        bool unary;
    };
    static const Op kOps[] = {{"__add", "add", false},   {"__sub", "sub", false},     {"__mul", "mul", false},   {"__div", "div", false},
                              {"__mod", "mod", false},   {"__pow", "pow", false},     {"__idiv", "idiv", false}, {"__band", "band", false},
                              {"__bor", "bor", false},   {"__bxor", "bxor", false},   {"__shl", "shl", false},   {"__shr", "shr", false},
                              {"__concat", "concat", false}, {"__call", "call", false}, {"__unm", "unm", true},   {"__bnot", "bnot", true},
                              {"__len", "len", true}};
    for (const Op& o : kOps)
        if (meta == o.meta) {
            unary = o.unary;
            return o.op;
        }
    return nullptr;
}

// The event an add_/remove_ method belongs to, else null.
const Property* EventOf(const ClassInfo& c, const std::string& member) {
    std::string_view m = member;
    std::string_view event;
    if (m.rfind("add_", 0) == 0)
        event = m.substr(4);
    else if (m.rfind("remove_", 0) == 0)
        event = m.substr(7);
    else
        return nullptr;
    for (const auto& p : c.properties)
        if (p->event && MemberName(c, p->name) == event) return p.get();
    return nullptr;
}

bool IsEventAccessor(const ClassInfo& c, const std::string& member) { return EventOf(c, member) != nullptr; }

struct Entry {
    const ClassInfo* cls = nullptr;
    const EnumInfo* en = nullptr;
    const std::string& name() const { return cls ? cls->name : en->name; }
};

std::vector<Entry> SortedEntries(lua_State* L) {
    StateData* sd = GetStateData(L);
    std::vector<Entry> out;
    for (const auto& c : sd->classes) out.push_back({c.get(), nullptr});
    for (const auto& e : sd->enums) out.push_back({nullptr, e.get()});
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name() < b.name(); });
    return out;
}

// --- annotations ---

void AnnotateFunction(lua_State* L, std::string& out, const ClassInfo& c, const Method& m, const std::string& fnName) {
    std::vector<Sig> sigs = SigsOf(L, m);
    // An event's add_/remove_ take handlers with the event's argument names.
    if (const Property* e = EventOf(c, fnName))
        for (Sig& s : sigs)
            if (!s.params.empty()) s.params.front().type = PropertyType(L, *e);
    const std::size_t main = MainOverload(sigs);
    const Sig& s = sigs[main];
    for (const Param& p : s.params)
        out += "---@param " + SafeName(p) + (p.optional && !p.rest ? "?" : "") + " " + p.type + "\n";
    for (const std::string& r : s.results) out += "---@return " + r + "\n";
    for (std::size_t i = 0; i < sigs.size(); ++i)
        if (i != main) out += "---@overload " + FunOf(sigs[i]) + "\n";
    if (IsName(fnName))
        out += "function " + c.name + (m.instance ? ":" : ".") + fnName + "(" + NameList(s) + ") end\n\n";
    else
        out += FieldPath(c.name, fnName) + " = function(" + std::string(m.instance ? "self" : "") +
               (m.instance && !s.params.empty() ? ", " : "") + NameList(s) + ") end\n\n";
}

void AnnotateClass(lua_State* L, std::string& out, const ClassInfo& c) {
    out += "---" + std::string(KindText(c)) + "\n";
    out += "---@class " + c.name + (c.base ? ": " + c.base->name : "") + "\n";
    if (c.ctor)
        for (const Sig& s : SigsOf(L, *c.ctor)) out += "---@overload fun(" + ParamList(s) + "): " + c.name + "\n";
    for (const auto& p : c.properties) {
        if (p.get() == c.indexer) continue;
        std::string name = MemberName(c, p->name);
        std::string note;
        if (p->isStatic) note = "static";
        if (p->event) {
            note += std::string(note.empty() ? "" : ", ") + "event: assign to replace the handlers, add_" + name + "/remove_" + name +
                    " for one";
        } else if (!p->set) {
            note += std::string(note.empty() ? "" : ", ") + "read-only";
        } else if (!p->get) {
            note += std::string(note.empty() ? "" : ", ") + "write-only";
        }
        out += "---@field " + (IsName(name) ? name : "[" + Quoted(name) + "]") + " " + PropertyType(L, *p) +
               (note.empty() ? "" : " " + note) + "\n";
    }
    if (c.indexer && c.indexer->get && !c.indexer->get->overloads.empty()) {
        const Overload& o = *c.indexer->get->overloads.front();
        std::string key = o.params.size() > 1 && o.params[1].type ? o.params[1].type(L) : "any";
        std::string value = o.results.empty() ? "any" : o.results.front()(L);
        out += "---@field [" + key + "] " + value + (c.indexer->set ? "" : " read-only") + "\n";
    }
    for (const auto& m : c.methods) {
        if (!m->meta || m->raw) continue;
        bool unary = false;
        const char* op = OperatorOf(MemberName(c, m->name), unary);
        if (!op) continue;
        for (const auto& o : m->overloads) {
            if (o->params.empty() || !o->params[0].type || o->params[0].type(L) != c.name || o->results.empty()) continue;
            std::string result = o->results.front()(L);
            if (unary) {
                out += "---@operator " + std::string(op) + ": " + result + "\n";
            } else if (o->params.size() >= 2 && o->params[1].type && !o->params[1].rest) {
                out += "---@operator " + std::string(op) + "(" + o->params[1].type(L) + "): " + result + "\n";
            }
        }
    }
    out += c.name + " = {}\n\n";
    for (const auto& m : c.methods) {
        if (m->meta) continue;
        AnnotateFunction(L, out, c, *m, MemberName(c, m->name));
    }
}

void AnnotateEnum(std::string& out, const EnumInfo& e) {
    out += "---@enum " + e.name + "\n" + e.name + " = {\n";
    for (const auto& [n, v] : e.values) out += "    " + (IsName(n) ? n : "[" + Quoted(n) + "]") + " = " + std::to_string(v) + ",\n";
    out += "}\n\n";
}

// --- Markdown ---

std::string Cell(std::string s) {
    std::string out;
    for (char c : s) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

std::string PageLink(std::string_view name) { return "[" + std::string(name) + "](" + std::string(name) + ".md)"; }

std::string CallText(const ClassInfo& c, const Method& m, const Sig& s, const std::string& member) {
    std::string self = LastPart(c.name);
    if (!self.empty()) self[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(self[0])));
    std::string text = (m.instance ? self + ":" : c.name + ".") + member + "(" + ParamList(s, false) + ")";
    if (!s.results.empty()) text += " → " + ResultList(s);
    return "`" + text + "`";
}

std::string ClassPage(lua_State* L, const ClassInfo& c) {
    std::string out = "# " + c.name + "\n\n";
    std::string kind = KindText(c);
    kind[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0])));
    out += kind + ".";
    if (c.base) {
        out += " Base: " + PageLink(c.base->name);
        for (const ClassInfo* b = c.base->base; b; b = b->base) out += " → " + PageLink(b->name);
        out += "; members of the bases apply too.";
    }
    out += "\n\n";

    if (c.ctor) {
        out += "## Constructors\n\n";
        for (const Sig& s : SigsOf(L, *c.ctor)) out += "- `" + c.name + "(" + ParamList(s, false) + ")`\n";
        out += "\n`" + c.name + ".New(...)` takes the same forms.\n\n";
    }
    auto methods = [&](bool instance, const char* title) {
        std::string section;
        for (const auto& m : c.methods) {
            if (m->meta || m->instance != instance || m.get() == c.ctor) continue;
            std::string member = MemberName(c, m->name);
            if (IsEventAccessor(c, member)) continue;
            for (const Sig& s : SigsOf(L, *m)) section += "- " + CallText(c, *m, s, member) + (m->raw ? " (hand-written)" : "") + "\n";
        }
        if (!section.empty()) out += "## " + std::string(title) + "\n\n" + section + "\n";
    };
    methods(false, "Static methods");
    methods(true, "Methods");

    std::string props, events;
    for (const auto& p : c.properties) {
        if (p.get() == c.indexer) continue;
        std::string name = "`" + MemberName(c, p->name) + "`" + (p->isStatic ? " (static)" : "");
        if (p->event) {
            std::string n = MemberName(c, p->name);
            std::string on = p->isStatic ? c.name + "." : "obj:";
            events += "| " + name + " | `" + Cell(PropertyType(L, *p)) + "` | `" + on + "add_" + n + "(f)`, `" + on + "remove_" + n +
                      "(f)` |\n";
            continue;
        }
        std::string access = p->get && p->set ? "read, write" : p->get ? "read" : "write";
        props += "| " + name + " | `" + Cell(PropertyType(L, *p)) + "` | " + access + " |\n";
    }
    if (!props.empty()) out += "## Properties\n\n| Name | Type | Access |\n|---|---|---|\n" + props + "\n";
    if (!events.empty())
        out += "## Events\n\nAssigning a function replaces every handler (`nil` clears them); add or remove one with\n"
               "the `add_`/`remove_` forms.\n\n| Event | Handler | One handler |\n|---|---|---|\n" +
               events + "\n";
    if (c.indexer && c.indexer->get && !c.indexer->get->overloads.empty()) {
        const Overload& o = *c.indexer->get->overloads.front();
        std::string key = o.params.size() > 1 && o.params[1].type ? o.params[1].type(L) : "any";
        std::string value = o.results.empty() ? "any" : o.results.front()(L);
        out += "## Indexing\n\n- `obj[" + key + "]` → `" + value + "` (" + (c.indexer->set ? "read, write" : "read") + ")\n\n";
    }
    std::string ops;
    for (const auto& m : c.methods) {
        if (!m->meta) continue;
        std::string meta = MemberName(c, m->name);
        if (m->raw) {
            ops += "- `" + meta + "` (hand-written)\n";
            continue;
        }
        for (const auto& o : m->overloads) {
            Sig s = SigOf(L, *o, false);
            ops += "- `" + meta + "(" + ParamList(s, false) + ")" + (s.results.empty() ? "" : " → " + ResultList(s)) + "`\n";
        }
    }
    if (!ops.empty()) out += "## Metamethods\n\n" + ops + "\n";
    return out;
}

std::string EnumPage(const EnumInfo& e) {
    std::string out = "# " + e.name + "\n\nEnumeration: a table of named integers; reading a name it does not have is an error.\n\n";
    out += "| Name | Value |\n|---|---|\n";
    for (const auto& [n, v] : e.values) out += "| `" + Cell(n) + "` | " + std::to_string(v) + " |\n";
    return out + "\n";
}

}  // namespace

std::string LuaAnnotations(lua_State* L) {
    std::string out =
        "---@meta\n"
        "-- The script API of the Vanta runtime, for the Lua Language Server. Written by\n"
        "-- `vanta api --lua-annotations` from the registration the player runs: do not edit.\n\n";
    std::set<std::string> made;
    for (const Entry& e : SortedEntries(L)) {
        const std::string& name = e.name();
        // Namespace tables first ("Vanta", "Vanta.External").
        for (std::size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1)) {
            std::string prefix = name.substr(0, dot);
            if (made.insert(prefix).second) out += prefix + " = {}\n\n";
        }
        made.insert(name);
        if (e.cls)
            AnnotateClass(L, out, *e.cls);
        else
            AnnotateEnum(out, *e.en);
    }
    return out;
}

std::map<std::string, std::string> MarkdownReference(lua_State* L, const std::vector<ReferenceGroup>& groups) {
    std::map<std::string, std::string> files;
    std::vector<Entry> entries = SortedEntries(L);
    std::set<std::string> known;
    for (const Entry& e : entries) {
        known.insert(e.name());
        files[e.name() + ".md"] = e.cls ? ClassPage(L, *e.cls) : EnumPage(*e.en);
    }
    auto line = [&](const std::string& name) {
        StateData* sd = GetStateData(L);
        std::string what = "enumeration";
        if (auto it = sd->byName.find(name); it != sd->byName.end()) {
            const ClassInfo* c = it->second;
            what = c->kind == ClassKind::Engine  ? "engine object"
                   : c->kind == ClassKind::Value ? "value type"
                   : HasInstances(*c)            ? "class"
                                                 : "static members";
        }
        return "- " + PageLink(name) + " — " + what + "\n";
    };
    std::string index =
        "# Script API reference\n\n"
        "Every class and enumeration the scripts see, as the registration the player runs\n"
        "records it (`vanta api --markdown DIR` writes these pages). Overloads are listed one\n"
        "per line; `name?` marks a parameter that may be left out.\n\n";
    std::set<std::string> listed;
    for (const ReferenceGroup& g : groups) {
        std::string section;
        for (const std::string& n : g.names)
            if (known.count(n) && listed.insert(n).second) section += line(n);
        if (!section.empty()) index += "## " + g.title + "\n\n" + section + "\n";
    }
    std::string rest;
    for (const Entry& e : entries)
        if (!listed.count(e.name())) rest += line(e.name());
    if (!rest.empty()) index += std::string(groups.empty() ? "## Classes and enumerations" : "## Other") + "\n\n" + rest + "\n";
    files["index.md"] = index;
    return files;
}

}  // namespace vanta::lua
