/*
 * Registers ListInt, DictIntStr with its key comparer, and String with a Lua state, along with the
 * argument conversions String needs. Each Stack specialisation scores a Lua value with Score and
 * reads it into UTF-16 units with Get, so the two must agree on the types they accept. The bound
 * members are mostly thin lambdas that fill in left-out arguments and call the class itself. Those
 * taking a params list go through ForEachParam, which hands the values on to DisplayText or
 * ToFormatArg. What the helpers share is the Lua stack, which they must leave at the height they
 * found because callers use relative indexes.
 */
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
    // The struct owns its units and view() only points into them, so a view must not outlive the
    // Text it came from.
    String::Units units;
    String::View view() const noexcept { return units; }
};

// A set of chars: a string (each of its units), a table of chars, or one char.
struct CharSet {
    // These are UTF-16 code units, not whole characters: a character outside the basic plane
    // arrives from a string as two separate entries, its surrogates.
    std::vector<char16_t> chars;
};

// Split separators: a string, a char, a table of strings or of chars.
struct Separators {
    // Tells Split which of the two lists below to read; the other one stays empty. The default
    // state, false with no chars, is also what a nil separator produces.
    bool strings = false;
    std::vector<String::Units> texts;
    std::vector<char16_t> chars;
};

// Stands for the fixed way integer keys are compared and hashed. It holds no state, so any two
// instances are equal.
struct IntKeyComparer {
    bool operator==(const IntKeyComparer&) const noexcept { return true; }
};

}  // namespace vanta::game

namespace vanta::lua {

// Reads the text arguments of String's members. The result is UTF-16 whatever the source was, so
// the members below need just one form.
template <>
struct Stack<game::Text> {
    // A number is graded as a conversion rather than an exact match, which keeps it apart from a
    // real string when overloads are weighed. Whatever is neither string nor number is left to
    // String's own score.
    static int Score(lua_State* L, int idx) noexcept {
        int t = lua_type(L, idx);
        if (t == LUA_TSTRING) return kExact;
        if (t == LUA_TNUMBER) return kConvert;
        return Stack<game::String>::Score(L, idx);
    }
    static game::Text Get(lua_State* L, int idx) {
        // Userdata has to be tested first, because a String object already holds UTF-16 units and
        // must not go through the UTF-8 reader used for the other types.
        if (lua_type(L, idx) == LUA_TUSERDATA) return {Stack<game::String>::GetPtr(L, idx)->units()};
        return {utf::Utf8ToUtf16(Stack<std::string_view>::Get(L, idx))};
    }
    static void Push(lua_State* L, const game::Text& t) { Stack<std::u16string>::Push(L, t.units); }
    static std::string Name(lua_State*) { return "string"; }
    static constexpr const char* kScriptType = "string|String";
};

// Flattens the three accepted forms into one list of units, so IndexOfAny and the Trim family
// don't need to know which one the script used.
template <>
struct Stack<game::CharSet> {
    static int Score(lua_State* L, int idx) noexcept {
        int t = lua_type(L, idx);
        if (t == LUA_TSTRING) return kExact;
        // A table is worth whatever its elements are worth as a list of chars, so a table that
        // can't be read that way is turned down here, before Get runs.
        if (t == LUA_TTABLE) return Stack<std::vector<char16_t>>::Score(L, idx);
        return Stack<char16_t>::Score(L, idx);
    }
    static game::CharSet Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        // Each unit of the string becomes one entry, in order and with duplicates kept: "aba"
        // gives a, b, a. The empty string gives an empty set.
        if (t == LUA_TSTRING) return {[&] {
                auto u = utf::Utf8ToUtf16(Stack<std::string_view>::Get(L, idx));
                return std::vector<char16_t>(u.begin(), u.end());
            }()};
        if (t == LUA_TTABLE) return {Stack<std::vector<char16_t>>::Get(L, idx)};
        // Neither string nor table, so the value is read as one char and becomes a set with a
        // single entry.
        return {{Stack<char16_t>::Get(L, idx)}};
    }
    static std::string Name(lua_State*) { return "chars (string, char or table of chars)"; }
    static constexpr const char* kScriptType = "string|integer|integer[]";
};

// Decides between splitting on whole texts and splitting on single chars, and records the choice
// in Separators::strings for Split to act on.
template <>
struct Stack<game::Separators> {
    static int Score(lua_State* L, int idx) noexcept {
        int t = lua_type(L, idx);
        // Nil is a full match here because Get has a meaning for it: no separators given.
        if (t == LUA_TSTRING || t == LUA_TNIL) return kExact;
        if (t == LUA_TNUMBER) return Stack<char16_t>::Score(L, idx);
        if (t == LUA_TTABLE) {
            // Strings are tried before chars. Get makes its own choice later from the first
            // element, so this order affects the score and not how the table is read.
            if (Stack<std::vector<std::string>>::Score(L, idx)) return kConvert;
            return Stack<std::vector<char16_t>>::Score(L, idx);
        }
        return Stack<game::String>::Score(L, idx);
    }
    static game::Separators Get(lua_State* L, int idx) {
        game::Separators s;
        int t = lua_type(L, idx);
        // The untouched struct means char mode with an empty list, the same call that String.Split
        // makes itself when its optional separator is absent.
        if (t == LUA_TNIL) return s;
        // One string is one separator as a whole: ", " splits on the pair, not on a comma or a
        // space. String objects share this branch because Stack<Text> reads both.
        if (t == LUA_TSTRING || t == LUA_TUSERDATA) {
            s.strings = true;
            s.texts.push_back(Stack<game::Text>::Get(L, idx).units);
        } else if (t == LUA_TNUMBER) {
            // A number is a single char, so it goes to the char list and leaves strings false.
            s.chars.push_back(Stack<char16_t>::Get(L, idx));
        } else if (lua_rawlen(L, idx) > 0 && [&] {
                       // The first element picks the form for the whole table. lua_rawlen counts
                       // bytes: { ", ", ";" } starts with a 2-byte string and becomes texts, while
                       // { ",", ";" } starts with a 1-byte string and goes to the char branch. A
                       // single character that takes several bytes in UTF-8 therefore counts as
                       // text. An empty table never gets this far, since the length test before it
                       // fails.
                       lua_rawgeti(L, idx, 1);
                       bool str = lua_type(L, -1) == LUA_TSTRING && lua_rawlen(L, -1) != 1;
                       // The peeked element has to come off before the table is read, or a
                       // relative idx would point at the wrong slot.
                       lua_pop(L, 1);
                       return str;
                   }()) {
            s.strings = true;
            for (const std::string& e : Stack<std::vector<std::string>>::Get(L, idx)) s.texts.push_back(utf::Utf8ToUtf16(e));
        } else {
            // Reached by tables of numbers, tables that start with a one-byte string, and empty
            // tables, which give an empty char list.
            s.chars = Stack<std::vector<char16_t>>::Get(L, idx);
        }
        return s;
    }
    static std::string Name(lua_State*) { return "separator (string, char or table)"; }
    static constexpr const char* kScriptType = "string|String|integer|string[]|integer[]";
};

}  // namespace vanta::lua

namespace vanta::game {

namespace {

using lua::LuaVarArgs;
using Units = String::Units;
using OptText = std::optional<Text>;

// Carries null across to String's optional parameters, so that a nil argument stays distinct from
// the empty text.
std::optional<Units> Opt(const OptText& t) {
    if (!t) return std::nullopt;
    return t->units;
}

// Display text of any Lua value, as tostring gives it (String objects and
// numbers in the platform's forms). Runs __tostring in protected mode.
Units DisplayText(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    // Nil and an absent argument both show as nothing, so Concat and Join add no text for them.
    if (t == LUA_TNIL || t == LUA_TNONE) return {};
    // The capitalised forms are the platform's; Lua's own tostring would give "true" and "false".
    if (t == LUA_TBOOLEAN) return lua_toboolean(L, idx) ? u"True" : u"False";
    if (t == LUA_TSTRING) return utf::Utf8ToUtf16(lua::Stack<std::string_view>::Get(L, idx));
    if (t == LUA_TNUMBER) {
        // Numbers are formatted by String::Format through a lone {0}, so they look the same here
        // as in a Format call. Lua's integer and float subtypes are passed as different kinds,
        // which keeps a large 64-bit integer from being rounded through a double.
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
    // A String object hands over its units directly, with no call into Lua and no trip through
    // UTF-8.
    if (lua::Stack<String>::Score(L, idx)) return lua::Stack<String>::GetPtr(L, idx)->units();
    // The handler and the result pushed below are dropped when the guard goes out of scope, on a
    // throw as well as on return.
    lua::detail::TopGuard g{L, lua_gettop(L)};
    // Must come before the pushes: an index such as -1 would mean another slot once the traceback
    // handler is on the stack.
    idx = lua_absindex(L, idx);
    int h = lua::detail::PushTraceback(L);
    // luaL_tolstring can raise a Lua error from a script's __tostring, so it runs inside a C
    // function under the protected call rather than directly in this C++ frame.
    lua_pushcfunction(L, [](lua_State* L) -> int {
        luaL_tolstring(L, 1, nullptr);
        return 1;
    });
    lua_pushvalue(L, idx);
    lua::detail::PCall(L, 1, 1, h);
    // The result is converted while the Lua string is still on the stack. The returned units are
    // built before the guard runs, so nothing refers to the popped string afterwards.
    return utf::Utf8ToUtf16(lua::Stack<std::string_view>::Get(L, -1));
}

// The values of a params list: the arguments, or the elements of a lone plain table.
template <class F>
void ForEachParam(const LuaVarArgs& args, F f) {
    // Calls f with the state and the stack index of each value in turn. Unpacking applies to a
    // table that is the only argument: Concat({1, 2}) visits 1 and 2, but Concat({1, 2}, 3) visits
    // the table itself and then 3. A table with a metatable counts as an object and is visited
    // whole.
    lua_State* L = args.state();
    if (args.size() == 1 && args.type(0) == LUA_TTABLE && !lua_getmetatable(L, args.index(0))) {
        int t = args.index(0);
        // The raw length is read once, before the loop, so f can't change how many elements are
        // visited. An empty table means f is not called at all.
        lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, t));
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_rawgeti(L, t, i);
            // The guard is set one below the current top, so the element just pushed is removed
            // after f, even if f throws, and the stack doesn't grow with the table's length.
            lua::detail::TopGuard g{L, lua_gettop(L) - 1};
            f(L, lua_gettop(L));
        }
        return;
    }
    if (args.size() == 1 && args.type(0) == LUA_TTABLE) lua_pop(L, 1);  // the metatable lua_getmetatable pushed
    for (int i = 0; i < args.size(); ++i) f(L, args.index(i));
}

// Builds one Format argument. Numbers travel as values, with integer and float kept apart. Other
// values become text at once, so a script's __tostring runs before String::Format starts.
String::FormatArg ToFormatArg(lua_State* L, int idx) {
    String::FormatArg a;
    int t = lua_type(L, idx);
    // Nil keeps the default-constructed argument instead of being dropped, so the arguments after
    // it hold their positions.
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

// Turns split pieces into UTF-8 for the script. The element type allows null, but every entry here
// is filled, so an empty piece arrives as "" and not as nil, which would leave a hole in the
// table.
std::vector<std::optional<std::string>> ToLuaTexts(const std::vector<Units>& v) {
    std::vector<std::optional<std::string>> out;
    out.reserve(v.size());
    for (const Units& u : v) out.emplace_back(utf::Utf16ToUtf8(u));
    return out;
}

// Chooses the String overload from the flag set by Stack<Separators>; count and options pass
// through unchanged.
std::vector<Units> Split(const Text& s, const Separators& sep, int count, int options) {
    if (sep.strings) return String::SplitStrings(s.view(), sep.texts, count, options);
    return String::SplitChars(s.view(), sep.chars, count, options);
}

// The largest 32-bit signed integer, passed as the count when a script gives none.
const int kAll = 0x7FFFFFFF;

}  // namespace

// Member pointers are used where a name has one form. Lambdas pick one C++ overload or fold
// several into one script method with optional arguments. The names given to Args belong to the
// method registered just before them.
void BindListInt(lua::LuaState& state) {
    using P = const ListInt::Predicate&;
    using C = const ListInt::Comparison&;
    using OptC = const std::optional<ListInt::Comparison>&;  // nil: the default order
    lua::Class<ListInt>(state, "ListInt")
        .Ctor<>()
        .Ctor<int>().Args("capacity")
        .Factory([](const std::vector<int>& items) { return std::make_shared<ListInt>(items); },
                 [](const ListInt& other) { return std::make_shared<ListInt>(other.items()); })
        .Args("collection")
        .Method("Add", &ListInt::Add).Args("item")
        .Method("AddRange", [](ListInt& l, const std::vector<int>& v) { l.AddRange(v); },
                [](ListInt& l, const ListInt& v) { l.AddRange(v); })
        .Args("collection")
        .Method("AsReadOnly", &ListInt::AsReadOnly)
        .Method("BinarySearch", [](const ListInt& l, int item, std::optional<ListInt::Comparison> c) {
            // With no comparer the list's own default search is called. A search assumes the list
            // is already sorted in the same order that the comparer describes.
            return c ? l.BinarySearch(item, *c) : l.BinarySearch(item);
        }).Args("item", "comparer")
        .Method("BinarySearch", [](const ListInt& l, int index, int count, int item, OptC c) {
            // A nil comparer becomes an empty comparison instead of selecting another overload,
            // since the ranged form takes all four arguments.
            return l.BinarySearch(index, count, item, c.value_or(nullptr));
        })
        .Args("index", "count", "item", "comparer")
        .Method("Clear", &ListInt::Clear)
        .Method("Contains", &ListInt::Contains).Args("item")
        .Method("Exists", &ListInt::Exists).Args("match")
        .Method("Find", &ListInt::Find).Args("match")
        .Method("FindAll", &ListInt::FindAll).Args("match")
        .Method("FindIndex", [](const ListInt& l, P m) { return l.FindIndex(m); }).Args("match")
        .Method("FindIndex", [](const ListInt& l, int start, P m) { return l.FindIndex(start, m); }).Args("startIndex", "match")
        .Method("FindIndex", [](const ListInt& l, int start, int count, P m) { return l.FindIndex(start, count, m); })
        .Args("startIndex", "count", "match")
        .Method("FindLast", &ListInt::FindLast).Args("match")
        .Method("FindLastIndex", [](const ListInt& l, P m) { return l.FindLastIndex(m); }).Args("match")
        .Method("FindLastIndex", [](const ListInt& l, int start, P m) { return l.FindLastIndex(start, m); }).Args("startIndex", "match")
        .Method("FindLastIndex", [](const ListInt& l, int start, int count, P m) { return l.FindLastIndex(start, count, m); })
        .Args("startIndex", "count", "match")
        .Method("ForEach", &ListInt::ForEach).Args("action")
        .Method("GetRange", &ListInt::GetRange).Args("index", "count")
        .Method("IndexOf", [](const ListInt& l, int item, std::optional<int> index, std::optional<int> count) {
            // The optional arguments are settled from left to right: count is looked at only when
            // index is present. The list's shorter overloads supply the missing bounds, so no
            // range is worked out here.
            return !index ? l.IndexOf(item) : !count ? l.IndexOf(item, *index) : l.IndexOf(item, *index, *count);
        }).Args("item", "index", "count")
        .Method("Insert", &ListInt::Insert).Args("index", "item")
        .Method("InsertRange", [](ListInt& l, int index, const std::vector<int>& v) { l.InsertRange(index, v); },
                [](ListInt& l, int index, const ListInt& v) { l.InsertRange(index, v); })
        .Args("index", "collection")
        .Method("LastIndexOf", [](const ListInt& l, int item, std::optional<int> index, std::optional<int> count) {
            // Same choice as in IndexOf, but the search runs backwards, so the defaults are left
            // to ListInt's own overloads.
            return !index ? l.LastIndexOf(item) : !count ? l.LastIndexOf(item, *index) : l.LastIndexOf(item, *index, *count);
        }).Args("item", "index", "count")
        .Method("Remove", &ListInt::Remove).Args("item")
        .Method("RemoveAll", &ListInt::RemoveAll).Args("match")
        .Method("RemoveAt", &ListInt::RemoveAt).Args("index")
        .Method("RemoveRange", &ListInt::RemoveRange).Args("index", "count")
        .Method("Reverse", [](ListInt& l) { l.Reverse(); }, [](ListInt& l, int index, int count) { l.Reverse(index, count); })
        .Args("index", "count")
        // Sort(nil) is an error (a null comparison), not Sort(); in the ranged form nil
        // means the default order.
        .Method("Sort", [](ListInt& l) { l.Sort(); }, [](ListInt& l, C c) { l.Sort(c); }).Args("comparison")
        .Method("Sort", [](ListInt& l, int index, int count, OptC c) { l.Sort(index, count, c.value_or(nullptr)); }).Args("index", "count", "comparer")
        .Method("ToArray", &ListInt::ToArray)
        .Method("TrimExcess", &ListInt::TrimExcess)
        .Method("TrueForAll", &ListInt::TrueForAll).Args("match")
        .Property("Capacity", &ListInt::Capacity, &ListInt::set_Capacity)
        .Property("Count", &ListInt::Count)
        .Indexer(&ListInt::Get, &ListInt::Set)
        .Meta("__len", &ListInt::Count)
        .Meta("__pairs", &game::ListInt::Iterate)
        .Meta("__ipairs", &game::ListInt::Iterate)
        .ToString([](const ListInt& l) { return "ListInt (Count = " + std::to_string(l.Count()) + ")"; });
}

// Registers the comparer class as well as the dictionary, because the Comparer property and
// GetObjectData both hand out an IntKeyComparer. Null values pass through as empty optionals, so
// nil can be stored, searched for and returned.
void BindDictIntStr(lua::LuaState& state) {
    using V = const std::optional<std::string>&;
    lua::ValueClass<IntKeyComparer>(state, "DictIntStr.KeyComparer")
        .Method("Equals", [](const IntKeyComparer&, int a, int b) { return a == b; }).Args("x", "y")
        .Method("GetHashCode", [](const IntKeyComparer&, int x) { return x; }).Args("obj");
    lua::Class<DictIntStr>(state, "DictIntStr")
        .Ctor<>()
        .Ctor<int>().Args("capacity")
        .Factory([](const DictIntStr& other) { return std::make_shared<DictIntStr>(other); }).Args("dictionary")
        .Method("Add", [](DictIntStr& d, int key, V value) { d.Add(key, value); }).Args("key", "value")
        .Method("Clear", &DictIntStr::Clear)
        .Method("ContainsKey", &DictIntStr::ContainsKey).Args("key")
        .Method("ContainsValue", [](const DictIntStr& d, V value) { return d.ContainsValue(value); }).Args("value")
        .Method("GetObjectData",
                [](const DictIntStr& d, const lua::LuaTableRef& info, const lua::LuaRef&) {
                    // Checked before the first Set, so a nil info fails without anything having
                    // been written.
                    if (info.isNil()) throw ArgumentNullException("info");
                    info.Set("Version", static_cast<lua_Integer>(d.version()));
                    info.Set("Comparer", IntKeyComparer{});
                    // Counts free slots as well as used ones, so it can be larger than the number
                    // of pairs written below.
                    info.Set("HashSize", d.slotCount());
                    lua_State* L = info.state();
                    // Removes whatever is still on the stack if one of the steps below throws
                    // partway.
                    lua::detail::TopGuard g{L, lua_gettop(L)};
                    // The outer array is created with room for Count() entries, then filled from
                    // index 1 in enumeration order.
                    lua_createtable(L, d.Count(), 0);
                    lua_Integer i = 0;
                    for (const auto& [k, v] : d.Entries()) {
                        lua_createtable(L, 0, 2);
                        lua_pushinteger(L, k);
                        lua_setfield(L, -2, "Key");
                        // A stored null is pushed as nil, and setting a field to nil leaves it
                        // absent: such an entry has a Key and no Value.
                        lua::Push(L, v);
                        lua_setfield(L, -2, "Value");
                        // The entry table is on top and the array below it. This stores the entry
                        // and pops it, so the array is back on top for the next round.
                        lua_rawseti(L, -2, ++i);
                    }
                    // Takes the finished array off the stack into a reference before storing it in
                    // info.
                    info.Set("KeyValuePairs", lua::LuaRef::Pop(L));
                })
        .Args("info", "context")
        .Method("OnDeserialization", [](DictIntStr&, const lua::LuaRef&) {}).Args("sender")
        .Method("Remove", &DictIntStr::Remove).Args("key")
        .Method("TryGetValue", &DictIntStr::TryGetValue).Args("key")
        .Property("Count", &DictIntStr::Count)
        .Property("Comparer", [](const DictIntStr&) { return IntKeyComparer{}; })
        .Property("Keys", &DictIntStr::Keys)
        .Property("Values", &DictIntStr::Values)
        .Indexer([](const DictIntStr& d, int key) { return d.Get(key); },
                 [](DictIntStr& d, int key, V value) { d.Set(key, value); })
        .Meta("__len", &DictIntStr::Count)
        .Meta("__pairs", [](std::shared_ptr<DictIntStr> d) {
            // Taken when the loop starts and compared at each step. Every pairs call gets its own
            // version and position, so nested loops over one dictionary don't disturb each other.
            std::uint64_t version = d->version();
            std::size_t pos = 0;
            using Step = std::tuple<std::optional<int>, std::optional<std::string>>;
            // The closure holds the shared_ptr, which keeps the dictionary alive for the whole
            // loop even if the script drops its last reference. It is mutable because pos has to
            // carry over from one step to the next.
            return std::function<Step(const lua::LuaVarArgs&)>([d, version, pos](const lua::LuaVarArgs&) mutable -> Step {
                // Tested before the slots are touched, so a walk whose position may no longer be
                // valid stops with an error.
                if (d->version() != version)
                    throw InvalidOperationException("Collection was modified; enumeration operation may not execute.");
                int key;
                std::optional<std::string> value;
                // A nil key is what ends a Lua for loop. A null value does not, so entries holding
                // nil are still visited.
                if (!d->NextEntry(pos, key, value)) return {std::nullopt, std::nullopt};
                return {key, std::move(value)};
            });
        })
        .ToString([](const DictIntStr& d) { return "DictIntStr (Count = " + std::to_string(d.Count()) + ")"; });
}

// Most instance members take their subject as Text rather than String, so one lambda serves Lua
// strings, numbers and String objects alike. Members that change text return new units and leave
// the subject as it was. Length, the indexer and __len work on the String object itself.
void BindString(lua::LuaState& state) {
    using T = const Text&;
    using CS = const CharSet&;
    using S = const Separators&;
    using OptInt = std::optional<int>;
    auto cls = lua::ValueClass<String>(state, "String");
    // Gives the class record a way to get a String object's text as UTF-8. The pointer arrives
    // untyped, so the cast is right only for objects of this class.
    cls.info()->asText = [](const void* p, std::string& out) {
        out = static_cast<const String*>(p)->ToUtf8();
        return true;
    };
    // Left-out counts run to the end (backwards for the LastIndexOf family);
    // left-out comparisons are ordinal (0), normal forms C (1).
    auto size = [](T s) { return static_cast<int>(s.units.size()); };
    // The factories accept a text, a repeated char, or a table of chars, whole or in part. Char
    // tables are copied unit by unit with no transcoding, so surrogate pairs have to be supplied
    // as two entries.
    cls.Factory([](T t) { return String(t.units); }).Args("value")
        .Factory([](char16_t c, int count) { return String(String::Make(c, count)); }).Args("c", "count")
        .Factory([](const std::vector<char16_t>& chars) { return String(Units(chars.begin(), chars.end())); },
                 [](const std::vector<char16_t>& chars, int start, int length) { return String(String::Make(chars, start, length)); })
        .Args("value", "startIndex", "length")
        .Method("GetTypeCode", [](T) { return String::kTypeCode; })
        .Method("ToCharArray", [](T s) { return std::vector<char16_t>(s.units.begin(), s.units.end()); },
                [](T s, int start, int length) { return String::ToCharArray(s.view(), start, length); })
        .Args("startIndex", "length")
        .Method("Split", [](T s, const std::optional<Separators>& sep, OptInt options) {
            // A missing separator calls SplitChars with an empty list, just as a nil read into
            // Separators would. This form has no count, so kAll is passed.
            return ToLuaTexts(sep ? Split(s, *sep, kAll, options.value_or(0)) : String::SplitChars(s.view(), {}, kAll, options.value_or(0)));
        }).Args("separator", "options")
        .Method("Split", [](T s, S sep, int count, int options) { return ToLuaTexts(Split(s, sep, count, options)); })
        .Args("separator", "count", "options")
        .Method("Substring", [](T s, int start, OptInt length) {
            return length ? String::Substring(s.view(), start, *length) : String::Substring(s.view(), start);
        }).Args("startIndex", "length")
        .Method("Trim", [](T s, const std::optional<CharSet>& c) { return String::Trim(s.view(), c ? &c->chars : nullptr); })
        .Args("trimChars")
        .Method("TrimStart", [](T s, const std::optional<CharSet>& c) { return String::TrimStart(s.view(), c ? &c->chars : nullptr); })
        .Args("trimChars")
        .Method("TrimEnd", [](T s, const std::optional<CharSet>& c) { return String::TrimEnd(s.view(), c ? &c->chars : nullptr); })
        .Args("trimChars")
        .Method("CompareTo", [](T s, const OptText& o) { return String::CompareTo(s.view(), Opt(o)); }).Args("value")
        .Method("EndsWith", [](T s, T v, OptInt comparison) { return String::EndsWith(s.view(), v.view(), comparison.value_or(0)); })
        .Args("value", "comparisonType")
        .Method("EndsWith", [](T s, T v, bool ignoreCase, const lua::LuaRef&) { return String::EndsWith(s.view(), v.view(), ignoreCase ? 1 : 0); })
        .Args("value", "ignoreCase", "culture")
        .Method("EndsWith", [](T s, char16_t c) { return !s.units.empty() && s.units.back() == c; }).Args("value")
        .Method("IndexOfAny", [size](T s, CS c, OptInt start, OptInt count) {
            // The default count covers the rest of the text: 10 units with start 4 give a count of
            // 6. The range isn't clamped here; it goes to String as worked out.
            int from = start.value_or(0);
            return String::IndexOfAny(s.view(), c.chars, from, count.value_or(size(s) - from));
        }).Args("anyOf", "startIndex", "count")
        .Method("IndexOf", [size](T s, char16_t c, OptInt start, OptInt count) {
            // The char form counts its range as IndexOfAny does and has no comparison argument,
            // since one unit is matched exactly.
            int from = start.value_or(0);
            return String::IndexOf(s.view(), c, from, count.value_or(size(s) - from));
        }, [size](T s, T v, OptInt start, OptInt count, OptInt comparison) {
            int from = start.value_or(0);
            return String::IndexOf(s.view(), v.view(), from, count.value_or(size(s) - from), comparison.value_or(0));
        }).Args("value", "startIndex", "count", "comparisonType")
        .Method("LastIndexOf", [size](T s, char16_t c, OptInt start, OptInt count) {
            // Backward searches start at the last unit and count down to index 0. With 5 units and
            // nothing given, from is 4 and count is 5; with start 2 the count is 3, for indexes 2,
            // 1 and 0. An empty text gives from -1 and count 0.
            int from = start.value_or(size(s) - 1);
            return String::LastIndexOf(s.view(), c, from, count.value_or(from + 1));
        }, [size](T s, T v, OptInt start, OptInt count, OptInt comparison) {
            // Uses the same backward range as the char form, with the comparison passed along as
            // well.
            int from = start.value_or(size(s) - 1);
            return String::LastIndexOf(s.view(), v.view(), from, count.value_or(from + 1), comparison.value_or(0));
        }).Args("value", "startIndex", "count", "comparisonType")
        .Method("LastIndexOfAny", [size](T s, CS c, OptInt start, OptInt count) {
            int from = start.value_or(size(s) - 1);
            return String::LastIndexOfAny(s.view(), c.chars, from, count.value_or(from + 1));
        }).Args("anyOf", "startIndex", "count")
        .Method("Contains", [](T s, T v, OptInt comparison) { return String::Contains(s.view(), v.view(), comparison.value_or(4)); },
                [](T s, char16_t c) { return s.units.find(c) != Units::npos; })
        .Args("value", "comparisonType")
        .Method("Normalize", [](T s, OptInt form) { return String::Normalize(s.view(), form.value_or(1)); }).Args("normalizationForm")
        .Method("IsNormalized", [](T s, OptInt form) { return String::IsNormalized(s.view(), form.value_or(1)); })
        .Args("normalizationForm")
        .Method("Remove", [](T s, int start, OptInt count) {
            return count ? String::Remove(s.view(), start, *count) : String::Remove(s.view(), start);
        }).Args("startIndex", "count")
        .Method("PadLeft", [](T s, int width, std::optional<char16_t> pad) { return String::PadLeft(s.view(), width, pad.value_or(u' ')); })
        .Args("totalWidth", "paddingChar")
        .Method("PadRight", [](T s, int width, std::optional<char16_t> pad) { return String::PadRight(s.view(), width, pad.value_or(u' ')); })
        .Args("totalWidth", "paddingChar")
        .Method("StartsWith", [](T s, T v, OptInt comparison) { return String::StartsWith(s.view(), v.view(), comparison.value_or(0)); })
        .Args("value", "comparisonType")
        .Method("StartsWith", [](T s, T v, bool ignoreCase, const lua::LuaRef&) { return String::StartsWith(s.view(), v.view(), ignoreCase ? 1 : 0); })
        .Args("value", "ignoreCase", "culture")
        .Method("StartsWith", [](T s, char16_t c) { return !s.units.empty() && s.units.front() == c; }).Args("value")
        .Method("Replace", [](T s, char16_t a, char16_t b) { return String::Replace(s.view(), a, b); },
                [](T s, const OptText& a, const OptText& b) {
                    // Only oldValue is refused when null. A nil newValue is passed on as null, so
                    // String::Replace can tell it from an empty text.
                    if (!a) throw ArgumentNullException("oldValue");
                    return String::Replace(s.view(), a->view(), Opt(b));
                })
        .Args("oldValue", "newValue")
        .Method("ToLower", [](T s, const std::optional<lua::LuaRef>&) { return String::ToLower(s.view()); }).Args("culture")
        .Method("ToLowerInvariant", [](T s) { return String::ToLower(s.view()); })
        .Method("ToUpper", [](T s, const std::optional<lua::LuaRef>&) { return String::ToUpper(s.view()); }).Args("culture")
        .Method("ToUpperInvariant", [](T s) { return String::ToUpper(s.view()); })
        .Method("Insert", [](T s, int start, T v) { return String::Insert(s.view(), start, v.view()); }).Args("startIndex", "value")
        .StaticMethod("Compare", [](const OptText& a, const OptText& b, OptInt comparison) {
            // Nil operands are legal here and reach String::Compare as null instead of raising an
            // error.
            return String::Compare(Opt(a), Opt(b), comparison.value_or(0));
        }).Args("strA", "strB", "comparisonType")
        .StaticMethod("Compare", [](const OptText& a, const OptText& b, bool ignoreCase) {
            // The flag maps onto the same codes that the comparisonType form takes: true is 1 and
            // false is 0.
            return String::Compare(Opt(a), Opt(b), ignoreCase ? 1 : 0);
        }).Args("strA", "strB", "ignoreCase")
        .StaticMethod("Compare", [](const OptText& a, int ia, const OptText& b, int ib, int length, OptInt comparison) {
            return String::Compare(Opt(a), ia, Opt(b), ib, length, comparison.value_or(0));
        }).Args("strA", "indexA", "strB", "indexB", "length", "comparisonType")
        .StaticMethod("Compare", [](const OptText& a, int ia, const OptText& b, int ib, int length, bool ignoreCase) {
            return String::Compare(Opt(a), ia, Opt(b), ib, length, ignoreCase ? 1 : 0);
        }).Args("strA", "indexA", "strB", "indexB", "length", "ignoreCase")
        .StaticMethod("CompareOrdinal", [](const OptText& a, const OptText& b) { return String::CompareOrdinal(Opt(a), Opt(b)); })
        .Args("strA", "strB")
        .StaticMethod("CompareOrdinal", [](const OptText& a, int ia, const OptText& b, int ib, int length) {
            return String::CompareOrdinal(Opt(a), ia, Opt(b), ib, length);
        }).Args("strA", "indexA", "strB", "indexB", "length")
        .StaticMethod("IsNullOrEmpty", [](const OptText& s) { return !s || s->units.empty(); }).Args("value")
        .StaticMethod("Format", [](const OptText& format, const LuaVarArgs& args) {
            if (!format) throw ArgumentNullException("format");
            std::vector<String::FormatArg> list;
            // All arguments are collected before formatting starts, in order, so the first is {0}.
            // A lone plain table supplies its elements: Format("{0}-{1}", {1, 2}) gives "1-2".
            ForEachParam(args, [&](lua_State* L, int idx) { list.push_back(ToFormatArg(L, idx)); });
            return String::Format(format->view(), list);
        }).Args("format", "...")
        .StaticMethod("Copy", [](const OptText& s) {
            if (!s) throw ArgumentNullException("str");
            return s->units;
        }).Args("str")
        .StaticMethod("Concat", [](const LuaVarArgs& args) {
            Units out;
            // Nil contributes nothing, so Concat("a", nil, 1) gives "a1".
            ForEachParam(args, [&](lua_State* L, int idx) { out += DisplayText(L, idx); });
            return out;
        })
        .StaticMethod("Intern", [](const OptText& s) {
            // The text comes back unchanged; null is the one input refused.
            if (!s) throw ArgumentNullException("str");
            return s->units;
        }).Args("str")
        .StaticMethod("IsInterned", [](const OptText& s) {
            if (!s) throw ArgumentNullException("str");
            return s->units;
        }).Args("str")
        .StaticMethod("Join", [](const OptText& sep, const lua::LuaTableRef& values, int start, int count) {
            if (values.isNil()) throw ArgumentNullException("value");
            lua_State* L = values.state();
            // The values table stays on the stack during the loop, and the range checks below can
            // throw, so the guard is what takes it off again on every path.
            lua::detail::TopGuard g{L, lua_gettop(L)};
            values.Push(L);
            int n = static_cast<int>(lua_rawlen(L, -1));
            if (start < 0) throw ArgumentOutOfRangeException("startIndex", "StartIndex cannot be less than zero.");
            if (count < 0) throw ArgumentOutOfRangeException("count", "Count cannot be less than zero.");
            // Written as a subtraction because start + count could overflow an int. Both are known
            // to be non-negative by now, so n - count can't. With n 3 and count 2, start 1 passes
            // and start 2 fails.
            if (start > n - count) throw ArgumentOutOfRangeException("startIndex", "Index and count must refer to a location within the buffer.");
            Units out;
            for (int i = 0; i < count; ++i) {
                // Placed before each element but the first, so there is no trailing separator. A
                // null separator acts like an empty one.
                if (i > 0 && sep) out += sep->units;
                // The script's start is zero-based and Lua arrays begin at 1: start 1 reads slot 2
                // first.
                lua_rawgeti(L, -1, start + i + 1);
                out += DisplayText(L, -1);
                // Puts the table back at -1, where the next lua_rawgeti expects it.
                lua_pop(L, 1);
            }
            return out;
        }).Args("separator", "value", "startIndex", "count")
        .StaticMethod("Join", [](const OptText& sep, const LuaVarArgs& values) {
            Units out;
            // A flag is needed because ForEachParam gives no position, and testing whether out is
            // empty would lose a separator: Join(",", "", "b") must give ",b".
            bool first = true;
            ForEachParam(values, [&](lua_State* L, int idx) {
                if (!first && sep) out += sep->units;
                first = false;
                // Nil elements add no text but keep their separators, so a nil between "a" and "b"
                // gives "a,,b".
                out += DisplayText(L, idx);
            });
            return out;
        }).Args("separator", "...")
        .StaticMethod("op_Equality", [](const OptText& a, const OptText& b) { return Opt(a) == Opt(b); }).Args("a", "b")
        .StaticMethod("op_Inequality", [](const OptText& a, const OptText& b) { return Opt(a) != Opt(b); }).Args("a", "b")
        .StaticProperty("Empty", [] { return std::string(); })
        .Property("Length", &String::Length)
        .Indexer([](const String& s, int index) { return s.At(index); })
        .Meta("__len", &String::Length)
        .Meta("__concat", [](lua_State* L, const LuaVarArgs&) { return DisplayText(L, 1) + DisplayText(L, 2); })
        .ToString([](const String& s) { return s.ToUtf8(); });
}

}  // namespace vanta::game
