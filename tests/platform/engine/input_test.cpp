/*
 * Checks how queued input events turn into key, touch and mouse state, one frame at a time. A test
 * queues events on the input source, runs Engine::Step to apply them, and then reads the result
 * through the static Input getters. State carries over from one step to the next, so the order of
 * steps and of table rows matters. Where a press and its release arrive in one batch, the release
 * is expected a frame later, so that game code polling once a frame sees both.
 */
#include "engine_fixture.h"
#include "platform/engine/services/input.h"

namespace vanta::engine::test {
namespace {

class InputTest : public EngineTest {
protected:
    // Bound when the fixture is constructed, before SetUp runs the resets, so those must leave the
    // same source object in place.
    InputSource& src = Input::source();
};

struct KeyState {
    bool held, down, up;
    friend bool operator==(const KeyState&, const KeyState&) = default;
};

KeyState Key(KeyCode k) { return {Input::GetKey(k), Input::GetKeyDown(k), Input::GetKeyUp(k)}; }

TEST_F(InputTest, KeyDownAndUpLastOneFrame) {
    struct Frame {
        std::function<void(InputSource&)> queue;
        KeyState escape;
    };
    // Rows are consecutive frames of one run, not separate cases: row 1 queues nothing and still
    // expects the key held from row 0.
    const Frame frames[] = {
        {[](InputSource& s) { s.KeyDown(KeyCode::Escape); }, {true, true, false}},
        {[](InputSource&) {}, {true, false, false}},
        {[](InputSource& s) { s.KeyDown(KeyCode::Escape); }, {true, false, false}},  // repeat: no second down
        {[](InputSource& s) { s.KeyUp(KeyCode::Escape); }, {false, false, true}},
        {[](InputSource&) {}, {false, false, false}},
        {[](InputSource& s) { s.KeyPress(KeyCode::Escape); }, {true, true, false}},  // a tap within one batch
        {[](InputSource&) {}, {false, false, true}},                                  // ... releases next frame
        {[](InputSource& s) { s.KeyUp(KeyCode::Escape); }, {false, false, false}},   // stray release
    };
    int i = 0;
    for (const auto& f : frames) {
        f.queue(src);
        Engine::Step(0.016f);
        EXPECT_EQ(Key(KeyCode::Escape), f.escape) << "frame " << i;
        EXPECT_FALSE(Input::GetKey(KeyCode::Return)) << "frame " << i;
        ++i;
    }
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::None));
}

TEST_F(InputTest, DeferredEventsKeepTheirOrder) {
    src.KeyDown(KeyCode::A);
    src.KeyUp(KeyCode::A);
    // B was not released itself, but letting it overtake A's waiting release would change the
    // order of events. Frame one shows A down, frame two A up and B down.
    src.KeyDown(KeyCode::B);  // after the deferred release: waits too
    Engine::Step(0.016f);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));
    EXPECT_FALSE(Input::GetKey(KeyCode::B));
    Engine::Step(0.016f);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::A));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::B));
    EXPECT_TRUE(src.empty());
}

TEST_F(InputTest, QueueAtAFrame) {
    // Frames count from the reset in SetUp, so the first Step is frame 1. The press shows in frame
    // 3 and is no longer a new press in frame 4.
    src.QueueAt(3, {InputEvent::Type::KeyDown, KeyCode::Space, 0, {}});
    for (int f = 1; f <= 4; ++f) {
        Engine::Step(0.016f);
        EXPECT_EQ(Input::GetKeyDown(KeyCode::Space), f == 3) << f;
    }
}

TEST_F(InputTest, TouchPhasesAcrossFrames) {
    struct Frame {
        std::function<void(InputSource&)> queue;
        int count;
        TouchPhase phase;
        Vector2 position, delta;
    };
    const Frame frames[] = {
        {[](InputSource& s) { s.TouchDown(7, {10, 10}); }, 1, TouchPhase::Began, {10, 10}, {0, 0}},
        {[](InputSource& s) { s.TouchMove(7, {15, 12}); }, 1, TouchPhase::Moved, {15, 12}, {5, 2}},
        {[](InputSource&) {}, 1, TouchPhase::Stationary, {15, 12}, {0, 0}},
        {[](InputSource& s) {
             // Both moves fall in one frame: the last position wins, and the delta runs from the
             // previous frame's {15, 12}, giving 20 - 15 = 5 and 20 - 12 = 8.
             s.TouchMove(7, {16, 12});
             s.TouchMove(7, {20, 20});
         },
         1, TouchPhase::Moved, {20, 20}, {5, 8}},
        {[](InputSource& s) { s.TouchUp(7, {21, 20}); }, 1, TouchPhase::Ended, {21, 20}, {1, 0}},
        {[](InputSource&) {}, 0, TouchPhase::Ended, {}, {}},
    };
    int i = 0;
    for (const auto& f : frames) {
        f.queue(src);
        Engine::Step(0.02f);
        // Must stop the test on a mismatch, since GetTouch throws when the index has no touch.
        ASSERT_EQ(Input::touchCount(), f.count) << "frame " << i;
        if (f.count) {
            Touch t = Input::GetTouch(0);
            EXPECT_EQ(t.fingerId, 7);
            EXPECT_EQ(t.phase, f.phase) << "frame " << i;
            EXPECT_EQ(t.position, f.position) << "frame " << i;
            EXPECT_EQ(t.deltaPosition, f.delta) << "frame " << i;
            // Stays at the point where the finger went down, whatever the later moves.
            EXPECT_EQ(t.rawPosition, Vector2(10, 10));
        }
        ++i;
    }
    EXPECT_THROW(Input::GetTouch(0), ArgumentOutOfRangeException);
    EXPECT_THROW(Input::GetTouch(-1), ArgumentOutOfRangeException);
}

TEST_F(InputTest, TapWithinOneFrameIsNotLostAndDrivesTheMouse) {
    src.TouchDown(1, {100, 50});
    src.TouchUp(1, {100, 50});
    Engine::Step(0.02f);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Vector2(Input::mousePosition()), Vector2(100, 50));
    Engine::Step(0.02f);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // A different finger id, 2 units away on each axis, still counts as tap two, so the count
    // follows place and time rather than the id.
    src.TouchDown(2, {102, 52});  // a second tap nearby, soon after
    Engine::Step(0.02f);
    EXPECT_EQ(Input::GetTouch(0).tapCount, 2);

    Engine::ResetForTests();
    Input::set_simulateMouseWithTouches(false);
    Input::source().TouchDown(1, {5, 5});
    Engine::Step(0.02f);
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, TwoFingersAndMultiTouchSwitch) {
    src.TouchDown(0, {1, 1});
    src.TouchDown(1, {2, 2});
    Engine::Step(0.02f);
    EXPECT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    // A cancelled touch keeps its index for one frame to report Canceled; the frame after, the
    // count drops from 2 to 1.
    src.TouchCancel(0, {1, 1});
    Engine::Step(0.02f);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
    Engine::Step(0.02f);
    EXPECT_EQ(Input::touchCount(), 1);

    // Finger 1 is still down here, so without the reset a count of 1 would not show what the
    // switch does.
    Engine::ResetForTests();
    Input::set_multiTouchEnabled(false);
    Input::source().TouchDown(0, {1, 1});
    Input::source().TouchDown(1, {2, 2});
    Engine::Step(0.02f);
    EXPECT_EQ(Input::touchCount(), 1);
}

TEST_F(InputTest, MouseButtonsPositionAndWheel) {
    src.MouseMove({3, 4});
    // The press carries its own position, which replaces the {3, 4} of the earlier move.
    src.MouseDown(1, {5, 6});
    src.Scroll({0, 1});
    // Scrolls within a frame add up, 1 + 2 = 3, and the sum is back to zero in the next frame.
    src.Scroll({0, 2});
    Engine::Step(0.02f);
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_TRUE(Input::GetKey(KeyCode::Mouse1));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Vector2(Input::mousePosition()), Vector2(5, 6));
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 3));
    EXPECT_TRUE(Input::anyKeyDown());
    Engine::Step(0.02f);
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 0));
    EXPECT_TRUE(Input::anyKey());
    EXPECT_FALSE(Input::anyKeyDown());
    src.MouseUp(1, {5, 6});
    Engine::Step(0.02f);
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    // An unknown button reads as not held, unlike GetTouch, which throws on a bad index.
    EXPECT_FALSE(Input::GetMouseButton(99));
}

}  // namespace
}  // namespace vanta::engine::test
