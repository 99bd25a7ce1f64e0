-- A reload forgets every module and clears the globals listed in
-- __vanta_reload_global; the state, classes and other globals stay.
write_script("reloaded_mod.lua", "MOD_LOADS = (MOD_LOADS or 0) + 1 return {}")
require("reloaded_mod")
eq(type(__vanta_reload_global), "table", "the init chunk made the reload list")
__vanta_reload_global.Cleared = true
__vanta_reload_global.AlsoCleared = true
Cleared, AlsoCleared, Kept = 1, 2, 3

local reloads = 0
VantaHelper.add_onReload(function()
    reloads = reloads + 1
    eq(package.loaded["reloaded_mod"], nil, "modules are forgotten")
    eq(rawget(_G, "Cleared"), nil, "a listed global is nil")
    eq(rawget(_G, "AlsoCleared"), nil, "every listed global is nil")
    eq(Kept, 3, "an unlisted global keeps its value")
    eq(next(__vanta_reload_global), nil, "the keys are gone from the list")
    check(Vanta.Scheduler ~= nil and ListInt ~= nil, "registered classes stay")
    require("reloaded_mod")
    eq(MOD_LOADS, 2, "the module is read afresh")
    -- The scheduler was emptied by the reload; this is a new task.
    Vanta.Scheduler.Timeout(function()
        eq(reloads, 1, "two Reload calls in one frame reload once")
        done()
    end)
end)
Vanta.Scheduler.Timeout(function() check(false, "the reload empties the scheduler") end, 0.2)
VantaHelper.Reload()
VantaHelper.Reload()
