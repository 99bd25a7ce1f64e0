-- A module shipped in StaticAssets: Assets.Initialize(Local) copies it into the
-- asset folder and require finds it there through the stored-asset table. It
-- loads the banner template from its bundle and places a copy in the scene,
-- and the stage (a camera, a mesh and two sprites) that a snapshot shows.
local Assets = Vanta.Assets

local function say(fmt, ...)
    print(string.format("[hall f%03d] " .. fmt, Time.frameCount, ...))
end

local Hall = {}

function Hall.Open()
    say("loaded from the asset folder (not a built-in resource)")
    local template = Assets.LoadAsset("UI/Banner", SceneObject)
    if not template then
        Debug.LogError("[hall] the template UI/Banner is not in the package")
        return nil
    end
    say("template %s from its bundle: %d children, layer %d", template.name, template.transform.childCount,
        template.layer)
    local banner = Object.Instantiate(template)
    local t = banner.transform
    local names = {}
    for i = 0, t.childCount - 1 do names[#names + 1] = t:GetChild(i).name end
    -- Placement comes as plain numbers (GetPosition, GetLocalScale).
    local x, y, z = t:GetPosition()
    local sx, sy, sz = t:GetLocalScale()
    say("instantiated %s at (%.2f, %.2f, %.2f), scale (%.2f, %.2f, %.2f); children %s", banner.name, x, y, z, sx, sy, sz,
        table.concat(names, ", "))
    Hall.OpenStage()
    return banner
end

-- Once per process: a reload runs the launcher again, the stage stays.
function Hall.OpenStage()
    if Hall.stage then return Hall.stage end
    local template = Assets.LoadAsset("World/Stage", SceneObject)
    if not template then
        Debug.LogError("[hall] the template World/Stage is not in the package")
        return nil
    end
    Hall.stage = Object.Instantiate(template)
    Object.DontDestroyOnLoad(Hall.stage)
    say("stage %s: %d objects (camera, gem mesh, stars)", Hall.stage.name, Hall.stage.transform.childCount)
    require("StarDance").Play(Hall.stage)
    return Hall.stage
end

return Hall
