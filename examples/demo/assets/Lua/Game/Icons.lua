-- The icon atlas: vanta-pack packs the PNGs of VantaAssets/UI/Icons.atlas into
-- one texture, each PNG a sprite of its own (transparent edges trimmed).
local Assets = Vanta.Assets

local Icons = {}

function Icons.Show()
    for _, name in ipairs({"coin", "gem", "frame"}) do
        local sprite = Assets.LoadAsset("UI/Icons.atlas/" .. name .. ".png", Object)
        if not sprite then
            Debug.LogError("[icons] the sprite " .. name .. " is not in the icon atlas")
        else
            print(string.format("[icons] %s from the icon atlas", sprite.name))
        end
    end
end

return Icons
