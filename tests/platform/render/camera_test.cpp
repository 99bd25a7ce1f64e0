// Camera conversions: world -> screen -> world round trips for both projections,
// viewport rectangles and rays through screen points. No GPU needed.
#include <limits>

#include "render_fixture.h"
#include "scene_helpers.h"

namespace vanta::render::test {
namespace {

// Checks that the camera's conversions agree with one another and with pixel positions worked out
// by hand. Each table row feeds one parameterised test, which sets the screen size, the camera's
// pose and its viewport before converting, since the results depend on all three. The other tests
// share the fixture but build their own cameras. Only the clearing test reads pixels back, so it
// alone asks for a GPU.
struct RoundTrip {
    const char* name;
    bool orthographic;
    Vector3 cameraPos;
    Vector3 cameraEuler;
    Rect viewport;
    Vector3 world;
};

// The viewport is x, y, width, height as fractions of the screen. In ortho_half_viewport on the
// 320x200 screen it covers x pixels 160 to 320, aspect 0.8, so a half height of 2 gives a half
// width of 1.6. World x 0.3 lands at 160 + 160 * (0.5 + 0.3 / 3.2) = 255, y 0.4 at 200 * (0.5 +
// 0.4 / 4) = 120.
const RoundTrip kTrips[] = {
    {"ortho_centre", true, {0, 0, -10}, {0, 0, 0}, {0, 0, 1, 1}, {0, 0, 0}},
    {"ortho_corner", true, {0, 0, -10}, {0, 0, 0}, {0, 0, 1, 1}, {0.9f, -0.8f, 3}},
    {"ortho_moved_turned", true, {2, 1, -4}, {10, 30, 0}, {0, 0, 1, 1}, {1.5f, 0.5f, 2}},
    {"ortho_half_viewport", true, {0, 0, -10}, {0, 0, 0}, {0.5f, 0, 0.5f, 1}, {0.3f, 0.4f, 0}},
    {"persp_centre", false, {0, 0, -5}, {0, 0, 0}, {0, 0, 1, 1}, {0, 0, 0}},
    {"persp_off_axis", false, {0, 0, -5}, {0, 0, 0}, {0, 0, 1, 1}, {1.2f, -0.7f, 4}},
    {"persp_moved_turned", false, {3, 2, -6}, {15, -20, 5}, {0, 0, 1, 1}, {1, 1, 1}},
    {"persp_viewport", false, {0, 0, -5}, {0, 0, 0}, {0.25f, 0.25f, 0.5f, 0.5f}, {-0.5f, 0.5f, 1}},
};

class CameraRoundTrip : public RenderTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(CameraRoundTrip, WorldToScreenAndBack) {
    const RoundTrip& c = GetParam();
    engine::Screen::HostSetSize(320, 200);
    Camera* cam = c.orthographic ? OrthoCamera(2) : PerspectiveCamera(60, {});
    cam->transform()->set_position(c.cameraPos);
    cam->transform()->set_eulerAngles(c.cameraEuler);
    cam->set_rect(c.viewport);

    Vector3 screen = cam->WorldToScreenPoint(c.world);
    // The way back works only because screen.z carries the depth; x and y alone would fit a whole
    // line of world points.
    Vector3 back = cam->ScreenToWorldPoint(screen);
    EXPECT_NEAR(back.x, c.world.x, 1e-3f);
    EXPECT_NEAR(back.y, c.world.y, 1e-3f);
    EXPECT_NEAR(back.z, c.world.z, 1e-3f);
    // z is the distance along the camera's forward.
    Vector3 toPoint = c.world - cam->transform()->position();
    EXPECT_NEAR(screen.z, Vector3::Dot(toPoint, cam->transform()->forward()), 1e-3f);

    Vector3 vp = cam->WorldToViewportPoint(c.world);
    Vector3 s2 = cam->ViewportToScreenPoint(vp);
    EXPECT_NEAR(s2.x, screen.x, 1e-2f);
    EXPECT_NEAR(s2.y, screen.y, 1e-2f);
    Vector3 vp2 = cam->ScreenToViewportPoint(screen);
    EXPECT_NEAR(vp2.x, vp.x, 1e-4f);
    EXPECT_NEAR(vp2.y, vp.y, 1e-4f);

    // The ray through the screen point passes through the world point.
    Ray r = cam->ScreenPointToRay(screen);
    // The length must be 1, or the dot product below would not be a distance along the ray.
    EXPECT_NEAR(r.direction.magnitude(), 1, 1e-4f);
    Vector3 rel = c.world - r.origin;
    float along = Vector3::Dot(rel, r.direction);
    Vector3 closest = r.GetPoint(along);
    EXPECT_NEAR((closest - c.world).magnitude(), 0, 1e-3f);
}

// The row's name becomes part of the test's name, so GoogleTest needs it unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, CameraRoundTrip, ::testing::ValuesIn(kTrips),
                         [](const ::testing::TestParamInfo<RoundTrip>& i) { return std::string(i.param.name); });

TEST_F(CameraRoundTrip, KnownPoints) {
    engine::Screen::HostSetSize(200, 100);
    Camera* o = OrthoCamera(1);
    // Height 2 units over 100 pixels, aspect 2: x spans -2..2.
    Vector3 s = o->WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(s.x, 100, 1e-3f);
    EXPECT_NEAR(s.y, 50, 1e-3f);
    EXPECT_NEAR(s.z, 10, 1e-3f);
    s = o->WorldToScreenPoint({2, 1, 0});
    EXPECT_NEAR(s.x, 200, 1e-3f);
    EXPECT_NEAR(s.y, 100, 1e-3f);
    // An orthographic ray keeps the camera's direction and shifts its origin instead: screen (0,
    // 0) starts at the lower left of the view, (-2, -1).
    Ray r = o->ScreenPointToRay({0, 0, 0});
    EXPECT_NEAR(r.direction.z, 1, 1e-5f);
    EXPECT_NEAR(r.origin.x, -2, 1e-4f);
    EXPECT_NEAR(r.origin.y, -1, 1e-4f);
}

TEST_F(CameraRoundTrip, ASetAspectStretchesTheProjectionUntilReset) {
    engine::Screen::HostSetSize(200, 100);
    Camera* o = OrthoCamera(1);
    EXPECT_FLOAT_EQ(o->aspect(), 2);
    o->set_aspect(1);
    EXPECT_FLOAT_EQ(o->aspect(), 1);
    // Height 2 units, aspect 1: x spans -1..1 over the same 200 pixels.
    EXPECT_NEAR(o->WorldToScreenPoint({1, 0, 0}).x, 200, 1e-3f);
    engine::Screen::HostSetSize(400, 100);
    EXPECT_FLOAT_EQ(o->aspect(), 1);  // a set aspect does not follow the screen
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        // Setting 3 first matters: without it the aspect would still be 4 from the previous round,
        // and a bad value that was merely ignored would pass too.
        o->set_aspect(3);
        o->set_aspect(bad);
        EXPECT_FLOAT_EQ(o->aspect(), 4) << bad;  // back to the pixel rectangle's
    }
    o->set_aspect(3);
    o->ResetAspect();
    EXPECT_FLOAT_EQ(o->aspect(), 4);
}

TEST_F(CameraRoundTrip, DepthOrderAndMainCamera) {
    Camera* a = OrthoCamera(1);
    // Without the tag this camera can't stand in as main: once b is disabled, main is null
    // although a is still enabled and listed.
    a->sceneObject()->set_tag("Untagged");
    a->set_depth(5);
    Camera* b = PerspectiveCamera(60, {});
    b->set_depth(-1);
    auto all = Camera::allCameras();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], b);
    EXPECT_EQ(all[1], a);
    EXPECT_EQ(Camera::main(), b);
    b->set_enabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::allCameras().size(), 1u);
}

// What no camera clears is black: with the only camera gone (or clearing depth
// alone) the frame does not show the last picture or whatever the buffer held.
TEST_F(CameraRoundTrip, WhatNoCameraClearsIsBlack) {
    VANTA_REQUIRE_GPU(device);
    Camera* cam = OrthoCamera(1, Color::red());
    engine::Engine::Step(1.0f / 60);
    // Red has to be in the buffer first, or black in the later frames would prove nothing.
    ASSERT_EQ(device->ReadPixels()[0], Color32(255, 0, 0, 255));
    cam->set_clearFlags(CameraClearFlags::Depth);
    engine::Engine::Step(1.0f / 60);
    EXPECT_EQ(device->ReadPixels()[0], Color32(0, 0, 0, 255)) << "a depth-only camera";
    engine::Engine::DestroyImmediate(cam->sceneObject());
    engine::Engine::Step(1.0f / 60);
    for (Color32 c : device->ReadPixels()) ASSERT_EQ(c, Color32(0, 0, 0, 255)) << "no camera";
}

}  // namespace
}  // namespace vanta::render::test
