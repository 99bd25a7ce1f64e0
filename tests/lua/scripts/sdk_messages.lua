-- Messages of the native side reaching Lua: Logout, the server list in its
-- shapes, unknown ops, and text that is not a JSON object.
local SDK = Vanta.External.VantaSDK

local logouts, lists, unhandled = 0, {}, {}

-- The script runs inside a frame whose scheduler pass is still to come: the
-- first step shares that frame, so it only lets one go by.
steps({
    function() end,
    -- No handler yet: a Logout message does nothing.
    function() sdk_send('{"op":"Logout"}') end,
    function()
        SDK.onLogout = function() logouts = logouts + 1 end
        sdk_send('{"op":"Logout"}')
    end,
    function()
        eq(logouts, 1, "the handler ran once for one message")
        -- The simulated SDK's own server list (its defaults: two servers).
        SDK.GetServerList(function(list) lists[#lists + 1] = list end)
        eq(#sdk_calls("GetServerList"), 1, "GetServerList reached the native side")
    end,
    function() end,
    function()
        eq(#lists, 1, "the list arrived")
        local l = lists[1] or {}
        eq(#l, 2, "two servers")
        local s = l[1] or {}
        eq(s.id, "1", "id")
        eq(s.serverHost, "127.0.0.1", "serverHost")
        eq(s.serverPort, "9001", "serverPort")
        eq(s.inited, true, "inited is a boolean")
        eq(l[2] and l[2].serverName, "Server 2", "second server's default name")
        -- Shapes: objects among other elements, and lists of the wrong shape.
        lists = {}
        SDK.onGetServerList = function(list) lists[#lists + 1] = list end
        local server = '{\\"id\\":\\"%s\\",\\"productId\\":\\"1\\",\\"regionId\\":\\"1\\",\\"runningStatus\\":\\"1\\",'
            .. '\\"onlineStatus\\":\\"1\\",\\"activitiesStatus\\":\\"0\\",\\"serverName\\":\\"S\\",\\"serverHost\\":\\"h\\",'
            .. '\\"serverPort\\":\\"1\\",\\"serverDate\\":\\"d\\",\\"serverStatus\\":\\"1\\",\\"serverUrl\\":\\"\\",'
            .. '\\"tqCheckServer\\":\\"0\\",\\"inited\\":\\"false\\",\\"initedtime\\":\\"t\\"}'
        sdk_send('{"op":"GetServerList","serverList":"{\\"servers\\":[' .. server:format("a") .. ',7,' .. server:format("b") .. ']}"}')
        sdk_send('{"op":"GetServerList","serverList":"[1,2]"}')
        sdk_send('{"op":"GetServerList","serverList":"{\\"servers\\":{}}"}')
        sdk_send('{"op":"GetServerList","serverList":{"servers":[]}}')
        sdk_send('{"op":"GetServerList","serverList":"not json"}')
    end,
    function()
        eq(#lists, 5, "every list is delivered, also the empty ones")
        local l = lists[1] or {}
        eq(#l, 2, "object, number, object: two servers")
        eq(l[1] and l[1].id, "a", "first")
        eq(l[2] and l[2].id, "b", "the number was skipped")
        eq(l[1] and l[1].inited, false, "inited from \"false\"")
        for i = 2, 5 do eq(lists[i] and #lists[i], 0, "shape " .. i .. " gives an empty list") end
        -- Unknown ops reach onReceiveUnhandledMessage with the decoded object.
        SDK.onReceiveUnhandledMessage = function(op, data) unhandled[#unhandled + 1] = { op, data } end
        sdk_send('{"op":"Foo","title":"Maintenance","n":3,"list":[1,2]}')
        sdk_send('["op","Foo"]')
        sdk_send('not json at all')
        sdk_send('{"op":"foo"}')
    end,
    function()
        eq(#unhandled, 2, "Foo and foo; the array and the broken text are ignored")
        local u = unhandled[1] or {}
        eq(u[1], "Foo", "op")
        eq(type(u[2]), "table", "the message as a table")
        eq(u[2] and u[2].title, "Maintenance", "a field of it")
        eq(u[2] and u[2].n, 3, "a number field")
        eq(u[2] and u[2].list and u[2].list[2], 2, "an array field")
        eq(unhandled[2] and unhandled[2][1], "foo", "ops match case-sensitively")
        eq(logouts, 1, "no further logout")
    end,
})
