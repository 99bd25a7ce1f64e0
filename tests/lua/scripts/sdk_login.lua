-- Logins from Lua: callbacks are one-shot registrations, an error ends the
-- registration's success callback too, and Logout turns the next plain login
-- into an account switch until a login succeeds.
local SDK = Vanta.External.VantaSDK

local okA, okB, errA, direct = {}, {}, {}, 0
local function record(list) return function(...) list[#list + 1] = { ... } end end

-- What the native side answers: nothing for plain logins (the test sends the
-- answers itself), success for the guest login.
check(sdk_configure('{"login": {"result": "none"}, "loginMethods": {"LoginWithUUID": {"userId": "42", "userName": "g"}}}'),
    "configuration accepted")

local function loginSuccess(user)
    sdk_send(string.format('{"op":"LoginSuccess","pxsso":"s-%s","pxperson":"p-%s","userName":"%s","userId":%s}',
        user, user, user, user))
end

SDK.onLoginSuccess = function() direct = direct + 1 end

-- The script runs inside a frame whose scheduler pass is still to come: the
-- first step shares that frame, so it only lets one go by.
steps({
    function() end,
    -- Two logins before any answer: both registrations stay attached.
    function()
        SDK.Login(record(okA), record(errA))
        SDK.Login(record(okB), function() end)
        loginSuccess("7")
    end,
    function()
        eq(#okA, 1, "first registration's success ran")
        eq(#okB, 1, "second registration's success ran")
        eq(okA[1] and okA[1][3], "7", "userName")
        eq(okA[1] and okA[1][4], "7", "a numeric userId reads as its text")
        eq(okA[1] and okA[1][1], "s-7", "pxsso")
        eq(direct, 1, "a handler on the event itself ran too")
        loginSuccess("8")
    end,
    function()
        eq(#okA, 1, "a registration ends with its first answer")
        eq(#okB, 1, "and so does the other")
        eq(direct, 2, "the direct handler sees every answer")
        -- A login error drops the same registration's success callback.
        okA, errA = {}, {}
        SDK.Login(record(okA), record(errA))
        sdk_send('{"op":"LoginError","retCode":"1005","retMsg":"network unavailable"}')
    end,
    function()
        eq(#errA, 1, "error callback ran")
        eq(errA[1] and errA[1][1], 1005, "retCode from numeric text")
        eq(errA[1] and errA[1][2], "network unavailable", "retMsg")
        loginSuccess("9")
    end,
    function()
        eq(#okA, 0, "the error ended the registration: no success callback")
        eq(#errA, 1, "and no second error call")
        -- Logout makes the next plain login a switch of account.
        local logouts = 0
        SDK.Logout(function() logouts = logouts + 1 end)
        eq(#sdk_calls("Logout"), 1, "Logout reached the native side")
        SDK.Login(function() end, function() end)
        eq(#sdk_calls("SwitchAccount"), 1, "a plain login after Logout is SwitchAccount")
        eq(#sdk_calls("Login"), 3, "and not Login")
        loginSuccess("10")
    end,
    function() end,
    function()
        SDK.Login(function() end, function() end)
        eq(#sdk_calls("Login"), 4, "after a LoginSuccess a plain login is Login again")
        eq(#sdk_calls("SwitchAccount"), 1, "no further switch")
        -- The guest login, answered by the simulated SDK itself.
        okA = {}
        SDK.Login(true, record(okA), function() end)
        eq(#sdk_calls("LoginWithUUID"), 1, "a guest login is LoginWithUUID")
    end,
    function() end,
    function()
        eq(#okA, 1, "the simulated SDK answered the guest login a frame later")
        eq(okA[1] and okA[1][4], "42", "as the configured user")
        -- Password logins pass their arguments on.
        SDK.Login("ann", "secret", function() end, function() end)
        eq(sdk_calls("LoginWithPWD")[1], 'static com.pelnix.vanta.VantaSDK.LoginWithPWD("ann", "secret")', "native call")
        contains(error_of(SDK.Login, 5), "Login", "a number is no callback")
        -- Callbacks may be nil: the answer then reaches only the event's own handlers.
        direct = 0
        SDK.Login(nil, nil)
        SDK.Purchase("p", "item", "order", 100, nil, nil, nil)
        SDK.Logout(nil)
        loginSuccess("11")
    end,
    function()
        eq(direct, 1, "a login with nil callbacks is answered on the event")
    end,
})
