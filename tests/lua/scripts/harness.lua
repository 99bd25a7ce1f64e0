-- Test harness for Lua behaviour tests, loaded as globals before each test script.
-- The runner steps frames until TEST_DONE is true and then reads TEST_FAILURES
-- and TEST_EXPECTED_ERRORS.
TEST_FAILURES = {}
TEST_EXPECTED_ERRORS = {}
TEST_DONE = false

local function where(level)
    local info = debug.getinfo(level, "Sl")
    return info and (info.short_src .. ":" .. tostring(info.currentline)) or "?"
end

function check(cond, msg)
    if not cond then TEST_FAILURES[#TEST_FAILURES + 1] = where(3) .. ": " .. tostring(msg or "check failed") end
    return cond
end

function eq(actual, expected, msg)
    if actual ~= expected then
        TEST_FAILURES[#TEST_FAILURES + 1] = string.format("%s: %s: expected %s, got %s", where(3), tostring(msg or "eq"),
            tostring(expected), tostring(actual))
        return false
    end
    return true
end

-- The error raised by f, or nil when it did not raise.
function error_of(f, ...)
    local ok, err = pcall(f, ...)
    if ok then return nil end
    return tostring(err)
end

function contains(text, part, msg)
    return check(type(text) == "string" and text:find(part, 1, true) ~= nil,
        string.format("%s: '%s' not in '%s'", msg or "contains", part, tostring(text)))
end

-- A log entry of level error/exception containing `part` is expected (once).
function expect_logged_error(part) TEST_EXPECTED_ERRORS[#TEST_EXPECTED_ERRORS + 1] = part end

-- Writes a file below the runner's temporary script root.
function write_script(rel, text) Vanta.FileHelper.WriteString(TEST_ROOT .. "/" .. rel, text) end
-- Writes a built-in resource file of the package (text assets: ".bytes").
function write_resource(rel, text) Vanta.FileHelper.WriteString(TEST_RESOURCES .. "/" .. rel, text) end

-- Runs the steps one after another, each in a later frame (step(k) gets its index).
function steps(list)
    local i = 0
    local function nextStep()
        i = i + 1
        if i > #list then
            TEST_DONE = true
            return
        end
        local ok, err = pcall(list[i], i)
        if not ok then TEST_FAILURES[#TEST_FAILURES + 1] = "step " .. i .. " raised: " .. tostring(err) end
        Vanta.Scheduler.Timeout(nextStep)
    end
    nextStep()
end

function done() TEST_DONE = true end
