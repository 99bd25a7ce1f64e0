#include "platform/lua/general/general_bind.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/utf.h"
#include "platform/lua/general/dict_int_str.h"
#include "platform/lua/general/list_int.h"
#include "platform/lua/general/string_class.h"
#include "platform/lua/lua_binding.h"

namespace vanta::game {

// Text argument of String's members: a Lua string, a number or a String object.
struct Text {
    String::Units units;
    String::View view() const noexcept { return units; }
};

// A set of chars: a string (each of its units), a table of chars, or one char.
struct CharSet {
    std::vector<char16_t> chars;
};

// Split separators: a string, a char, a table of strings or of chars.
struct Separators {
    bool strings = false;
    std::vector<String::Units> texts;
    std::vector<char16_t> chars;
};

struct IntKeyComparer {
    bool operator==(const IntKeyComparer&) const noexcept { return true; }
};

}  // namespace vanta::game

namespace vanta::lua {

template <>
struct Stack<game::Text> {
    static int Score(lua_State* L, int idx) noexcept {
        int t = lua_type(L, idx);
        if (t == LUA_TSTRING) return kExact;
        if (t == LUA_TNUMBER) return kConvert;
        return Stack<game::String>::Score(L, idx);
    }
    static game::Text Get(lua_State* L, int idx) {
        if (lua_type(L, idx) == LUA_TUSERDATA) return {Stack<game::String>::GetPtr(L, idx)->units()};
        return {utf::Utf8ToUtf16(Stack<std::string_view>::Get(L, idx))};
    }
    static void Push(lua_State* L, const game::Text& t) { Stack<std::u16string>::Push(L, t.units); }
    static std::string Name(lua_State*) { return "string"; }
};

template <>
struct Stack<game::CharSet> {
    static int Score(lua_State* L, int idx) noexcept {
        int t = lua_type(L, idx);
        if (t == LUA_TSTRING) return kExact;
        if (t == LUA_TTABLE) return Stack<std::vector<char16_t>>::Score(L, idx);
        return Stack<char16_t>::Score(L, idx);
    }
    static game::CharSet Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TSTRING) return {[&] {
                auto u = utf::Utf8ToUtf16(Stack<std::string_view>::Get(L, idx));
                return std::vector<char16_t>(u.begin(), u.end());
            }()};
        if (t == LUA_TTABLE) return {Stack<std::vector<char16_t>>::Get(L, idx)};
        return {{Stack<char16_t>::Get(L, idx)}};
    }
    static std::string Name(lua_State*) { return "chars (string, char or table of chars)"; }
};

template <>
struct Stack<game::Separators> {
    static int Score(lua_State* L, int idx) noexcept {
        int t = lua_type(L, idx);
        if (t == LUA_TSTRING || t == LUA_TNIL) return kExact;
        if (t == LUA_TNUMBER) return Stack<char16_t>::Score(L, idx);
        if (t == LUA_TTABLE) {
            if (Stack<std::vector<std::string>>::Score(L, idx)) return kConvert;
            return Stack<std::vector<char16_t>>::Score(L, idx);
        }
        return Stack<game::String>::Score(L, idx);
    }
    static game::Separators Get(lua_State* L, int idx) {
        game::Separators s;
        int t = lua_type(L, idx);
        if (t == LUA_TNIL) return s;
        if (t == LUA_TSTRING || t == LUA_TUSERDATA) {
            s.strings = true;
            s.texts.push_back(Stack<game::Text>::Get(L, idx).units);
        } else if (t == LUA_TNUMBER) {
            s.chars.push_back(Stack<char16_t>::Get(L, idx));
        } else if (lua_rawlen(L, idx) > 0 && [&] {
                       lua_rawgeti(L, idx, 1);
                       bool str = lua_type(L, -1) == LUA_TSTRING && lua_rawlen(L, -1) != 1;
                       lua_pop(L, 1);
                       return str;
                   }()) {
            s.strings = true;
            for (const std::string& e : Stack<std::vector<std::string>>::Get(L, idx)) s.texts.push_back(utf::Utf8ToUtf16(e));
        } else {
            s.chars = Stack<std::vector<char16_t>>::Get(L, idx);
        }
        return s;
    }
    static std::string Name(lua_State*) { return "separator (string, char or table)"; }
};

}  // namespace vanta::lua

namespace vanta::game {

namespace {

using lua::LuaVarArgs;
using Units = String::Units;
using OptText = std::optional<Text>;

std::optional<Units> Opt(const OptText& t) {
    if (!t) return std::nullopt;
    return t->units;
}

// Display text of any Lua value, as tostring gives it (String objects and
// numbers in the platform's forms). Runs __tostring in protected mode.
Units DisplayText(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TNIL || t == LUA_TNONE) return {};
    if (t == LUA_TBOOLEAN) return lua_toboolean(L, idx) ? u"True" : u"False";
    if (t == LUA_TSTRING) return utf::Utf8ToUtf16(lua::Stack<std::string_view>::Get(L, idx));
    if (t == LUA_TNUMBER) {
        String::FormatArg a;
        if (lua_isinteger(L, idx)) {
            a.kind = String::FormatArg::Kind::Integer;
            a.integer = lua_tointeger(L, idx);
        } else {
            a.kind = String::FormatArg::Kind::Number;
            a.number = lua_tonumber(L, idx);
        }
        return String::Format(u"{0}", {a});
    }
    if (lua::Stack<String>::Score(L, idx)) return lua::Stack<String>::GetPtr(L, idx)->units();
    lua::detail::TopGuard g{L, lua_gettop(L)};
    idx = lua_absindex(L, idx);
    int h = lua::detail::PushTraceback(L);
    lua_pushcfunction(L, [](lua_State* L) -> int {
        luaL_tolstring(L, 1, nullptr);
        return 1;
    });
    lua_pushvalue(L, idx);
    lua::detail::PCall(L, 1, 1, h);
    return utf::Utf8ToUtf16(lua::Stack<std::string_view>::Get(L, -1));
}

// The values of a params list: the arguments, or the elements of a lone plain table.
template <class F>
void ForEachParam(const LuaVarArgs& args, F f) {
    lua_State* L = args.state();
    if (args.size() == 1 && args.type(0) == LUA_TTABLE && !lua_getmetatable(L, args.index(0))) {
        int t = args.index(0);
        lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, t));
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_rawgeti(L, t, i);
            lua::detail::TopGuard g{L, lua_gettop(L) - 1};
            f(L, lua_gettop(L));
        }
        return;
    }
    if (args.size() == 1 && args.type(0) == LUA_TTABLE) lua_pop(L, 1);  // the metatable lua_getmetatable pushed
    for (int i = 0; i < args.size(); ++i) f(L, args.index(i));
}

String::FormatArg ToFormatArg(lua_State* L, int idx) {
    String::FormatArg a;
    int t = lua_type(L, idx);
    if (t == LUA_TNIL) return a;
    if (t == LUA_TNUMBER) {
        if (lua_isinteger(L, idx)) {
            a.kind = String::FormatArg::Kind::Integer;
            a.integer = lua_tointeger(L, idx);
        } else {
            a.kind = String::FormatArg::Kind::Number;
            a.number = lua_tonumber(L, idx);
        }
        return a;
    }
    a.kind = String::FormatArg::Kind::Text;
    a.text = DisplayText(L, idx);
    return a;
}

std::vector<std::optional<std::string>> ToLuaTexts(const std::vector<Units>& v) {
    std::vector<std::optional<std::string>> out;
    out.reserve(v.size());
    for (const Units& u : v) out.emplace_back(utf::Utf16ToUtf8(u));
    return out;
}

std::vector<Units> Split(const Text& s, const Separators& sep, int count, int options) {
    if (sep.strings) return String::SplitStrings(s.view(), sep.texts, count, options);
    return String::SplitChars(s.view(), sep.chars, count, options);
}

const int kAll = 0x7FFFFFFF;

}  // namespace

void BindListInt(lua::LuaState& state) {
    using P = const ListInt::Predicate&;
    using C = const ListInt::Comparison&;
    using OptC = const std::optional<ListInt::Comparison>&;  // nil: the default order
    lua::Class<ListInt>(state, "ListInt")
        .Ctor<>()
        .Ctor<int>()
        .Factory([](const std::vector<int>& items) { return std::make_shared<ListInt>(items); },
                 [](const ListInt& other) { return std::make_shared<ListInt>(other.items()); })
        .Method("Add", &ListInt::Add)
        .Method("AddRange", [](ListInt& l, const std::vector<int>& v) { l.AddRange(v); },
                [](ListInt& l, const ListInt& v) { l.AddRange(v); })
        .Method("AsReadOnly", &ListInt::AsReadOnly)
        .Method("BinarySearch", [](const ListInt& l, int item) { return l.BinarySearch(item); },
                [](const ListInt& l, int item, C c) { return l.BinarySearch(item, c); },
                [](const ListInt& l, int index, int count, int item, OptC c) {
                    return l.BinarySearch(index, count, item, c.value_or(nullptr));
                })
        .Method("Clear", &ListInt::Clear)
        .Method("Contains", &ListInt::Contains)
        .Method("Exists", &ListInt::Exists)
        .Method("Find", &ListInt::Find)
        .Method("FindAll", &ListInt::FindAll)
        .Method("FindIndex", [](const ListInt& l, P m) { return l.FindIndex(m); },
                [](const ListInt& l, int start, P m) { return l.FindIndex(start, m); },
                [](const ListInt& l, int start, int count, P m) { return l.FindIndex(start, count, m); })
        .Method("FindLast", &ListInt::FindLast)
        .Method("FindLastIndex", [](const ListInt& l, P m) { return l.FindLastIndex(m); },
                [](const ListInt& l, int start, P m) { return l.FindLastIndex(start, m); },
                [](const ListInt& l, int start, int count, P m) { return l.FindLastIndex(start, count, m); })
        .Method("ForEach", &ListInt::ForEach)
        .Method("GetRange", &ListInt::GetRange)
        .Method("IndexOf", [](const ListInt& l, int item) { return l.IndexOf(item); },
                [](const ListInt& l, int item, int index) { return l.IndexOf(item, index); },
                [](const ListInt& l, int item, int index, int count) { return l.IndexOf(item, index, count); })
        .Method("Insert", &ListInt::Insert)
        .Method("InsertRange", [](ListInt& l, int index, const std::vector<int>& v) { l.InsertRange(index, v); },
                [](ListInt& l, int index, const ListInt& v) { l.InsertRange(index, v); })
        .Method("LastIndexOf", [](const ListInt& l, int item) { return l.LastIndexOf(item); },
                [](const ListInt& l, int item, int index) { return l.LastIndexOf(item, index); },
                [](const ListInt& l, int item, int index, int count) { return l.LastIndexOf(item, index, count); })
        .Method("Remove", &ListInt::Remove)
        .Method("RemoveAll", &ListInt::RemoveAll)
        .Method("RemoveAt", &ListInt::RemoveAt)
        .Method("RemoveRange", &ListInt::RemoveRange)
        .Method("Reverse", [](ListInt& l) { l.Reverse(); }, [](ListInt& l, int index, int count) { l.Reverse(index, count); })
        .Method("Sort", [](ListInt& l) { l.Sort(); }, [](ListInt& l, C c) { l.Sort(c); },
                [](ListInt& l, int index, int count, OptC c) { l.Sort(index, count, c.value_or(nullptr)); })
        .Method("ToArray", &ListInt::ToArray)
        .Method("TrimExcess", &ListInt::TrimExcess)
        .Method("TrueForAll", &ListInt::TrueForAll)
        .Property("Capacity", &ListInt::Capacity, &ListInt::set_Capacity)
        .Property("Count", &ListInt::Count)
        .Indexer(&ListInt::Get, &ListInt::Set)
        .Meta("__len", &ListInt::Count)
        .Meta("__pairs", &game::ListInt::Iterate)
        .Meta("__ipairs", &game::ListInt::Iterate)
        .ToString([](const ListInt& l) { return "ListInt (Count = " + std::to_string(l.Count()) + ")"; });
}

void BindDictIntStr(lua::LuaState& state) {
    using V = const std::optional<std::string>&;
    lua::ValueClass<IntKeyComparer>(state, "DictIntStr.KeyComparer")
        .Method("Equals", [](const IntKeyComparer&, int a, int b) { return a == b; })
        .Method("GetHashCode", [](const IntKeyComparer&, int x) { return x; });
    lua::Class<DictIntStr>(state, "DictIntStr")
        .Ctor<>()
        .Ctor<int>()
        .Factory([](const DictIntStr& other) { return std::make_shared<DictIntStr>(other); })
        .Method("Add", [](DictIntStr& d, int key, V value) { d.Add(key, value); })
        .Method("Clear", &DictIntStr::Clear)
        .Method("ContainsKey", &DictIntStr::ContainsKey)
        .Method("ContainsValue", [](const DictIntStr& d, V value) { return d.ContainsValue(value); })
        .Method("GetObjectData",
                [](const DictIntStr& d, const lua::LuaTableRef& info, const lua::LuaRef&) {
                    if (info.isNil()) throw ArgumentNullException("info");
                    info.Set("Version", static_cast<lua_Integer>(d.version()));
                    info.Set("Comparer", IntKeyComparer{});
                    info.Set("HashSize", d.slotCount());
                    lua_State* L = info.state();
                    lua::detail::TopGuard g{L, lua_gettop(L)};
                    lua_createtable(L, d.Count(), 0);
                    lua_Integer i = 0;
                    for (const auto& [k, v] : d.Entries()) {
                        lua_createtable(L, 0, 2);
                        lua_pushinteger(L, k);
                        lua_setfield(L, -2, "Key");
                        lua::Push(L, v);
                        lua_setfield(L, -2, "Value");
                        lua_rawseti(L, -2, ++i);
                    }
                    info.Set("KeyValuePairs", lua::LuaRef::Pop(L));
                })
        .Method("OnDeserialization", [](DictIntStr&, const lua::LuaRef&) {})
        .Method("Remove", &DictIntStr::Remove)
        .Method("TryGetValue", &DictIntStr::TryGetValue)
        .Property("Count", &DictIntStr::Count)
        .Property("Comparer", [](const DictIntStr&) { return IntKeyComparer{}; })
        .Property("Keys", &DictIntStr::Keys)
        .Property("Values", &DictIntStr::Values)
        .Indexer([](const DictIntStr& d, int key) { return d.Get(key); },
                 [](DictIntStr& d, int key, V value) { d.Set(key, value); })
        .Meta("__len", &DictIntStr::Count)
        .Meta("__pairs", [](std::shared_ptr<DictIntStr> d) {
            std::uint64_t version = d->version();
            std::size_t pos = 0;
            using Step = std::tuple<std::optional<int>, std::optional<std::string>>;
            return std::function<Step(const lua::LuaVarArgs&)>([d, version, pos](const lua::LuaVarArgs&) mutable -> Step {
                if (d->version() != version)
                    throw InvalidOperationException("Collection was modified; enumeration operation may not execute.");
                int key;
                std::optional<std::string> value;
                if (!d->NextEntry(pos, key, value)) return {std::nullopt, std::nullopt};
                return {key, std::move(value)};
            });
        })
        .ToString([](const DictIntStr& d) { return "DictIntStr (Count = " + std::to_string(d.Count()) + ")"; });
}

void BindString(lua::LuaState& state) {
    using T = const Text&;
    using CS = const CharSet&;
    using S = const Separators&;
    auto cls = lua::ValueClass<String>(state, "String");
    cls.info()->asText = [](const void* p, std::string& out) {
        out = static_cast<const String*>(p)->ToUtf8();
        return true;
    };
    cls.Factory([](T t) { return String(t.units); }, [](char16_t c, int count) { return String(String::Make(c, count)); },
                [](const std::vector<char16_t>& chars) { return String(Units(chars.begin(), chars.end())); },
                [](const std::vector<char16_t>& chars, int start, int length) {
                    return String(String::Make(chars, start, length));
                })
        .Method("GetTypeCode", [](T) { return String::kTypeCode; })
        .Method("ToCharArray", [](T s) { return std::vector<char16_t>(s.units.begin(), s.units.end()); },
                [](T s, int start, int length) { return String::ToCharArray(s.view(), start, length); })
        .Method("Split", [](T s) { return ToLuaTexts(String::SplitChars(s.view(), {}, kAll, 0)); },
                [](T s, S sep) { return ToLuaTexts(Split(s, sep, kAll, 0)); },
                [](T s, S sep, int options) { return ToLuaTexts(Split(s, sep, kAll, options)); },
                [](T s, S sep, int count, int options) { return ToLuaTexts(Split(s, sep, count, options)); })
        .Method("Substring", [](T s, int start) { return String::Substring(s.view(), start); },
                [](T s, int start, int length) { return String::Substring(s.view(), start, length); })
        .Method("Trim", [](T s) { return String::Trim(s.view(), nullptr); }, [](T s, CS c) { return String::Trim(s.view(), &c.chars); })
        .Method("TrimStart", [](T s) { return String::TrimStart(s.view(), nullptr); },
                [](T s, CS c) { return String::TrimStart(s.view(), &c.chars); })
        .Method("TrimEnd", [](T s) { return String::TrimEnd(s.view(), nullptr); },
                [](T s, CS c) { return String::TrimEnd(s.view(), &c.chars); })
        .Method("CompareTo", [](T s, const OptText& o) { return String::CompareTo(s.view(), Opt(o)); })
        .Method("EndsWith", [](T s, T v) { return String::EndsWith(s.view(), v.view(), 0); },
                [](T s, char16_t c) { return !s.units.empty() && s.units.back() == c; },
                [](T s, T v, int comparison) { return String::EndsWith(s.view(), v.view(), comparison); },
                [](T s, T v, bool ignoreCase, const lua::LuaRef&) { return String::EndsWith(s.view(), v.view(), ignoreCase ? 1 : 0); })
        .Method("IndexOfAny", [](T s, CS c) { return String::IndexOfAny(s.view(), c.chars, 0, static_cast<int>(s.units.size())); },
                [](T s, CS c, int start) {
                    return String::IndexOfAny(s.view(), c.chars, start, static_cast<int>(s.units.size()) - start);
                },
                [](T s, CS c, int start, int count) { return String::IndexOfAny(s.view(), c.chars, start, count); })
        .Method("IndexOf", [](T s, char16_t c) { return String::IndexOf(s.view(), c, 0, static_cast<int>(s.units.size())); },
                [](T s, char16_t c, int start) {
                    return String::IndexOf(s.view(), c, start, static_cast<int>(s.units.size()) - start);
                },
                [](T s, char16_t c, int start, int count) { return String::IndexOf(s.view(), c, start, count); },
                [](T s, T v) { return String::IndexOf(s.view(), v.view(), 0, static_cast<int>(s.units.size()), 0); },
                [](T s, T v, int start) {
                    return String::IndexOf(s.view(), v.view(), start, static_cast<int>(s.units.size()) - start, 0);
                },
                [](T s, T v, int start, int count) { return String::IndexOf(s.view(), v.view(), start, count, 0); },
                [](T s, T v, int start, int count, int comparison) {
                    return String::IndexOf(s.view(), v.view(), start, count, comparison);
                })
        .Method("LastIndexOf",
                [](T s, char16_t c) {
                    int n = static_cast<int>(s.units.size());
                    return String::LastIndexOf(s.view(), c, n - 1, n);
                },
                [](T s, char16_t c, int start) { return String::LastIndexOf(s.view(), c, start, start + 1); },
                [](T s, char16_t c, int start, int count) { return String::LastIndexOf(s.view(), c, start, count); },
                [](T s, T v) {
                    int n = static_cast<int>(s.units.size());
                    return String::LastIndexOf(s.view(), v.view(), n - 1, n, 0);
                },
                [](T s, T v, int start) { return String::LastIndexOf(s.view(), v.view(), start, start + 1, 0); },
                [](T s, T v, int start, int count) { return String::LastIndexOf(s.view(), v.view(), start, count, 0); },
                [](T s, T v, int start, int count, int comparison) {
                    return String::LastIndexOf(s.view(), v.view(), start, count, comparison);
                })
        .Method("LastIndexOfAny",
                [](T s, CS c) {
                    int n = static_cast<int>(s.units.size());
                    return String::LastIndexOfAny(s.view(), c.chars, n - 1, n);
                },
                [](T s, CS c, int start) { return String::LastIndexOfAny(s.view(), c.chars, start, start + 1); },
                [](T s, CS c, int start, int count) { return String::LastIndexOfAny(s.view(), c.chars, start, count); })
        .Method("Contains", [](T s, T v) { return String::Contains(s.view(), v.view(), 4); },
                [](T s, char16_t c) { return s.units.find(c) != Units::npos; },
                [](T s, T v, int comparison) { return String::Contains(s.view(), v.view(), comparison); })
        .Method("Normalize", [](T s) { return String::Normalize(s.view(), 1); },
                [](T s, int form) { return String::Normalize(s.view(), form); })
        .Method("IsNormalized", [](T s) { return String::IsNormalized(s.view(), 1); },
                [](T s, int form) { return String::IsNormalized(s.view(), form); })
        .Method("Remove", [](T s, int start) { return String::Remove(s.view(), start); },
                [](T s, int start, int count) { return String::Remove(s.view(), start, count); })
        .Method("PadLeft", [](T s, int width) { return String::PadLeft(s.view(), width, u' '); },
                [](T s, int width, char16_t pad) { return String::PadLeft(s.view(), width, pad); })
        .Method("PadRight", [](T s, int width) { return String::PadRight(s.view(), width, u' '); },
                [](T s, int width, char16_t pad) { return String::PadRight(s.view(), width, pad); })
        .Method("StartsWith", [](T s, T v) { return String::StartsWith(s.view(), v.view(), 0); },
                [](T s, char16_t c) { return !s.units.empty() && s.units.front() == c; },
                [](T s, T v, int comparison) { return String::StartsWith(s.view(), v.view(), comparison); },
                [](T s, T v, bool ignoreCase, const lua::LuaRef&) {
                    return String::StartsWith(s.view(), v.view(), ignoreCase ? 1 : 0);
                })
        .Method("Replace", [](T s, char16_t a, char16_t b) { return String::Replace(s.view(), a, b); },
                [](T s, const OptText& a, const OptText& b) {
                    if (!a) throw ArgumentNullException("oldValue");
                    return String::Replace(s.view(), a->view(), Opt(b));
                })
        .Method("ToLower", [](T s) { return String::ToLower(s.view()); },
                [](T s, const lua::LuaRef&) { return String::ToLower(s.view()); })
        .Method("ToLowerInvariant", [](T s) { return String::ToLower(s.view()); })
        .Method("ToUpper", [](T s) { return String::ToUpper(s.view()); },
                [](T s, const lua::LuaRef&) { return String::ToUpper(s.view()); })
        .Method("ToUpperInvariant", [](T s) { return String::ToUpper(s.view()); })
        .Method("Insert", [](T s, int start, T v) { return String::Insert(s.view(), start, v.view()); })
        .StaticMethod("Compare", [](const OptText& a, const OptText& b) { return String::Compare(Opt(a), Opt(b), 0); },
                      [](const OptText& a, const OptText& b, bool ignoreCase) {
                          return String::Compare(Opt(a), Opt(b), ignoreCase ? 1 : 0);
                      },
                      [](const OptText& a, const OptText& b, int comparison) { return String::Compare(Opt(a), Opt(b), comparison); },
                      [](const OptText& a, int ia, const OptText& b, int ib, int length) {
                          return String::Compare(Opt(a), ia, Opt(b), ib, length, 0);
                      },
                      [](const OptText& a, int ia, const OptText& b, int ib, int length, bool ignoreCase) {
                          return String::Compare(Opt(a), ia, Opt(b), ib, length, ignoreCase ? 1 : 0);
                      },
                      [](const OptText& a, int ia, const OptText& b, int ib, int length, int comparison) {
                          return String::Compare(Opt(a), ia, Opt(b), ib, length, comparison);
                      })
        .StaticMethod("CompareOrdinal", [](const OptText& a, const OptText& b) { return String::CompareOrdinal(Opt(a), Opt(b)); },
                      [](const OptText& a, int ia, const OptText& b, int ib, int length) {
                          return String::CompareOrdinal(Opt(a), ia, Opt(b), ib, length);
                      })
        .StaticMethod("IsNullOrEmpty", [](const OptText& s) { return !s || s->units.empty(); })
        .StaticMethod("Format", [](const OptText& format, const LuaVarArgs& args) {
            if (!format) throw ArgumentNullException("format");
            std::vector<String::FormatArg> list;
            ForEachParam(args, [&](lua_State* L, int idx) { list.push_back(ToFormatArg(L, idx)); });
            return String::Format(format->view(), list);
        })
        .StaticMethod("Copy", [](const OptText& s) {
            if (!s) throw ArgumentNullException("str");
            return s->units;
        })
        .StaticMethod("Concat", [](const LuaVarArgs& args) {
            Units out;
            ForEachParam(args, [&](lua_State* L, int idx) { out += DisplayText(L, idx); });
            return out;
        })
        .StaticMethod("Intern", [](const OptText& s) {
            if (!s) throw ArgumentNullException("str");
            return s->units;
        })
        .StaticMethod("IsInterned", [](const OptText& s) {
            if (!s) throw ArgumentNullException("str");
            return s->units;
        })
        .StaticMethod("Join",
                      [](const OptText& sep, const lua::LuaTableRef& values, int start, int count) {
                          if (values.isNil()) throw ArgumentNullException("value");
                          lua_State* L = values.state();
                          lua::detail::TopGuard g{L, lua_gettop(L)};
                          values.Push(L);
                          int n = static_cast<int>(lua_rawlen(L, -1));
                          if (start < 0) throw ArgumentOutOfRangeException("startIndex", "StartIndex cannot be less than zero.");
                          if (count < 0) throw ArgumentOutOfRangeException("count", "Count cannot be less than zero.");
                          if (start > n - count) throw ArgumentOutOfRangeException("startIndex", "Index and count must refer to a location within the buffer.");
                          Units out;
                          for (int i = 0; i < count; ++i) {
                              if (i > 0 && sep) out += sep->units;
                              lua_rawgeti(L, -1, start + i + 1);
                              out += DisplayText(L, -1);
                              lua_pop(L, 1);
                          }
                          return out;
                      },
                      [](const OptText& sep, const LuaVarArgs& values) {
                          Units out;
                          bool first = true;
                          ForEachParam(values, [&](lua_State* L, int idx) {
                              if (!first && sep) out += sep->units;
                              first = false;
                              out += DisplayText(L, idx);
                          });
                          return out;
                      })
        .StaticMethod("op_Equality", [](const OptText& a, const OptText& b) { return Opt(a) == Opt(b); })
        .StaticMethod("op_Inequality", [](const OptText& a, const OptText& b) { return Opt(a) != Opt(b); })
        .StaticProperty("Empty", [] { return std::string(); })
        .Property("Length", &String::Length)
        .Indexer([](const String& s, int index) { return s.At(index); })
        .Meta("__len", &String::Length)
        .Meta("__concat", [](lua_State* L, const LuaVarArgs&) { return DisplayText(L, 1) + DisplayText(L, 2); })
        .ToString([](const String& s) { return s.ToUtf8(); });
}

}  // namespace vanta::game
