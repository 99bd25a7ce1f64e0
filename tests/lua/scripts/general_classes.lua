-- DictIntStr and String as scripts use them.
local d = DictIntStr()
d:Add(7, "seven")
d[8] = "eight"
local ok, v = d:TryGetValue(7)
eq(ok, true, "TryGetValue finds")
eq(v, "seven", "and returns the value")
ok = d:TryGetValue(9)
eq(ok, false, "a missing key")
check(error_of(function() d:Add(7, "again") end) ~= nil, "adding a key twice is an error")
eq(d.Count, 2, "two entries")

eq(String.Format("{0}-{1}", "a", 3), "a-3", "String.Format")
eq(String("  x  "):Trim(), "x", "Trim")
eq(String.IsNullOrEmpty(""), true, "IsNullOrEmpty")
local parts = String.Split("a,b,c", ",")
eq(#parts, 3, "Split")
done()
