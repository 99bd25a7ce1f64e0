-- Script routines on the framework's host: the yield forms, stopping, errors.
local log = {}
local function mark(what) log[#log + 1] = what .. "@" .. Time.frameCount end
local start = Time.frameCount
local h = VantaHelper.StartRoutine(function()
    mark("a")
    coroutine.yield()
    mark("b")
    coroutine.yield(0.25)  -- 0.1 s frames: three frames later at the latest
    mark("c")
    local ready = false
    Vanta.Scheduler.Timeout(function() ready = true end, 0.3)
    coroutine.yield(function() return ready end)
    mark("d")
end)
check(h ~= nil and not h.isDone, "a running routine's handle")
eq(log[1], "a@" .. start, "runs at once up to its first yield")

local stopped = VantaHelper.StartRoutine(function()
    coroutine.yield()
    check(false, "a stopped routine never resumes")
end)
VantaHelper.StopRoutine(stopped)

expect_logged_error("routine failed on purpose")
VantaHelper.StartRoutine(function()
    coroutine.yield()
    error("routine failed on purpose")
end)

local waiter = VantaHelper.StartRoutine(function()
    coroutine.yield(h)
    mark("after")
end)

local frames = 0
Vanta.Scheduler.Update(function()
    frames = frames + 1
    if frames == 12 then
        eq(log[2], "b@" .. (start + 1), "a bare yield waits one frame")
        check(log[3] ~= nil and log[3]:sub(1, 2) == "c@", "the seconds wait ended")
        check(log[4] ~= nil and log[4]:sub(1, 2) == "d@", "the predicate wait ended")
        eq(log[5] and log[5]:sub(1, 6), "after@", "waiting on another routine's handle")
        check(h.isDone and waiter.isDone, "both are done")
        done()
    end
end)
