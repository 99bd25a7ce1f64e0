-- Effects over the stage: sparks rising from under the gem (a particle
-- system), a comet circling the star with a trail, and an orbit ring drawn as a
-- closed line around the gem. The comet moves every frame from the scheduler.
local Assets = Vanta.Assets

local Effects = {}

local function orbit(count, rx, ry)
    local points = {}
    for i = 1, count do
        local a = (i - 1) / count * 2 * math.pi
        points[i] = Vector3(math.cos(a) * rx, math.sin(a) * ry, 0)
    end
    return points
end

-- Once per process, like the stage.
function Effects.Open()
    if Effects.root then return Effects.root end
    local template = Assets.LoadAsset("Effects/Effects", SceneObject)
    if not template then
        Debug.LogError("[effects] the template Effects/Effects is not in the package")
        return nil
    end
    Effects.root = Object.Instantiate(template)
    Object.DontDestroyOnLoad(Effects.root)
    local t = Effects.root.transform
    local comet = t:GetChild(1)
    local ring = t:GetChild(2).sceneObject:GetComponent("LineRenderer")
    ring:SetPositions(orbit(32, 1.9, 0.55))
    Vanta.Scheduler.Update(function()
        local a = Time.time * 2.2
        comet:SetPosition(math.cos(a) * 2.1, 2.5 + math.sin(a) * 1.1, -0.5)
    end)
    return Effects.root
end

return Effects
