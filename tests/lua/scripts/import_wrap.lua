-- import copies a namespace into the globals, even under a strict _G, and a
-- failing import is swallowed with _G's metatable restored.
local strict = {
    __newindex = function(_, k) error("assignment to undeclared global " .. tostring(k), 2) end,
    __index = function(_, k) error("undeclared global " .. tostring(k), 2) end,
}
setmetatable(_G, strict)
check(error_of(function() NotDeclared = 1 end) ~= nil, "the strict _G refuses new globals")

import("Vanta")
eq(rawget(_G, "Scheduler"), Vanta.Scheduler, "import('Vanta') makes Scheduler a global")
eq(rawget(_G, "TimeHelper"), Vanta.TimeHelper, "and TimeHelper")
eq(getmetatable(_G), strict, "the metatable is back after import")

eq(error_of(import, "No.Such.Namespace"), nil, "a failing import raises nothing")
eq(getmetatable(_G), strict, "the metatable is back after a failed import")

import("Vanta.External")
eq(rawget(_G, "VantaSDK"), Vanta.External.VantaSDK, "nested namespaces import too")

-- import captured what it needs: clearing debug and pcall does not break it.
local savedDebug, savedPcall = debug, pcall
rawset(_G, "debug", nil)
rawset(_G, "pcall", nil)
rawset(_G, "VantaSDK", nil)
import("Vanta.External")
rawset(_G, "debug", savedDebug)
rawset(_G, "pcall", savedPcall)
eq(rawget(_G, "VantaSDK"), Vanta.External.VantaSDK, "import works without the debug global")
eq(getmetatable(_G), strict, "and restores the metatable")

setmetatable(_G, nil)
done()
