// "ListInt", "DictIntStr" and "String" as scripts use them.
#include <string>

#include "lua_test_util.h"
#include "platform/lua/general/general_bind.h"

namespace vanta::lua::test {
namespace {

// Runs tables of short Lua chunks against the ListInt, DictIntStr and String bindings and compares
// what comes back as text. Googletest builds a new fixture for each test, so SetUp binds the three
// classes and some Lua helpers into a fresh state before the test body runs. The body passes its
// table to RunCases, which sends each chunk through Eval and hands the text to ExpectResult. The
// cases of one test share the state, so the chunks keep their variables local; a global would
// still be there for later cases.
class General : public ::testing::Test {
protected:
    // The helpers look up ListInt when called, not when defined, so the bindings need only be in
    // place before the first case. `list` stops at the first nil argument, as ipairs does. `dump`
    // reads from 0 to Count - 1 but fills its table from 1, where table.concat starts; an empty
    // list gives ''. `join` reads from 1 to #t, so it takes Split results as well as a
    // dictionary's Keys and Values.
    void SetUp() override {
        game::BindListInt(s);
        game::BindDictIntStr(s);
        game::BindString(s);
        s.DoString(R"(
            function list(...) local l = ListInt() for _, v in ipairs({...}) do l:Add(v) end return l end
            function dump(l) local t = {} for i = 0, l.Count - 1 do t[#t + 1] = l[i] end return table.concat(t, ' ') end
            function join(t) local o = {} for i = 1, #t do o[i] = tostring(t[i]) end return table.concat(o, '|') end
        )", "setup");
    }
    // Walks the half-open range [begin, end). ExpectResult uses EXPECT checks, which record a
    // failure and go on, so one broken case does not hide those after it. An `expect` starting
    // with 'error: ' needs only part of the message, so 'Collection was modified' is enough; other
    // texts have to match in full, spaces included.
    void RunCases(const Case* begin, const Case* end) {
        for (const Case* c = begin; c != end; ++c) ExpectResult(Eval(s, c->code), c->expect, c->name);
    }
    // Passed to Eval by reference, so what a chunk changes stays for the next one:
    // math.randomseed(7) in the ListInt table also fixes the random numbers of later cases in that
    // test. It does not reach another test, which has a fixture of its own.
    LuaState s;
};

// Lua callbacks run while the list is in the middle of an operation, so several cases misbehave on
// purpose: a predicate adds to the list it filters, ForEach clears it, a comparison contradicts
// itself or answers at random. Changing the list has to raise an error. A contradictory comparison
// must not, and there the cases check only what still has to hold, the count or the set of items,
// not the order.
TEST_F(General, ListInt) {
    // Results are often joined without separators: 'constructors' gives 0, 10, 2 and 3, as a
    // number sets the capacity while a table or list supplies items. Capacity is 4 after the first
    // Add and 8 once the fifth item is in. A failed BinarySearch returns the complement of the
    // insertion point: 4 belongs at index 2 of 1 3 5 7, and ~2 is -3. A comparison returning true
    // puts a before b. Sort(nil) matches no overload, yet nil ending a range form means the
    // default order.
    const Case cases[] = {
        {"constructors", "return ListInt().Count .. ListInt(10).Capacity .. ListInt({4, 5}).Count .. ListInt(list(1, 2, 3)).Count", "01023"},
        {"indexing from 0", "local l = list(7, 8, 9) l[1] = 80 return l[0] .. ' ' .. l[1] .. ' ' .. #l", "7 80 3"},
        {"index out of range", "return list(1)[1]",
         "error: Index was out of range. Must be non-negative and less than the size of the collection."},
        {"negative index", "list(1)[-1] = 2", "error: Index was out of range."},
        {"capacity growth", "local l = ListInt() l:Add(1) local a = l.Capacity for i = 1, 4 do l:Add(i) end return a .. ' ' .. l.Capacity", "4 8"},
        {"capacity below count", "local l = list(1, 2, 3) l.Capacity = 2", "error: capacity was less than the current size."},
        {"trim excess", "local l = ListInt(100) l:Add(1) l:TrimExcess() return l.Capacity", "1"},
        {"Find with a Lua predicate", "return list(1, 4, 9, 16):Find(function(x) return x > 5 end)", "9"},
        {"Find without a match", "return list(1, 2):Find(function(x) return x > 5 end)", "0"},
        {"RemoveAll with a Lua predicate", "local l = list(1, 2, 3, 4, 5, 6) local n = l:RemoveAll(function(x) return x % 2 == 0 end) return n .. ':' .. dump(l)", "3:1 3 5"},
        {"predicate changing the list", "local l = list(1, 2, 3) l:RemoveAll(function(x) l:Add(x) return false end)",
         "error: Collection was modified; enumeration operation may not execute."},
        {"nil predicate", "return list(1):Find(nil)", "error: bad argument #1 to 'ListInt.Find' (function expected, got nil)"},
        {"nil comparison", "list(2, 1):Sort(nil)", "error: no overload of 'ListInt.Sort' takes (nil)"},
        {"BinarySearch range with a nil comparison", "return list(1, 3, 5):BinarySearch(0, 3, 5, nil)", "2"},
        {"FindAll", "return dump(list(1, 2, 3, 4):FindAll(function(x) return x > 2 end))", "3 4"},
        {"FindIndex overloads", "local l = list(5, 6, 5, 6) local p = function(x) return x == 6 end return l:FindIndex(p) .. l:FindIndex(2, p) .. l:FindIndex(0, 1, p)", "13-1"},
        {"FindLast and FindLastIndex", "local l = list(5, 6, 5, 7) local p = function(x) return x < 7 end return l:FindLast(p) .. l:FindLastIndex(p) .. l:FindLastIndex(1, p)", "521"},
        {"FindIndex bad start", "return list(1):FindIndex(5, function() return true end)", "error: Index was out of range."},
        {"Exists and TrueForAll", "local l = list(2, 4) return tostring(l:Exists(function(x) return x == 4 end)) .. tostring(l:TrueForAll(function(x) return x % 2 == 0 end))", "truetrue"},
        {"ForEach", "local s = 0 list(1, 2, 3):ForEach(function(x) s = s + x end) return s", "6"},
        {"ForEach changing the list", "local l = list(1) l:ForEach(function(x) l:Clear() end)", "error: Collection was modified"},
        {"Sort", "local l = list(3, 1, 2) l:Sort() return dump(l)", "1 2 3"},
        {"Sort with a comparison", "local l = list(3, 1, 2) l:Sort(function(a, b) return b - a end) return dump(l)", "3 2 1"},
        {"Sort range", "local l = list(9, 3, 1, 2, 0) l:Sort(1, 3, nil) return dump(l)", "9 1 2 3 0"},
        {"inconsistent comparison stays in bounds", "local l = list(5, 3, 8, 1, 9, 2, 7) l:Sort(function() return 1 end) return l.Count", "7"},
        {"comparison returning a boolean", "local l = list(3, 1, 2) l:Sort(function(a, b) return a < b end) return dump(l)", "1 2 3"},
        {"boolean comparison, descending", "local l = list(3, 1, 2) l:Sort(0, 3, function(a, b) return a > b end) return dump(l)", "3 2 1"},
        {"BinarySearch with a boolean comparison",
         "local l = list(1, 3, 5, 7) local c = function(a, b) return a < b end return l:BinarySearch(5, c) .. ' ' .. l:BinarySearch(4, c)",
         "2 -3"},
        {"random comparison keeps every element",
         "local l = list(5, 3, 8, 1, 9, 2, 7, 3, 3) math.randomseed(7) l:Sort(function() return math.random() < 0.5 end) "
         "local t = l:ToArray() table.sort(t) return table.concat(t, ' ')",
         "1 2 3 3 3 5 7 8 9"},
        {"comparison answering both ways", "local l = list(4, 2, 6) l:Sort(function() return true end) return l.Count", "3"},
        {"comparison result that overflows", "list(2, 1):Sort(function(a, b) return 1 << 40 end)", "error: result must be integer, got number"},
        {"comparison result that is not a number", "list(2, 1):Sort(function(a, b) return 'x' end)", "error: result must be integer, got string"},
        {"BinarySearch", "local l = list(1, 3, 5, 7) return l:BinarySearch(5) .. ' ' .. l:BinarySearch(4)", "2 -3"},
        {"IndexOf and LastIndexOf", "local l = list(1, 2, 1, 2) return l:IndexOf(2) .. l:IndexOf(2, 2) .. l:IndexOf(1, 1, 1) .. l:LastIndexOf(1) .. l:LastIndexOf(2, 2)", "13-121"},
        {"IndexOf bad count", "return list(1, 2):IndexOf(1, 1, 5)", "error: Count must be positive and count must refer to a location within the string/array/collection."},
        {"Insert and InsertRange", "local l = list(1, 4) l:Insert(1, 2) l:InsertRange(2, {3}) l:InsertRange(0, list(0)) return dump(l)", "0 1 2 3 4"},
        {"Insert past the end", "list(1):Insert(3, 0)", "error: Index must be within the bounds of the List."},
        {"AddRange of itself", "local l = list(1, 2) l:AddRange(l) return dump(l)", "1 2 1 2"},
        {"Remove, RemoveAt, RemoveRange", "local l = list(1, 2, 3, 4, 5) local r = l:Remove(3) l:RemoveAt(0) l:RemoveRange(1, 2) return tostring(r) .. ':' .. dump(l) .. ':' .. tostring(l:Remove(42))", "true:2:false"},
        {"RemoveRange out of bounds", "list(1, 2):RemoveRange(1, 5)", "error: Offset and length were out of bounds"},
        {"Reverse", "local l = list(1, 2, 3, 4) l:Reverse(1, 2) local a = dump(l) l:Reverse() return a .. ':' .. dump(l)", "1 3 2 4:4 2 3 1"},
        {"GetRange copies", "local l = list(1, 2, 3) local r = l:GetRange(1, 2) r[0] = 9 return dump(r) .. ':' .. dump(l)", "9 3:1 2 3"},
        {"ToArray is a Lua table from 1", "local t = list(5, 6):ToArray() return #t .. ':' .. t[1] .. t[2]", "2:56"},
        {"Contains", "return tostring(list(1, 2):Contains(2)) .. tostring(list(1):Contains(3))", "truefalse"},
        {"AsReadOnly shares and refuses changes", "local l = list(1) local r = l:AsReadOnly() l:Add(2) return r.Count", "2"},
        {"read-only Add", "list(1):AsReadOnly():Add(2)", "error: Collection is read-only."},
        {"ipairs from 0, ending after the last item", "local o = {} for i, v in ipairs(list(7, 8)) do o[#o + 1] = i .. '=' .. v end return table.concat(o, ' ')", "0=7 1=8"},
        {"ipairs of an empty list", "local n = 0 for _ in ipairs(ListInt()) do n = n + 1 end return n", "0"},
        {"pairs from 0", "local o = {} for i, v in pairs(list(7, 8)) do o[#o + 1] = i .. '=' .. v end return table.concat(o, ' ')", "0=7 1=8"},
        {"pairs while changing", "local l = list(1, 2) for i, v in pairs(l) do l:Add(v) end", "error: Collection was modified"},
        {"Clear", "local l = list(1, 2) l:Clear() return l.Count", "0"},
        {"non-integer item", "list(1):Add(1.5)", "error: bad argument #1 to 'ListInt.Add' (integer expected, got number)"},
        {"tostring", "return tostring(list(1, 2))", "ListInt (Count = 2)"},
    };
    // The array gives its own size, so a new case needs no count kept in step. Chained calls work
    // on what the call before left: in the Remove case 1 2 3 4 5 loses the value 3, then index 0,
    // then two items from index 1, which leaves 2. LastIndexOf(2, 2) on 1 2 1 2 starts at index 2
    // and walks down to 1.
    RunCases(std::begin(cases), std::end(cases));
    // A bad result is the comparison's fault, not the line that called Sort.
    std::string got = Eval(s, "list(2, 1):Sort(function(a, b) return 1 << 40 end)");
    // rfind with position 0 matches only at the very start. The table's case would also pass with
    // a position such as 'case:1:' before the message, since ExpectResult looks for its text
    // anywhere. The low 32 bits of 1 << 40 are all 0, so cutting the result down to them would
    // read as 'equal' instead of raising an error.
    EXPECT_EQ(got.rfind("error: result must be integer", 0), 0u) << got;
}

// Checks where the dictionary departs from a plain Lua table: reading an absent key raises an
// error instead of giving nil, a key added with nil stays present, and Add refuses a key that the
// indexer would overwrite. TryGetValue asks without an error; it returns the flag first, then the
// value, which is nil on a miss.
TEST_F(General, DictIntStr) {
    // Iteration follows the storage slots, not the order of insertion: after adding 1, 2, 3 and
    // removing 2, key 4 takes the freed middle slot, so Keys reads 1|4|3 and Values a|d|c in step.
    // Removing the current key during pairs is allowed, whereas adding one makes the loop fail.
    // The copy constructor copies the entries, so changing e[1] leaves d[1] at 'a'. GetObjectData
    // fills the Lua table it is given, and KeyValuePairs there counts from 1.
    const Case cases[] = {
        {"add and index", "local d = DictIntStr() d:Add(1, 'one') d[2] = 'two' return d[1] .. d[2] .. d.Count", "onetwo2"},
        {"duplicate key", "local d = DictIntStr() d:Add(1, 'a') d:Add(1, 'b')", "error: An item with the same key has already been added. Key: 1"},
        {"missing key", "return DictIntStr()[5]", "error: The given key '5' was not present in the dictionary."},
        {"indexer replaces", "local d = DictIntStr() d[1] = 'a' d[1] = 'b' return d[1] .. d.Count", "b1"},
        {"null values", "local d = DictIntStr() d:Add(3, nil) return tostring(d[3]) .. tostring(d:ContainsKey(3)) .. tostring(d:ContainsValue(nil))", "niltruetrue"},
        {"TryGetValue", "local d = DictIntStr() d[4] = 'x' local a, b = d:TryGetValue(4) local c, e = d:TryGetValue(5) return tostring(a) .. b .. tostring(c) .. tostring(e)", "truexfalsenil"},
        {"Remove", "local d = DictIntStr() d[1] = 'a' return tostring(d:Remove(1)) .. tostring(d:Remove(1)) .. d.Count", "truefalse0"},
        {"order reuses freed slots", "local d = DictIntStr() d[1] = 'a' d[2] = 'b' d[3] = 'c' d:Remove(2) d[4] = 'd' return join(d.Keys) .. ' ' .. join(d.Values)", "1|4|3 a|d|c"},
        {"pairs", "local d = DictIntStr() d[10] = 'x' d[20] = 'y' local o = {} for k, v in pairs(d) do o[#o + 1] = k .. v end return table.concat(o, ',')", "10x,20y"},
        {"adding while iterating", "local d = DictIntStr() d[1] = 'a' for k in pairs(d) do d[k + 100] = 'z' end", "error: Collection was modified"},
        {"removing while iterating is allowed", "local d = DictIntStr() d[1] = 'a' d[2] = 'b' for k in pairs(d) do d:Remove(k) end return d.Count", "0"},
        {"ContainsValue", "local d = DictIntStr() d[1] = 'a' return tostring(d:ContainsValue('a')) .. tostring(d:ContainsValue('b'))", "truefalse"},
        {"copy constructor", "local d = DictIntStr() d[1] = 'a' local e = DictIntStr(d) e[1] = 'b' return d[1] .. e[1]", "ab"},
        {"negative capacity", "return DictIntStr(-1)", "error: Non-negative number required."},
        {"Comparer", "local c = DictIntStr().Comparer return tostring(c:Equals(2, 2)) .. c:GetHashCode(7)", "true7"},
        {"GetObjectData", "local d = DictIntStr() d[5] = 'five' local info = {} d:GetObjectData(info, nil) return info.Version .. ' ' .. info.KeyValuePairs[1].Key .. info.KeyValuePairs[1].Value .. ' ' .. info.HashSize", "1 5five 1"},
        {"GetObjectData without info", "DictIntStr():GetObjectData(nil, nil)", "error: Value cannot be null."},
        {"OnDeserialization", "local d = DictIntStr() d:OnDeserialization(nil) return d.Count", "0"},
        {"Clear and length", "local d = DictIntStr() d[1] = 'a' local n = #d d:Clear() return n .. #d", "10"},
    };
    // Each case makes its own dictionary, so a new one can go anywhere in the table. '10' in
    // 'Clear and length' is a length of 1 before Clear and 0 after it; 'true7' is Equals followed
    // by the hash code of 7, which is 7 itself.
    RunCases(std::begin(cases), std::end(cases));
}

// Uses String both as an object and as a set of functions whose first argument may be a plain Lua
// string. Positions and lengths count UTF-16 units from 0, though Lua holds bytes: 'h' and U+E9
// take one unit and U+1F600 two, so Length is 4. Tables handed back by Split and ToCharArray count
// from 1.
TEST_F(General, String) {
    // In Split, a 2 in third place trims the entries when it comes last, but limits the result to
    // two parts when a fourth argument follows. LastIndexOf needs the whole match at or before its
    // start: 'bc' from 3 in 'abcabc' is at 1, not 4. 'Compare kinds' reads -1, 0, 32, -1, where 32
    // is the distance between units 97 and 65. CompareTo puts 'a' before 'B' although 97 is above
    // 66. Normalize with 2 turns U+E9 into two units, and the default form joins them again.
    const Case cases[] = {
        {"constructors as text", "return tostring(String('abc')) .. tostring(String('x', 3)) .. tostring(String({72, 105})) .. tostring(String({65, 66, 67}, 1, 2))", "abcxxxHiBC"},
        {"Length counts UTF-16 units", "return String('h\\u{E9}\\u{1F600}').Length", "4"},
        {"indexing", "return String('AB')[1]", "66"},
        {"indexing out of range", "return String('AB')[2]", "error: Index was outside the bounds of the array."},
        {"Lua strings as self", "return String.Trim('  x  ') .. '|' .. String('  y '):Trim()", "x|y"},
        {"Trim with chars", "return String.Trim('xxhixx', 'x') .. String.TrimStart('--a-', '-') .. String.TrimEnd('--a-', '-')", "hia---a"},
        {"Substring", "return String.Substring('hello', 1, 3) .. String.Substring('hello', 3)", "elllo"},
        {"Substring out of range", "return String.Substring('abc', 2, 5)", "error: Index and length must refer to a location within the string."},
        {"Substring in UTF-16 units", "return String.Substring('\\u{E9}t\\u{E9}', 1)", "t\u00E9"},
        {"Split on a string", "return join(String.Split('a,b,,c', ','))", "a|b||c"},
        {"Split removing empty entries", "return join(String.Split('a,b,,c', ',', 1))", "a|b|c"},
        {"Split with a count", "return join(String.Split('a,b,c', ',', 2, 0))", "a|b,c"},
        {"Split on chars", "return join(String.Split('a;b,c', {59, 44}))", "a|b|c"},
        {"Split on strings", "return join(String.Split('a--b++c', {'--', '++'}))", "a|b|c"},
        {"Split on white space", "return join(String.Split(' a  b '))", "|a||b|"},
        {"Split trimming entries", "return join(String.Split(' a , b ', ',', 2))", "a|b"},
        {"StartsWith and EndsWith", "return tostring(String.StartsWith('Hello', 'He')) .. tostring(String.EndsWith('Hello', 'LO')) .. tostring(String.EndsWith('Hello', 'LO', 5))", "truefalsetrue"},
        {"IndexOf forms", "local s = 'abcabc' return String.IndexOf(s, 'c') .. String.IndexOf(s, 'bc', 2) .. String.IndexOf(s, 98) .. String.IndexOf(s, 'x')", "241-1"},
        {"IndexOf ignoring case", "return String.IndexOf('ABC', 'bc', 0, 3, 5)", "1"},
        {"IndexOf bad start", "return String.IndexOf('abc', 'a', 4)", "error: Index was out of range."},
        {"LastIndexOf forms", "local s = 'abcabc' return String.LastIndexOf(s, 'b') .. String.LastIndexOf(s, 'bc', 3) .. String.LastIndexOf(s, 97)", "413"},
        {"IndexOfAny and LastIndexOfAny", "return String.IndexOfAny('hello', 'lo') .. String.LastIndexOfAny('hello', 'lo')", "24"},
        {"Contains", "return tostring(String.Contains('hello', 'ell')) .. tostring(String.Contains('hello', 'xyz'))", "truefalse"},
        {"Replace", "return String.Replace('a-b-c', '-', '+') .. String.Replace('aXbXc', 'X', '') .. String.Replace('abc', 98, 66)", "a+b+cabcaBc"},
        {"Replace empty old value", "return String.Replace('abc', '', 'x')", "error: String cannot be of zero length."},
        {"Insert, Remove, Pad", "return String.Insert('ac', 1, 'b') .. String.Remove('abcd', 2) .. String.Remove('abcd', 1, 2) .. String.PadLeft('7', 3, '0') .. String.PadRight('x', 3) .. '|'", "abcabad007x  |"},
        {"Remove out of range", "return String.Remove('ab', 5)", "error: startIndex must be less than length of string."},
        {"case mapping keeps the length", "return String.ToUpper('stra\\u{DF}e') .. String.ToLower('\\u{C9}A') .. String.ToUpperInvariant('i')", "STRA\u00DFE\u00E9aI"},
        {"Normalize", "local d = String.Normalize('\\u{E9}', 2) return String('\\u{E9}').Length .. String(d).Length .. tostring(String.IsNormalized(d)) .. tostring(String.IsNormalized(d, 2)) .. String(String.Normalize(d)).Length", "12falsetrue1"},
        {"bad normalization form", "return String.Normalize('a', 3)", "error: Invalid or unsupported normalization form."},
        {"CompareTo follows the collation", "return String.CompareTo('a', 'B') .. String.CompareTo('b', 'a') .. String.CompareTo('a', 'a') .. String.CompareTo('a', nil)", "-1101"},
        {"Compare kinds", "return String.Compare('a', 'A') .. String.Compare('a', 'A', true) .. String.Compare('a', 'A', 4) .. String.Compare(nil, 'a')", "-1032-1"},
        {"Compare ranges", "return String.Compare('xabc', 1, 'abd', 0, 2)", "0"},
        {"Compare bad kind", "return String.Compare('a', 'b', 9)", "error: The string comparison type passed in is currently not supported."},
        {"CompareOrdinal", "return String.CompareOrdinal('a', 'b') .. String.CompareOrdinal('ab', 'a')", "-11"},
        {"IsNullOrEmpty", "return tostring(String.IsNullOrEmpty(nil)) .. tostring(String.IsNullOrEmpty('')) .. tostring(String.IsNullOrEmpty('a'))", "truetruefalse"},
        {"Format", "return String.Format('{0} + {1} = {2}', 1, 2.5, 'x')", "1 + 2.5 = x"},
        {"Format specifiers", "return String.Format('{0:D3}|{1:F2}|{2:N0}|{3:X}|{4,4}|{5,-3}|', 7, 2.345, 1234567, 255, 'r', 'l')", "007|2.35|1,234,567|FF|   r|l  |"},
        {"Format custom numbers", "return String.Format('{0:0.00}|{1:#,##0}|{2:0%}', 3.14159, 12345, 0.25)", "3.14|12,345|25%"},
        {"Format values", "return String.Format('{0}{1}{2}{3}', true, nil, 2.0, String('s'))", "True2s"},
        {"Format escapes", "return String.Format('{{{0}}}', 5)", "{5}"},
        {"Format from a table", "return String.Format('{0}-{1}', {'a', 'b'})", "a-b"},
        {"Format missing argument", "return String.Format('{1}', 1)", "error: Index (zero based) must be greater than or equal to zero"},
        {"Format bad text", "return String.Format('{0', 1)", "error: Input string was not in a correct format."},
        {"Concat and Join", "return String.Concat('a', 1, nil, true) .. '|' .. String.Join(', ', {'x', 'y'}) .. '|' .. String.Join('-', 1, 2, 3) .. '|' .. String.Join('/', {'a', 'b', 'c'}, 1, 2)", "a1True|x, y|1-2-3|b/c"},
        {"Copy, Intern, IsInterned", "return String.Copy('a') .. String.Intern('b') .. String.IsInterned('c')", "abc"},
        {"Empty", "return '[' .. String.Empty .. ']'", "[]"},
        {"equality", "return tostring(String('a') == String('a')) .. tostring(String.op_Equality('a', String('a'))) .. tostring(String.op_Inequality('a', 'b'))", "truetruetrue"},
        {"concatenation", "return String('a') .. 'b' .. String('c')", "abc"},
        {"String where text is expected", "return String.Split(String('a b'), String(' '))[2]", "b"},
        {"ToCharArray", "local t = String.ToCharArray('hi') return #t .. ':' .. t[1] .. ',' .. t[2]", "2:104,105"},
        {"GetTypeCode", "return String.GetTypeCode('x')", "18"},
        {"length operator", "return #String('abc')", "3"},
        // Text that is not well-formed UTF-8 passes through byte for byte: each bad
        // byte is one unit (U+DC80..U+DCFF), a lone encoded surrogate is one unit.
        {"bad bytes are units", "return String('a\\xFF\\xC0\\x80').Length .. String('\\xED\\xA0\\x80').Length", "41"},
        {"unchanged text keeps its bytes", "return tostring(String('a\\xFFb')) .. String.Trim(' \\xC3 ') .. String.Replace('\\xED\\xA0\\x80', 'x', 'y') .. String.ToUpper('\\xFE')", "a\xFF" "b\xC3\xED\xA0\x80\xFE"},
        {"bad bytes can be searched and cut", "return String.IndexOf('ab\\xFF', '\\xFF') .. String.Replace('a\\xFFb', '\\xFF', '-') .. String.Substring('\\xE4\\xB8\\xAD\\xE4', 1)", "2a-b\xE4"},
        {"concatenation keeps bad bytes", "return String.Concat('\\x80', String('\\xBF')) .. String.Join('\\xFF', {'a', 'b'})", "\x80\xBF" "a\xFF" "b"},
    };
    // A doubled backslash in `code` leaves the escape for Lua to decode, while a single one in
    // `expect` is already a byte in C++. A C++ hex escape takes in every hex digit after it, so a
    // literal is split where a 'b' follows FF. In the Substring case E4 B8 AD is one unit, so
    // cutting at 1 leaves the lone E4.
    RunCases(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace vanta::lua::test
