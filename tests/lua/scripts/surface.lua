-- What the launch publishes and what the registration exports.
eq(__ANDROID, true, "__ANDROID")
eq(__USE_LUA_SCHEDULER, true, "__USE_LUA_SCHEDULER")
eq(type(__KILN_VERSION), "string", "__KILN_VERSION")
for _, name in ipairs({"Vanta.FileHelper", "Vanta.Language", "Vanta.Locale", "Vanta.Disposable", "Vanta.Scheduler",
    "Vanta.Scheduler.Proxy", "VantaHelper", "Vanta.TimeHelper", "Vanta.External.VantaSDK",
    "Vanta.External.VantaSDKUtil", "ListInt", "DictIntStr", "String", "SceneObject", "Transform", "Time", "Screen",
    "Application", "Input", "KeyCode", "Debug", "Vector3"}) do
    local t = _G
    for part in name:gmatch("[^.]+") do t = t and t[part] end
    eq(type(t), "table", name .. " is registered")
end
-- The data codecs and transports have no registration.
eq(rawget(_G, "ByteStream"), nil, "no ByteStream")
eq(Vanta.JSON, nil, "no JSON")
eq(Vanta.Language.Punjabi, "ma", "language codes")
eq(VantaHelper.VantaAssetIndexName, "VantaAssetIndex.awb", "VantaHelper constants")
eq(KeyCode.Escape, 27, "KeyCode")
-- Static members with '.', instance members with ':'.
local go = SceneObject("probe")
eq(go.name, "probe", "SceneObject name")
contains(error_of(function() return go.noSuchMember end), "noSuchMember", "unknown members are errors")
Object.DestroyImmediate(go)
contains(error_of(function() return go.name end), "destroyed", "a destroyed object raises")
-- Events: assignment replaces, add/remove combine.
local calls = 0
local function h() calls = calls + 1 end
Vanta.Locale.onLocalized = h
Vanta.Locale.add_onLocalized(h)
Vanta.Locale.language = "en"
eq(calls, 2, "assigned and added handler both run")
Vanta.Locale.remove_onLocalized(h)
Vanta.Locale.language = "fr"
eq(calls, 3, "one handler removed")
Vanta.Locale.Set("fr", {greet = "Bonjour {0}"})
eq(Vanta.Locale.GetText("greet", "Ana"), "Bonjour Ana", "GetText with arguments")
eq(Vanta.Locale.GetText("missing"), "missing", "a missing key reads as itself")
-- Time helper: synced clock.
Vanta.TimeHelper.Sync(1700000000)
eq(Vanta.TimeHelper.timestamp, 1700000000, "synced timestamp")
done()
