-- The demo's sound: the AudioManager from its template (its channels exist once
-- it has started, a frame later), the theme on the music channel, and a chime
-- every two seconds, alternately from the sound channel and from a point beside
-- the gem (positional, heard from the main camera). A reload runs this again:
-- the manager stays, and asking for the theme that already plays changes nothing.
local Sounds = {}

local function say(fmt, ...)
    print(string.format("[sounds f%03d] " .. fmt, Time.frameCount, ...))
end

function Sounds.Start()
    if not DEMO_AUDIO_MANAGER then
        local template = Vanta.Assets.LoadAsset("Audio/AudioManager", SceneObject)
        if not template then
            Debug.LogError("[sounds] the template Audio/AudioManager is not in the package")
            return
        end
        DEMO_AUDIO_MANAGER = Object.Instantiate(template)
        Object.DontDestroyOnLoad(DEMO_AUDIO_MANAGER)
    end
    local chimes = 0
    Vanta.Scheduler.Timeout(function()
        AudioManager.PlayMusic("demo_theme", 0.6)
        say("music: demo_theme")
    end, 0.05)
    Vanta.Scheduler.Interval(function()
        chimes = chimes + 1
        if chimes % 2 == 1 then
            AudioManager.PlaySound("chime")
        else
            local point = SceneObject("Chime Point")
            point.transform:SetPosition(3, -1.5, 0)
            AudioManager.PlaySound("chime", point)
            Vanta.Scheduler.Timeout(function() Object.Destroy(point) end, 1)
        end
    end, 2)
end

return Sounds
