-- The scheduler driven from Lua: callables are keyed by the Lua function.
local S = Vanta.Scheduler
local runs = 0
local function f() runs = runs + 1 end
local id1 = S.Timeout(f)
local id2 = S.Timeout(f, 5)
eq(id1, id2, "the same function scheduled twice keeps one task")

local removedRuns = 0
local function g() removedRuns = removedRuns + 1 end
S.Update(g)
eq(S.Remove(g), true, "Remove by function")
eq(S.Remove(g), false, "a second Remove finds nothing")

-- A nil callable is a bad argument, refused before the framework sees it.
contains(error_of(S.Timeout, nil), "bad argument #1 to 'Vanta.Scheduler.Timeout' (function expected, got nil)", "Timeout(nil)")
contains(error_of(S.Interval, nil, 1), "Vanta.Scheduler.Interval", "Interval(nil, 1)")
contains(error_of(VantaHelper.StartRoutine, nil), "bad argument #1 to 'VantaHelper.StartRoutine'", "StartRoutine(nil)")
eq(S.Remove(nil), false, "Remove(nil) finds nothing")
local px = S.Proxy.Get()
eq(px:Remove(nil), false, "and so does a proxy's")
S.Proxy.Release(px)

local byId = 0
local id = S.Interval(function() byId = byId + 1 end, 0)
eq(S.Remove(id), true, "Remove by id")
eq(S.Remove(id), false, "the id is gone")

-- Two closures with their own upvalues are two functions: two tasks. (Lua 5.3
-- reuses a closure whose upvalues are all the same, so each gets its own.)
local made = 0
local function make()
    local mine = 0
    return function() mine = mine + 1 made = made + 1 end
end
check(S.Timeout(make()) ~= S.Timeout(make()), "different functions, different tasks")

-- Interval overloads by argument types: (f, interval, repeat, delay).
local counted = 0
S.Interval(function() counted = counted + 1 end, 0.1, 2, 0.1)

-- The proxy: Remove(f) for a function it did not schedule reports true but
-- leaves the task; Release removes what it scheduled.
local P = Vanta.Scheduler.Proxy
local proxy = P.Get()
local owned, foreign = 0, 0
local function ownedFn() owned = owned + 1 end
local function foreignFn() foreign = foreign + 1 end
proxy:Update(ownedFn)
S.Update(foreignFn)
eq(proxy:Remove(foreignFn), true, "Remove(action) of a live task not its own")
P.Release(proxy)

contains(error_of(S.Timeout, 5), "Timeout", "a number is not an action")
contains(error_of(S.Interval, f, -1), "ArgumentOutOfRange", "a negative interval is refused")

steps({
    function() end,
    function()
        eq(runs, 1, "the kept task ran once, on the next step")
        eq(removedRuns, 0, "a removed task never runs")
        eq(byId, 0, "removed by id")
        eq(made, 2, "both closures ran")
        eq(owned, 0, "released proxy tasks stop")
        check(foreign >= 1, "the foreign task kept running")
        S.Remove(foreignFn)
        S.Timeout(function() end, 0.5)  -- lets the interval finish
    end,
    function() end,
    function() end,
    function() end,
    -- 0.1 s frames: the first run comes 0.2 s after scheduling, the second 0.1 s later.
    function() eq(counted, 2, "interval with a delay ran its two repeats") end,
    function() end,
    function() eq(counted, 2, "and stopped") end,
})
