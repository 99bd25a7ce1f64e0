-- "ListInt" with Lua predicates, comparisons and producers.
local l = ListInt()
for _, v in ipairs({5, 8, 13, 21, 34}) do l:Add(v) end
eq(l:Find(function(v) return v > 10 end), 13, "Find with a Lua predicate")
eq(l:Find(function(v) return v > 100 end), 0, "Find without a match gives 0")
eq(l:FindIndex(function(v) return v % 2 == 0 end), 1, "FindIndex from 0")
eq(l:RemoveAll(function(v) return v % 2 == 0 end), 2, "RemoveAll with a Lua predicate")
eq(l.Count, 3, "three values left")
eq(l[0], 5, "indexing from 0")
eq(l[2], 21, "the last one")
check(error_of(function() return l[3] end) ~= nil, "past the end is an error")
check(l:Exists(function(v) return v == 13 end), "Exists")
check(l:TrueForAll(function(v) return v % 2 == 1 end), "TrueForAll")

-- A predicate that raises stops the call with the error; the list is unchanged.
contains(error_of(function() l:RemoveAll(function() error("bad predicate") end) end), "bad predicate", "error")
eq(l.Count, 3, "nothing removed by a failed RemoveAll")
-- A predicate must be a function.
check(error_of(function() l:Find(42) end) ~= nil, "a number is not a predicate")

l:Sort(function(a, b) return b - a end)
eq(l[0], 21, "Sort with a Lua comparison")
local sum = 0
l:ForEach(function(v) sum = sum + v end)
eq(sum, 39, "ForEach")
done()
