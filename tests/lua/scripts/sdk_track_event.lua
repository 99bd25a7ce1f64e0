-- Analytics events from Lua: nil sends nothing, an empty table an empty map,
-- values are boxed by type; TrackEventOnce sends once per installation; the
-- role report's phase texts.
local SDK = Vanta.External.VantaSDK
local Phase = SDK.GamePhase

SDK.TrackEvent("Nothing", nil)
eq(#sdk_calls("TrackEvent"), 0, "nil values: nothing is sent")
SDK.TrackEvent("Empty", {})
local sent = sdk_calls("TrackEvent")
eq(sent[1], 'com.pelnix.vanta.VantaActivity.TrackEvent("Empty", java.util.HashMap{})', "an empty table sends an empty map")

SDK.TrackEvent("Typed", { level = 3, ratio = 0.5, vip = true, name = "ann" })
sent = sdk_calls("TrackEvent")
eq(#sent, 2, "one call per event")
local typed = sent[2] or ""
contains(typed, '"level"=Integer(3)', "a whole number is an Integer")
contains(typed, '"ratio"=Double(0.5)', "a fraction is a Double")
contains(typed, '"vip"=Boolean(true)', "a boolean")
contains(typed, '"name"="ann"', "a string")

SDK.TrackEventOnce("OpenApp", {})
SDK.TrackEventOnce("OpenApp", {})
eq(#sdk_calls("TrackEvent"), 3, "TrackEventOnce sends once")
eq(Prefs.GetInt("AppsFlyer_OpenApp"), 1, "and keeps the flag")

local phases = {
    { Phase.EnterGame, "enterServer" }, { Phase.CreateRole, "createRole" }, { Phase.UpdateRole, "upgrade" },
}
for i, row in ipairs(phases) do
    SDK.SubmitRoleInfo(row[1], "r1", "Ann", "5", 1700000000123, { guild = "L" })
    local call = sdk_calls("SubmitRoleInfo")[i] or ""
    contains(call, '("' .. row[2] .. '", "r1", "Ann", "5", Long(1700000000123), java.util.HashMap{', "phase " .. row[2])
    contains(call, '"guild"="L"', "role data as strings")
end
SDK.SubmitRoleInfo(Phase.EnterGame, "r1", "Ann", "5", 0)
eq(#sdk_calls("SubmitRoleInfo"), 4, "the form without data")
done()
