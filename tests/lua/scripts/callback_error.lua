-- A script error inside a scheduled callback is logged with its message and
-- the rest of the frame goes on.
expect_logged_error("boom from a timeout")
local after = false
Vanta.Scheduler.Timeout(function() error("boom from a timeout") end)
Vanta.Scheduler.Timeout(function() after = true end)
local frames = 0
Vanta.Scheduler.Update(function() frames = frames + 1 end, 3)
steps({
    function() end,
    function() eq(after, true, "the next task of the same frame ran") end,
    function() end,
    function() eq(frames, 3, "every-frame tasks kept running") end,
})
