-- The hall's screen: a canvas packed from a template (VantaAssets/UI/HallScreen)
-- along the top of the stage, with the coin and gem from the icon atlas, a title
-- in Chinese and in English, and a button that counts its taps.
local Assets = Vanta.Assets

local function say(fmt, ...)
    print(string.format("[screen f%03d] " .. fmt, Time.frameCount, ...))
end

-- The child of `t` named `name`, searched depth first.
local function find(t, name)
    for i = 0, t.childCount - 1 do
        local c = t:GetChild(i)
        if c.name == name then return c end
        local deeper = find(c, name)
        if deeper then return deeper end
    end
    return nil
end

local HallScreen = {}

function HallScreen.Open()
    if HallScreen.screen then return HallScreen.screen end
    local template = Assets.LoadAsset("UI/HallScreen", SceneObject)
    if not template then
        Debug.LogError("[screen] the template UI/HallScreen is not in the package")
        return nil
    end
    local screen = Object.Instantiate(template)
    Object.DontDestroyOnLoad(screen)
    HallScreen.screen = screen
    local counter = find(screen.transform, "Counter").sceneObject:GetComponent("Text")
    local button = find(screen.transform, "Button").sceneObject:GetComponent("UIButton")
    local taps = 0
    button.onClick = function()
        taps = taps + 1
        counter.text = string.format("点击 Taps: %d", taps)
        say("button tapped: %s", counter.text)
    end
    say("opened %s: %s / %s", screen.name, find(screen.transform, "TitleZh").sceneObject:GetComponent("Text").text,
        find(screen.transform, "TitleEn").sceneObject:GetComponent("Text").text)
    return screen
end

return HallScreen
