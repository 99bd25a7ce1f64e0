-- The locale from Lua: loading language files, Set, GetText with arguments,
-- language switches and onLocalized, missing keys.
local Locale = Vanta.Locale
local Language = Vanta.Language

eq(Locale.language, nil, "no language at start")
eq(Locale.GetText("title"), "title", "before any table a key reads as itself")

write_resource("Lang/en.txt", table.concat({
    "title=Hello",
    "",
    "greet=Hi {0}, you have {1} new {2}",
    "multi=one\\ntwo",
    "eq=a=b",
    "=empty key",
    "no separator here",
    "braces={{0}} and {0,5}|{0,-5}|",
    "money={0:F2} {1:N0} {2:X4}",
    "title=Hello again",
}, "\n"))
write_resource("Lang/en_extra.txt", "extra=more\r\ngreet=Hey {0}\n")
write_resource("Lang/de.txt", "title=Hallo\ngreet=Hallo {0}\n")

local events = {}
Locale.onLocalized = function() events[#events + 1] = Locale.language end

-- Loading the current language's table raises the events only once it is current.
Locale.Load(Language.English, { "Lang/en", "Lang/missing" })
eq(#events, 0, "loading a language that is not current raises nothing")
Locale.language = Language.English
eq(#events, 1, "switching raises onLocalized")
eq(events[1], "en", "with the new language set")
eq(Locale.GetText("title"), "Hello again", "a later line replaces an earlier one")
eq(Locale.GetText("multi"), "one\ntwo", "backslash-n is a line break")
eq(Locale.GetText("eq"), "a=b", "the first = splits")
eq(Locale.GetText(""), "empty key", "a line starting with = has the empty key")
eq(Locale.GetText("no separator here"), "no separator here", "a line without = is skipped")
eq(Locale.GetText("greet", "Ann", 3, "letters"), "Hi Ann, you have 3 new letters", "arguments")
eq(Locale.GetText("braces"), "{{0}} and {0,5}|{0,-5}|", "without arguments the text is as stored")
eq(Locale.GetText("braces", "x"), "{0} and     x|x    |", "doubled braces and alignment")
eq(Locale.GetText("money", 2.5, 1234567, 255), "2.50 1,234,567 00FF", "numeric formats")
-- Other values print as tostring shows them; a __tostring that raises is an error of
-- the call, never an unwind through the host.
local point = setmetatable({}, { __tostring = function() return "(1, 2)" end })
eq(Locale.GetText("greet", point, 3, "pens"), "Hi (1, 2), you have 3 new pens", "__tostring of an argument")
local broken = setmetatable({}, { __tostring = function() error("no text for you") end })
contains(error_of(Locale.GetText, "greet", broken, 3, "pens"), "no text for you", "a raising __tostring")
eq(Locale.GetText("missing.key", 1), "missing.key", "a missing key returns the key, unformatted")
contains(error_of(Locale.GetText, "greet", "Ann"), "GetText", "too few arguments is an error")
contains(error_of(Locale.GetText, 5), "string", "the key must be a string")

Locale.language = Language.English
eq(#events, 1, "the same language again raises nothing")

-- Later files win; a carriage return stays part of the line.
Locale.Load(Language.English, { "Lang/en", "Lang/en_extra" })
eq(#events, 2, "loading the current language raises onLocalized")
eq(Locale.GetText("greet", "Bo"), "Hey Bo", "the later file's value wins")
eq(Locale.GetText("extra"), "more\r", "the carriage return stays in the value")

-- A language without a table keeps the previous texts until one arrives.
Locale.language = Language.German
eq(#events, 3, "a switch to a language without a table still raises")
eq(Locale.GetText("title"), "Hello again", "the previous texts stay")
Locale.Load(Language.German, { "Lang/de" })
eq(#events, 4, "its Load raises again")
eq(Locale.GetText("greet", "Ann"), "Hallo Ann", "and switches the texts")
eq(Locale.GetText("multi"), "multi", "no fallback to another language")

-- Set: a ready table; nil gives an empty one.
Locale.Set(Language.French, { title = "Bonjour", count = "{0} fois" })
eq(#events, 4, "Set of another language raises nothing")
Locale.language = Language.French
eq(Locale.GetText("count", 2), "2 fois", "a table from Set")
Locale.Set(Language.French, nil)
eq(#events, 6, "Set of the current language raises")
eq(Locale.GetText("title"), "title", "nil replaced the table by an empty one")
Locale.language = Language.English
eq(Locale.GetText("title"), "Hello again", "back to English: its table is kept")

-- The language catalogue.
eq(Language.ChineseSimplified, "zh-CN", "ChineseSimplified")
eq(Language.Punjabi, "ma", "Punjabi")
eq(Language.Hebrew, "iw", "Hebrew")
contains(error_of(function() Locale.language = nil end), "", "clearing the language is refused")
eq(Locale.language, "en", "and changes nothing")
done()
