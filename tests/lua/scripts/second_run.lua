-- Run as the main script twice: the second Run finds the state and runs at once.
RUNS = (RUNS or 0) + 1
if RUNS == 1 then
    FIRST_STATE_MARK = {}
else
    check(FIRST_STATE_MARK ~= nil, "the same state: globals of the first run are there")
    check(Vanta.Scheduler ~= nil and ListInt ~= nil, "classes are registered once and stay")
end
done()
