// Pointer events on 3D objects through the physics raycaster.
#include "events_fixture.h"
#include "platform/engine/services/screen.h"
#include "platform/render/camera.h"
#include "platform/render/physics/collider.h"
#include "platform/ui/events/physics_raycaster.h"

namespace vanta::ui::test {
namespace {

// Drives pointer presses through a raycaster that sits on the camera's own object and checks which
// box colliders hear them. SetUp builds the camera, Box adds colliders that record their events,
// and Run plays a script whose recorded events are compared as one joined string.
class PhysicsHits : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        // A 200 x 100 screen puts its centre at 100, 50, where the scripts press to reach the
        // boxes straight ahead of the camera.
        engine::Screen::HostSetSize(200, 100);
        SceneObject* camGo = SceneObject::Create("Camera");
        cam = camGo->AddComponent<render::Camera>();
        physics = camGo->AddComponent<PhysicsRaycaster>();
    }
    SceneObject* Box(const std::string& name, Vector3 pos, const std::string& handlers, int layer = 0) {
        SceneObject* go = SceneObject::Create(name);
        go->transform()->set_position(pos);
        go->set_layer(layer);
        go->AddComponent<engine::BoxCollider>();
        AddHandlers(go, handlers);
        return go;
    }
    render::Camera* cam = nullptr;
    PhysicsRaycaster* physics = nullptr;
};

TEST_F(PhysicsHits, TheNearestColliderUnderThePointerGetsTheEvents) {
    Box("Far", {0, 0, 20}, "click");
    Box("Near", {0, 0, 10}, "click");
    Run({"down 0 100 50", "up 0 100 50"});
    EXPECT_EQ(Join(Record()), "Near.Down Near.Up Near.Click");
    Record().clear();
    Run({"down 0 5 5", "up 0 5 5"});  // off to the side: nothing there
    EXPECT_EQ(Join(Record()), "");
}

TEST_F(PhysicsHits, MasksAndTheFarPlaneLimitTheRay) {
    Box("Hidden", {0, 0, 10}, "click", 3);
    Box("Behind", {0, 0, 20}, "click");
    // Clears bit 3, the layer of Hidden, so the ray passes the box at 10 and reaches the one at
    // 20.
    physics->set_eventMask(~(1 << 3));
    Run({"down 0 100 50", "up 0 100 50"});
    EXPECT_EQ(Join(Record()), "Behind.Down Behind.Up Behind.Click");
    Record().clear();
    // Behind at 20 now lies past the far plane at 15. Hidden at 10 is in reach and the event mask
    // lets it through again, so the camera's culling mask alone must keep it out.
    cam->set_farClipPlane(15);
    physics->set_eventMask(-1);
    cam->set_cullingMask(~(1 << 3));
    Run({"down 0 100 50", "up 0 100 50"});
    EXPECT_EQ(Join(Record()), "");
}

TEST_F(PhysicsHits, ADisabledCameraHitsNothing) {
    Box("Near", {0, 0, 10}, "click");
    cam->set_enabled(false);
    Run({"down 0 100 50", "up 0 100 50"});
    EXPECT_EQ(Join(Record()), "");
    EXPECT_EQ(physics->eventCamera(), cam);
}

}  // namespace
}  // namespace vanta::ui::test
