-- VantaTween and the Vanta.Tweening handles through the real host: defaults of
-- the overloads, the kill callback, stale references, shakes, ToInt.
local T = VantaTween
local E = Vanta.Tweening.Ease
local LoopType = Vanta.Tweening.LoopType

-- Enumerations carry the engine's codes.
eq(E.Linear, 1, "Ease.Linear")
eq(E.FlashInOut, 35, "Ease.FlashInOut")
eq(LoopType.Yoyo, 1, "LoopType.Yoyo")
eq(Vanta.Tweening.UpdateType.Fixed, 2, "UpdateType.Fixed")
eq(Vanta.Tweening.RotateMode.LocalAxisAdd, 3, "RotateMode.LocalAxisAdd")
eq(Vanta.Tweening.PathType.CatmullRom, 1, "PathType.CatmullRom")
eq(Vanta.Tweening.PathMode.Sidescroller2D, 3, "PathMode.Sidescroller2D")
for name, code in pairs({Linear = 1, QuadOut = 6, ElasticInOut = 25, BounceOut = 30, Flash = 32}) do
    eq(E[name], code, "Ease." .. name)
end

-- Every frame: the plan's steps run at their frame numbers.
local frame = 0
local plan = {}
local function at(n, f) plan[#plan + 1] = {n, f} end

-- ToInt from 0 to 10 over one second: integers only, ending with 10.
local ints = {}
local intTween = T.ToInt(function(v) ints[#ints + 1] = v end, 0, 10, 1)
check(intTween ~= nil, "ToInt returns a handle")

-- An auto-killed tween runs the kill callback once; OnKill twice keeps the second.
local firstKill, secondKill = 0, 0
local f1 = T.ToFloat(function() end, 0, 1, 0.2)
eq(f1:OnKill(function() firstKill = firstKill + 1 end), f1, "OnKill returns the handle")
f1:OnKill(function() secondKill = secondKill + 1 end)

-- Bad ease codes are refused.
contains(error_of(function() f1:SetEase(0) end), "Ease codes run from 1", "SetEase(0)")
contains(error_of(function() f1:SetEase(36) end), "Ease codes run from 1", "SetEase(36)")
eq(f1:SetEase(E.FlashInOut), f1, "SetEase(35) chains")

-- A shake of a transform's position without a strength moves it by up to 1.
local shaken = SceneObject("shaken").transform
local shakeMax = 0
T.DOShakePosition(shaken, 0.5):OnUpdate(function()
    local x, y, z = shaken:GetLocalPosition()
    shakeMax = math.max(shakeMax, math.abs(x), math.abs(y), math.abs(z))
end)

-- A path through a table of points, reporting the waypoints it passes.
local walker = SceneObject("walker").transform
local waypoints = {}
T.DOPath(walker, {Vector3(1, 0, 0), Vector3(1, 1, 0)}, 0.4, Vanta.Tweening.PathType.CatmullRom)
 :OnWaypointChange(function(i) waypoints[#waypoints + 1] = i end)

-- Kill(target) stops every shortcut tween on the transform.
local mover = SceneObject("mover").transform
T.DOMove(mover, 5, 0, 0, 1)
T.DOScale(mover, 2, 1)
T.DOLocalRotate(mover, 0, 90, 0, 1)
check(T.IsTweening(mover), "IsTweening(transform)")

-- Complete without the flag skips callbacks; Kill without it does not complete.
local completed = 0
local c1 = T.ToFloat(function() end, 0, 1, 5):SetId("c1"):OnComplete(function() completed = completed + 1 end)
local k1value = -1
local k1 = T.ToFloat(function(v) k1value = v end, 0, 1, 5):SetId("k1"):SetEase(E.Linear)

-- Rewind and Restart without the flag include the delay.
local delayed = -1
local d1 = T.ToFloat(function(v) delayed = v end, 0, 10, 1):SetDelay(0.5):SetEase(E.Linear):SetId("d"):SetAutoKill(false)

-- A sequence of handles with a callback between them.
local seqOrder = {}
local seq = T.Sequence()
seq:Append(T.ToFloat(function() end, 0, 1, 0.2):OnComplete(function() seqOrder[#seqOrder + 1] = "a" end))
   :AppendCallback(function() seqOrder[#seqOrder + 1] = "cb" end)
   :Append(T.ToFloat(function() end, 0, 1, 0.2):OnComplete(function() seqOrder[#seqOrder + 1] = "b" end))
   :OnComplete(function() seqOrder[#seqOrder + 1] = "done" end)
contains(error_of(function() f1:Append(seq) end), "Append", "a Tweener has no sequence members")

at(1, function()
    eq(T.Kill(mover), 3, "Kill(transform) kills its three shortcut tweens")
    check(not T.IsTweening(mover), "none left on it")
    eq(T.Complete("c1"), 1, "Complete by id")
    eq(completed, 0, "without callbacks")
    eq(T.Kill("k1"), 1, "Kill by id")
    check(k1value < 0.5, "a kill does not complete")
end)

local stale
at(5, function()
    eq(firstKill, 0, "a replaced kill callback never runs")
    eq(secondKill, 1, "the kill callback ran once")
    -- f1 is killed: its reference is stale and steers nothing.
    stale = f1
    local next = T.ToFloat(function() end, 0, 1, 10):SetId("next")
    eq(stale:SetLoops(-1), stale, "a stale call returns the reference")
    stale:SetTimeScale(0); stale:SetDelay(3)
    eq(T.IsTweening("next"), true, "the next tween is untouched")
    local s2 = T.Sequence()
    s2:Append(stale)  -- passes no tween: the sequence's own checks refuse it
    eq(T.Kill(s2), 0, "a sequence is no target of itself")
    s2:SetId("s2")
    eq(T.Kill("s2"), 1, "the empty sequence is killed by id")
    T.Kill("next")
end)

at(8, function()
    -- d1 played 0.3 s past its delay
    check(delayed > 0, "the delayed tween moved")
    eq(T.Rewind("d"), 1, "Rewind by id")
    eq(delayed, 0, "rewound")
    eq(T.Play("d"), 1, "Play by id")
end)

at(10, function()
    eq(delayed, 0, "Rewind kept the delay: still waiting")
    eq(T.Restart("d"), 1, "Restart by id")
end)

at(13, function()
    eq(delayed, 0, "Restart kept the delay too")
end)

at(16, function()
    check(delayed > 0, "playing after the delay")
    eq(T.Restart("d", false), 1, "Restart without the delay")
end)

at(17, function()
    check(delayed > 0, "no delay this time")
    eq(T.Kill("d"), 1, "kill it")
end)

at(20, function()
    eq(ints[#ints], 10, "ToInt ends at 10")
    for _, v in ipairs(ints) do check(math.type(v) == "integer", "integer value " .. tostring(v)) end
    check(shakeMax > 0 and shakeMax <= 1, "shake within 1, got " .. shakeMax)
    eq(table.concat(seqOrder, ","), "a,cb,b,done", "sequence order")
    eq(waypoints[#waypoints], 2, "the path's last waypoint")
    eq(math.type(waypoints[1]), "integer", "waypoints are integers")
    local wx, wy = walker:GetPosition()
    check(math.abs(wx - 1) < 1e-4 and math.abs(wy - 1) < 1e-4, "the path ends on its last point")
    eq(T.TotalPlayingTweens(), 0, "all done")
    eq(T.KillAll(), 0, "nothing left to kill")
end)

Vanta.Scheduler.Update(function()
    frame = frame + 1
    for _, p in ipairs(plan) do
        if p[1] == frame then
            local ok, err = pcall(p[2])
            if not ok then TEST_FAILURES[#TEST_FAILURES + 1] = "frame " .. frame .. ": " .. tostring(err) end
        end
    end
    if frame >= 21 then TEST_DONE = true end
end)
