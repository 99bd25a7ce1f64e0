// SDL events mapped to engine input events, fed as synthetic SDL_Event values:
// no window, no display.
#include <gtest/gtest.h>

#include <optional>

#include "platform/render/window/sdl_input.h"

namespace vanta::render {
namespace {

using engine::InputEvent;
using engine::KeyCode;
using T = InputEvent::Type;

// A non-zero repeat marks SDL's auto-repeat of a held key. The default of 0 is a fresh press.
SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

// x and y are window points counted from the top left, as SDL reports them. Map turns them into
// pixels.
SDL_Event Button(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// With SDL_MOUSEWHEEL_FLIPPED, SDL reports both axes with the opposite sign, so the mapping has to
// negate them: (1, -1) becomes (-1, 1).
SDL_Event Wheel(int x, int y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = x;
    e.wheel.y = y;
    e.wheel.direction = direction;
    return e;
}

// Unlike mouse events, SDL gives finger positions as fractions of the window from 0 to 1, so they
// scale by the drawable size alone: 0.25 of 200 is pixel 50.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event Other(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// A want of nullopt means that Map must return nothing for the event.
struct MapCase {
    const char* name;
    SDL_Event event;
    std::optional<InputEvent> want;
};

// A 200x100 drawable in a 100x50 point window (a 2x display).
TEST(SdlInputMapping, EventsMapToTheEngineInDrawablePixelsFromTheBottomLeft) {
    // Mouse points are doubled and then flipped against the last pixel row, 99: (10, 0) becomes
    // (20, 99) and (50, 25) becomes (100, 49). A touch is flipped against the full height instead,
    // so 0.25 gives 100 - 25 = 75. Button ids are 0 left, 1 right and 2 middle, which is not SDL's
    // order, and X1 follows as 3.
    const MapCase cases[] = {
        {"key down", Key(SDL_KEYDOWN, SDLK_a), InputEvent{T::KeyDown, KeyCode::A, 0, {}}},
        {"key up", Key(SDL_KEYUP, SDLK_ESCAPE), InputEvent{T::KeyUp, KeyCode::Escape, 0, {}}},
        {"digit", Key(SDL_KEYDOWN, SDLK_7), InputEvent{T::KeyDown, KeyCode::Alpha7, 0, {}}},
        {"arrow", Key(SDL_KEYDOWN, SDLK_LEFT), InputEvent{T::KeyDown, KeyCode::LeftArrow, 0, {}}},
        {"key repeat is dropped", Key(SDL_KEYDOWN, SDLK_a, 1), std::nullopt},
        {"unknown key is dropped", Key(SDL_KEYDOWN, SDLK_F5), std::nullopt},
        {"left button", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 0), InputEvent{T::MouseDown, KeyCode::None, 0, {20, 99}}},
        {"right button up", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 0, 49), InputEvent{T::MouseUp, KeyCode::None, 1, {0, 1}}},
        {"middle button", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 50, 25), InputEvent{T::MouseDown, KeyCode::None, 2, {100, 49}}},
        {"other button", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 0, 0), InputEvent{T::MouseDown, KeyCode::None, 3, {0, 99}}},
        {"motion", Motion(25, 10), InputEvent{T::MouseMove, KeyCode::None, 0, {50, 79}}},
        {"wheel", Wheel(0, 2), InputEvent{T::Scroll, KeyCode::None, 0, {0, 2}}},
        {"flipped wheel", Wheel(1, -1, SDL_MOUSEWHEEL_FLIPPED), InputEvent{T::Scroll, KeyCode::None, 0, {-1, 1}}},
        {"finger down", Finger(SDL_FINGERDOWN, 77, 0.25f, 0.25f), InputEvent{T::TouchDown, KeyCode::None, 0, {50, 75}}},
        {"window event is not input", Other(SDL_WINDOWEVENT), std::nullopt},
        {"quit is not input", Other(SDL_QUIT), std::nullopt},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new mapping, so no finger slot carries over from an earlier one.
        SdlInputMapping m;
        m.SetSize(200, 100, 100, 50);
        std::optional<InputEvent> got = m.Map(c.event);
        // This must be an ASSERT, because the lines below dereference both optionals. The continue
        // then covers the cases where both are empty.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (!got) continue;
        EXPECT_EQ(got->type, c.want->type);
        EXPECT_EQ(got->key, c.want->key);
        EXPECT_EQ(got->id, c.want->id);
        EXPECT_FLOAT_EQ(got->position.x, c.want->position.x);
        EXPECT_FLOAT_EQ(got->position.y, c.want->position.y);
    }
}

// SDL's 64-bit finger ids become small slots that stay put while the finger
// is down and are free again once it lifts.
TEST(SdlInputMapping, FingersKeepTheirSlotUntilTheyLift) {
    // One mapping serves the whole step list, since the slots are state kept between calls to Map.
    SdlInputMapping m;
    m.SetSize(100, 100, 100, 100);
    struct Step {
        Uint32 type;
        SDL_FingerID finger;
        T want;
        int slot;
    };
    // Finger 9000 takes slot 0 and finger 12 takes slot 1. When 9000 lifts, 12 stays on 1 instead
    // of moving down, and the new finger 5 gets the freed slot 0. The lifting event itself still
    // carries the finger's slot.
    const Step steps[] = {
        {SDL_FINGERDOWN, 9000, T::TouchDown, 0},   {SDL_FINGERDOWN, 12, T::TouchDown, 1},
        {SDL_FINGERMOTION, 9000, T::TouchMove, 0}, {SDL_FINGERUP, 9000, T::TouchUp, 0},
        {SDL_FINGERMOTION, 12, T::TouchMove, 1},   {SDL_FINGERDOWN, 5, T::TouchDown, 0},
        {SDL_FINGERUP, 12, T::TouchUp, 1},         {SDL_FINGERUP, 5, T::TouchUp, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "finger " << s.finger << " event " << s.type);
        auto got = m.Map(Finger(s.type, s.finger, 0.5f, 0.5f));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->type, s.want);
        EXPECT_EQ(got->id, s.slot);
        EXPECT_FLOAT_EQ(got->position.x, 50);
        EXPECT_FLOAT_EQ(got->position.y, 50);
    }
}

// Ids 1000 to 1039 go down and none lifts. The slots run from 0 to 31, so the fortieth finger
// finds none free and must still yield an event, reported on slot 31.
TEST(SdlInputMapping, MoreFingersThanSlotsShareTheLastSlot) {
    SdlInputMapping m;
    m.SetSize(10, 10, 10, 10);
    int last = -1;
    for (SDL_FingerID f = 0; f < 40; ++f) last = m.Map(Finger(SDL_FINGERDOWN, 1000 + f, 0, 0))->id;
    EXPECT_EQ(last, 31);
    // The first finger still has its own slot.
    EXPECT_EQ(m.Map(Finger(SDL_FINGERMOTION, 1000, 0, 0))->id, 0);
}

}  // namespace
}  // namespace vanta::render
