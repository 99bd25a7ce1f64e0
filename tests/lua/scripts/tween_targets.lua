-- VantaTween's shortcuts on cameras, UI rectangles, audio sources and trails
-- through the real host: the shake bounds without a strength (camera 3, UI
-- rectangle 100), per-axis strengths, the end values, and Kill by component.
local T = VantaTween
local E = Vanta.Tweening.Ease

local function near(a, b, msg, tol) check(math.abs(a - b) <= (tol or 1e-3), string.format("%s: expected %s, got %s", msg, b, a)) end
-- An Euler angle as an offset from 0 (angles read back in 0..360).
local function offset(a) return (a + 180) % 360 - 180 end

local cam = SceneObject("cam"):AddComponent("Camera")
local rect = SceneObject("rect"):AddComponent("RectTransform")
local rectX = SceneObject("rectX"):AddComponent("RectTransform")
local moved = SceneObject("moved"):AddComponent("RectTransform")
local source = AudioSource.Add(SceneObject("source"))
local trail = SceneObject("trail"):AddComponent("TrailRenderer")
local shakeCam = SceneObject("shakeCam"):AddComponent("Camera")
local turnCam = SceneObject("turnCam"):AddComponent("Camera")
check(cam ~= nil and rect ~= nil and source ~= nil and trail ~= nil, "components added")

-- Largest offset each shake reached, per axis.
local camMost, turnMost, rectMost, rectXMost = 0, 0, {0, 0}, {0, 0}

-- Without a strength: a camera's position shakes by up to 3.
T.DOShakePosition(shakeCam, 1):OnUpdate(function()
    local x, y, z = shakeCam.transform:GetLocalPosition()
    camMost = math.max(camMost, math.abs(x), math.abs(y), math.abs(z))
end)
-- A camera's rotation with one strength: up to 20 degrees on each axis.
T.DOShakeRotation(turnCam, 1, 20):OnUpdate(function()
    local x, y, z = turnCam.transform:GetLocalEulerAngles()
    turnMost = math.max(turnMost, math.abs(offset(x)), math.abs(offset(y)), math.abs(offset(z)))
end)
-- Without a strength: a UI rectangle shakes by up to 100.
T.DOShakeAnchorPos(rect, 1):OnUpdate(function()
    local x, y = rect:GetAnchoredPosition()
    rectMost = {math.max(rectMost[1], math.abs(x)), math.max(rectMost[2], math.abs(y))}
end)
-- Per-axis strengths: 10 on x, none on y (with vibrato and randomness given:
-- four or five numbers read as one strength, vibrato, randomness).
T.DOShakeAnchorPos(rectX, 1, 10, 0, 10, 90):OnUpdate(function()
    local x, y = rectX:GetAnchoredPosition()
    rectXMost = {math.max(rectXMost[1], math.abs(x)), math.max(rectXMost[2], math.abs(y))}
end)

-- Camera values, linear so half time is half way.
cam.aspect = 2
T.DOAspect(cam, 1, 1):SetEase(E.Linear)
T.DOFieldOfView(cam, 30, 1):SetEase(E.Linear)
T.DOOrthoSize(cam, 10, 1)
T.DONearClipPlane(cam, 1, 1)
T.DOFarClipPlane(cam, 500, 1)
T.DOColor(cam, 1, 0, 0, 1, 1)

-- UI rectangle values.
T.DOAnchorPos(moved, 10, 20, 1)
T.DOSizeDelta(moved, 200, 50, 1, true)
T.DOPivotX(moved, 1, 1)
T.DOAnchorMin(moved, 0.25, 0.25, 1)
T.DOAnchorMax(moved, 0.75, 1, 1)

-- Audio and trails.
T.DOFade(source, 0, 1)
T.DOPitch(source, 2, 1)
T.DOTime(trail, 0.5, 1)

contains(error_of(function() T.DOFade(nil, 0, 1) end), "target", "a nil source is refused")

local frame = 0
local plan = {
    -- Four updates have run when frame 5's callback runs: 0.5 s at frame 6.
    [6] = function()
        near(cam.aspect, 1.5, "aspect half way")
        near(cam.fieldOfView, 45, "field of view half way")
    end,
    [12] = function()
        check(camMost > 0.5 and camMost <= 3, "camera shake within 3, got " .. camMost)
        check(turnMost > 1 and turnMost <= 20 + 1e-3, "camera rotation shake within 20, got " .. turnMost)
        check(rectMost[1] > 10 and rectMost[1] <= 100 and rectMost[2] <= 100, "rectangle shake within 100, got " .. rectMost[1] .. ", " .. rectMost[2])
        check(rectXMost[1] > 1 and rectXMost[1] <= 10, "x shake within 10, got " .. rectXMost[1])
        eq(rectXMost[2], 0, "no shake on y")
        local rx, ry = rect:GetAnchoredPosition()
        near(rx, 0, "the shake ends where it started"); near(ry, 0, "the shake ends where it started")
        local x, y, z = shakeCam.transform:GetLocalPosition()
        near(x, 0, "camera back"); near(y, 0, "camera back"); near(z, 0, "camera back")

        near(cam.aspect, 1, "aspect"); near(cam.fieldOfView, 30, "field of view")
        near(cam.orthographicSize, 10, "ortho size"); near(cam.nearClipPlane, 1, "near clip")
        near(cam.farClipPlane, 500, "far clip")
        local bg = cam.backgroundColor
        near(bg.r, 1, "background r"); near(bg.g, 0, "background g"); near(bg.b, 0, "background b")

        local m = moved
        local ax, ay = m:GetAnchoredPosition()
        near(ax, 10, "anchor pos x"); near(ay, 20, "anchor pos y")
        local sx, sy = m:GetSizeDelta()
        near(sx, 200, "size x"); near(sy, 50, "size y")
        near(m.pivot.x, 1, "pivot x"); near(m.pivot.y, 0.5, "pivot y untouched")
        near(m.anchorMin.x, 0.25, "anchor min"); near(m.anchorMax.y, 1, "anchor max")

        near(source.volume, 0, "faded out"); near(source.pitch, 2, "pitch")
        near(trail.time, 0.5, "trail time")
        eq(T.TotalPlayingTweens(), 0, "all done")
    end,
    [13] = function()
        -- Kill by component: every shortcut tween on it.
        T.DOFade(source, 1, 5); T.DOPitch(source, 1, 5)
        T.DOAspect(cam, 2, 5); T.DOShakePosition(cam, 5); T.DOFieldOfView(cam, 60, 5)
        T.DOAnchorPosX(moved, 0, 5); T.DOPunchAnchorPos(moved, 5, 5, 5)
        eq(T.Kill(source), 2, "Kill(audio source)")
        eq(T.Kill(cam), 3, "Kill(camera)")
        eq(T.Kill(moved), 2, "Kill(rectangle)")
        eq(T.TotalPlayingTweens(), 0, "none left")
    end,
}

Vanta.Scheduler.Update(function()
    frame = frame + 1
    if plan[frame] then
        local ok, err = pcall(plan[frame])
        if not ok then TEST_FAILURES[#TEST_FAILURES + 1] = "frame " .. frame .. ": " .. tostring(err) end
    end
    if frame >= 14 then TEST_DONE = true end
end)
