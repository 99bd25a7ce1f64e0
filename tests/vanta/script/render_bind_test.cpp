// The renderer's classes through the real script host: cameras, ray casts,
// materials, trails, lines, particle systems and animators, as scripts use them.
#include <string>

#include "support/host_world.h"
#include "platform/engine/assets/animation_clip.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/screen.h"
#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_reference.h"
#include "platform/lua/lua_server.h"
#include "platform/render/camera.h"
#include "platform/render/effects/animator.h"

namespace vanta::test {
namespace {

using engine::AnimatedProperty;
using engine::AnimationClip;
using engine::AnimatorController;

// Short Lua chunks run in the real script host, and what they return is compared as text. A test
// usually creates its objects as Lua globals in a set-up chunk, then passes a table of cases to
// Run, or to Fail for chunks that must raise an error. The cases of one table run in order on the
// same Lua state, so what one sets is still there for the next, and several rely on that. Where
// scripts alone are not enough, the test builds objects in C++ and hands them to Lua or fires the
// callback itself.
class RenderScripts : public ScriptWorld {
protected:
    // Calls the HostWorld step and BootScripts directly, so that the screen size is fixed between
    // the two, before any script runs.
    void SetUp() override {
        HostWorld::SetUp();
        // The camera numbers rest on this size: the centre is (100, 50) and the aspect ratio is 2.
        engine::Screen::HostSetSize(200, 100);
        BootScripts();
        if (HasFatalFailure()) return;
    }

    // One row of a table. For Run, expect is the full result text; for Fail, it is a part of the
    // error message. The name only appears in failure output.
    struct Case {
        const char* name;
        const char* code;
        const char* expect;
    };
    // Each chunk's result through tostring; a Lua error fails the case.
    static void Run(const Case* begin, const Case* end) {
        for (const Case* c = begin; c != end; ++c) {
            SCOPED_TRACE(c->name);
            try {
                // The chunk is compiled and called, and its first result is kept. Locals end with
                // the chunk, so anything a later case needs must be a global.
                lua::LuaRef r = G().Load(c->code, "=case").Call<lua::LuaRef>();
                // Lua's own tostring does the conversion, so the expected text also tells number
                // kinds apart: a float prints as "52.0", an integer as "100", and a missing value
                // as "nil".
                EXPECT_EQ(lua::LuaFunctionRef(G().GetGlobal("tostring")).Call<std::string>(r), c->expect) << c->code;
            } catch (const ScriptError& e) {
                // The error is recorded without leaving the loop, so the remaining cases still
                // run.
                ADD_FAILURE() << c->code << ": " << e.what();
            }
        }
    }
    // Each chunk must raise an error containing `expect`.
    static void Fail(const Case* begin, const Case* end) {
        for (const Case* c = begin; c != end; ++c) {
            SCOPED_TRACE(c->name);
            try {
                G().DoString(c->code, "=case");
                // Reached only when the chunk ran to its end without an error, which is the
                // failure here.
                ADD_FAILURE() << c->code << " raised nothing";
            } catch (const ScriptError& e) {
                // A partial match is enough, since the message may carry the chunk name and line
                // in front of the text.
                EXPECT_NE(std::string(e.what()).find(c->expect), std::string::npos) << c->code << ": " << e.what();
            }
        }
    }
};

// A camera made by script: the main camera, its settings, and world points
// taken to the screen and back for both projections.
TEST_F(RenderScripts, CamerasRoundTripWorldAndScreenPoints) {
    // CAM and FMT are globals because every case is a chunk of its own. The camera stands at z =
    // -10 and looks along positive z, so the world origin lies 10 units ahead of it.
    G().DoString(R"(
        local o = SceneObject('cam')
        o.tag = 'MainCamera'
        o.transform:SetPosition(0, 0, -10)
        CAM = o:AddComponent('Camera')
        function FMT(v) return string.format('%.2f %.2f %.2f', v.x, v.y, v.z) end
    )", "=setup");
    // The settings add up to 45 + 2 + 5 = 52, a float because the field of view is one. Half of
    // the 200 pixel width gives 100, and the case then restores the full rect for those that
    // follow. With an orthographic size of 5 the view reaches 5 up and 5 * 2 = 10 to the right, so
    // the top right corner at depth 10 is (10, 5, 0). Cases that depend on the projection set it
    // themselves, as the previous case may have left the other one. The texture case detaches its
    // 32 pixel target again.
    const Case cases[] = {
        {"main camera", "return Camera.main == CAM", "true"},
        {"settings", "CAM.fieldOfView = 45 CAM.depth = 2 CAM.cullingMask = 5 "
                     "return CAM.fieldOfView + CAM.depth + CAM.cullingMask", "52.0"},
        {"clear flags", "CAM.clearFlags = CameraClearFlags.Depth return CAM.clearFlags == CameraClearFlags.Depth", "true"},
        {"background", "CAM.backgroundColor = Color(1, 0, 0, 1) return CAM.backgroundColor.r", "1.0"},
        {"rect", "CAM.rect = Rect(0, 0, 0.5, 1) local w = CAM.pixelWidth CAM.rect = Rect(0, 0, 1, 1) return w", "100"},
        {"perspective centre", "CAM.orthographic = false return FMT(CAM:WorldToScreenPoint(Vector3(0, 0, 0)))",
         "100.00 50.00 10.00"},
        {"perspective round trip", "CAM.orthographic = false return FMT(CAM:ScreenToWorldPoint(CAM:WorldToScreenPoint(Vector3(1.5, -2, 4))))",
         "1.50 -2.00 4.00"},
        {"orthographic round trip",
         "CAM.orthographic = true CAM.orthographicSize = 5 return FMT(CAM:ScreenToWorldPoint(CAM:WorldToScreenPoint(Vector3(3, 4, 0))))",
         "3.00 4.00 0.00"},
        {"orthographic top right", "CAM.orthographic = true CAM.orthographicSize = 5 return FMT(CAM:ViewportToWorldPoint(Vector3(1, 1, 10)))",
         "10.00 5.00 0.00"},
        {"viewport", "CAM.orthographic = true return FMT(CAM:WorldToViewportPoint(Vector3(0, 0, 0)))", "0.50 0.50 10.00"},
        {"ray through the centre", "local r = CAM:ScreenPointToRay(Vector3(100, 50, 0)) return FMT(r.direction)", "0.00 0.00 1.00"},
        {"target texture", "CAM.targetTexture = RenderTexture(32, 16) local w = CAM.pixelWidth CAM.targetTexture = nil return w", "32"},
    };
    Run(std::begin(cases), std::end(cases));
}

// Colliders made by script, hit by rays from Lua: the first hit, every hit,
// the layer mask and the distance, a camera's ray, and a plane.
TEST_F(RenderScripts, RayCastsReportWhatTheyHit) {
    // The box is 2 deep around z = 5, so its front face is at 4; the sphere's nearest point is at
    // 10 - 1 = 9. The ray direction has length 2, yet distances are expected in world units: 4,
    // not 2.
    G().DoString(R"(
        local near = SceneObject('near')
        near.transform:SetPosition(0, 0, 5)
        near:AddComponent('BoxCollider').size = Vector3(2, 2, 2)
        local far = SceneObject('far')
        far.transform:SetPosition(0, 0, 10)
        far.layer = 3
        far:AddComponent('SphereCollider').radius = 1
        RAY = Ray(Vector3(0, 0, 0), Vector3(0, 0, 2))
    )", "=setup");
    // The mask 1 << 3 matches only the far sphere's layer, so the nearer box is passed over, and 1
    // << 5 matches neither object. A reach of 3.5 ends before the face at 4; the extra brackets
    // there keep only the first of the call's results. The disabled box at z = 1 would be the
    // first hit if it counted, and it is destroyed before the case returns. In the plane cases the
    // ray starts 5 above the plane, so going down it enters at 5.0 and going up it never does.
    const Case cases[] = {
        {"first hit", "local ok, hit = Physics.Raycast(RAY) "
                      "return string.format('%s %s %.2f %.2f %.1f', tostring(ok), hit.transform.sceneObject.name, hit.distance, hit.point.z, hit.normal.z)",
         "true near 4.00 4.00 -1.0"},
        {"hit collider", "local ok, hit = Physics.Raycast(RAY) return hit.collider.size.x", "2.0"},
        {"all hits nearest first", "local hits = Physics.RaycastAll(RAY) "
                                   "return #hits .. ' ' .. hits[1].transform.sceneObject.name .. ' ' .. hits[2].transform.sceneObject.name",
         "2 near far"},
        {"layer mask", "local ok, hit = Physics.Raycast(RAY, 100, 1 << 3) return hit.transform.sceneObject.name", "far"},
        {"nothing on the layer", "local ok, hit = Physics.Raycast(RAY, 100, 1 << 5) return tostring(ok) .. ' ' .. tostring(hit)",
         "false nil"},
        {"too short", "return (Physics.Raycast(RAY, 3.5))", "false"},
        {"disabled collider", "local c = SceneObject('x') c.transform:SetPosition(0, 0, 1) local b = c:AddComponent('BoxCollider') "
                              "b.enabled = false local ok, hit = Physics.Raycast(RAY) Object.DestroyImmediate(c) return hit.transform.sceneObject.name",
         "near"},
        {"collider's own cast", "local n = Physics.RaycastAll(RAY)[2].collider return n:Raycast(RAY, 100).distance", "9.0"},
        {"plane", "local ok, enter = Plane(Vector3.up, Vector3.zero):Raycast(Ray(Vector3(0, 5, 0), Vector3(0, -1, 0))) "
                  "return tostring(ok) .. ' ' .. enter", "true 5.0"},
        {"plane behind", "local ok, enter = Plane(Vector3.up, 0):Raycast(Ray(Vector3(0, 5, 0), Vector3(0, 1, 0))) return ok", "false"},
    };
    Run(std::begin(cases), std::end(cases));
}

TEST_F(RenderScripts, MaterialPropertiesSetAndRead) {
    G().DoString("MAT = Material(Shader.Find('Sprites/Default'))", "=setup");
    // The _Glow value of 2.5 set by the float case is read again by the property check, the copy
    // and the last case, so those must stay after it. The last case shows the two ways to a
    // renderer's material: sharedMaterial is MAT itself, while material gives the renderer its own
    // copy. Writing 9 there leaves MAT at 2.5, and a second read returns the same copy. The matrix
    // moves the zero point to (1, 2, 3), whose y is 2.
    const Case cases[] = {
        {"shader found", "return MAT.shader.name", "Sprites/Default"},
        {"unknown shader", "return Shader.Find('No/Such')", "nil"},
        {"float", "MAT:SetFloat('_Glow', 2.5) return MAT:GetFloat('_Glow')", "2.5"},
        {"has property", "return tostring(MAT:HasProperty('_Glow')) .. ' ' .. tostring(MAT:HasProperty('_Nothing'))", "true false"},
        {"colour", "MAT.color = Color(1, 0.5, 0, 1) return MAT:GetColor('_Color').g", "0.5"},
        {"vector", "MAT:SetVector('_Dir', Vector4(1, 2, 3, 4)) return MAT:GetVector('_Dir').w", "4.0"},
        {"vector array", "local a = {} for i = 1, 100 do a[i] = Vector4(i, 0, 0, 0) end MAT:SetVectorArray('_NumVars', a) "
                         "local b = MAT:GetVectorArray('_NumVars') return #b .. ' ' .. b[100].x", "100 100.0"},
        {"matrix", "MAT:SetMatrix('_M', Matrix4x4.Translate(Vector3(1, 2, 3))) return MAT:GetMatrix('_M'):MultiplyPoint(Vector3.zero).y",
         "2.0"},
        {"texture", "local t = Texture2D(4, 2) t.filterMode = FilterMode.Point MAT.mainTexture = t "
                    "return MAT.mainTexture.width .. 'x' .. MAT:GetTexture('_MainTex').height .. ' ' .. tostring(t.filterMode == FilterMode.Point)",
         "4x2 true"},
        {"render queue", "MAT.renderQueue = 3100 return MAT.renderQueue", "3100"},
        {"copy", "local c = Material(MAT) return c:GetFloat('_Glow')", "2.5"},
        {"renderer's own material", "local o = SceneObject('s') local r = o:AddComponent('SpriteRenderer') r.sharedMaterial = MAT "
                                    "local m = r.material m:SetFloat('_Glow', 9) "
                                    "return tostring(m == MAT) .. ' ' .. MAT:GetFloat('_Glow') .. ' ' .. tostring(r.material == m)",
         "false 2.5 true"},
    };
    Run(std::begin(cases), std::end(cases));
}

// Renderers, sprites, lines and trails made and driven from Lua.
TEST_F(RenderScripts, RenderersLinesAndTrails) {
    // The minimum distance of 0.1 is well below the steps of 1 taken next, so no step is too short
    // to leave a point.
    G().DoString(R"(
        TRAIL_OBJ = SceneObject('comet')
        TRAIL = TRAIL_OBJ:AddComponent('TrailRenderer')
        TRAIL.minVertexDistance = 0.1
        LINE = SceneObject('line'):AddComponent('LineRenderer')
    )", "=setup");
    for (int i = 0; i < 4; ++i) {
        G().DoString("TRAIL_OBJ.transform:SetPosition(" + std::to_string(i) + ", 0, 0)", "=move");
        // One frame after each move lets the trail see that position. Moving four times within a
        // single frame would show it only the last one.
        Frames(1);
    }
    // The moves to x = 0, 1, 2 and 3 leave four points, and index 2, counted from zero, has x = 2.
    // Both are read before the trail is cleared. The line first gets three points, so index 2 is
    // its last; setting all positions from a list of two then brings the count down to two.
    const Case cases[] = {
        {"trail points", "return TRAIL.positionCount", "4"},
        {"trail point", "return TRAIL:GetPosition(2).x", "2.0"},
        {"trail cleared", "TRAIL:Clear() return TRAIL.positionCount", "0"},
        {"trail settings", "TRAIL.time = 2 TRAIL.emitting = false TRAIL.startWidth = 0.5 TRAIL.endColor = Color(0, 0, 1, 0) "
                           "return TRAIL.time .. ' ' .. tostring(TRAIL.emitting) .. ' ' .. TRAIL.startWidth .. ' ' .. TRAIL.endColor.b",
         "2.0 false 0.5 1.0"},
        {"line positions", "LINE.positionCount = 3 LINE:SetPosition(2, Vector3(5, 1, 0)) return LINE.positionCount .. ' ' .. LINE:GetPosition(2).x",
         "3 5.0"},
        {"line set all", "LINE:SetPositions({Vector3(0, 0, 0), Vector3(1, 1, 1)}) return #LINE:GetPositions()", "2"},
        {"line space", "LINE.useWorldSpace = false LINE.loop = true return tostring(LINE.useWorldSpace) .. tostring(LINE.loop)", "falsetrue"},
        {"round ends", "LINE.numCapVertices = 4 return LINE.numCapVertices", "4"},
        {"width curve", "LINE:SetWidthCurve({{0, 1}, {1, 0.5}}) LINE.widthMultiplier = 2 return LINE.widthMultiplier", "2.0"},
        {"sorting", "LINE.sortingOrder = 4 LINE.sortingLayerName = 'Default' return LINE.sortingOrder .. ' ' .. LINE.sortingLayerID", "4 0"},
        {"sprite renderer", "local t = Texture2D(8, 8) local s = Sprite.Create(t, Rect(0, 0, 8, 4), Vector2(4, 2), 16) "
                            "local r = SceneObject('s'):AddComponent('SpriteRenderer') r.sprite = s r.flipX = true r.color = Color(0, 1, 0, 1) "
                            "return r.sprite.pixelsPerUnit .. ' ' .. r.sprite.rect.width .. ' ' .. tostring(r.flipX) .. ' ' .. r.color.g",
         "16.0 8.0 true 1.0"},
        {"mesh filter", "local o = SceneObject('m') local f = o:AddComponent('MeshFilter') o:AddComponent('MeshRenderer') "
                        "local m = Mesh() m.vertices = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)} m.triangles = {0, 1, 2} "
                        "f.sharedMesh = m return f.sharedMesh.vertexCount .. ' ' .. m.bounds.size.x", "3 1.0"},
        {"found by type", "return TRAIL_OBJ:GetComponent('TrailRenderer') == TRAIL", "true"},
        {"found from a component", "return TRAIL:GetComponent('Transform') == TRAIL_OBJ.transform", "true"},
        {"missing type", "return TRAIL_OBJ:GetComponent('Camera')", "nil"},
    };
    Run(std::begin(cases), std::end(cases));
    // These run after the table above and use the line it leaves, with two points, so index 7 is
    // out of range. A width key needs both a time and a value, and key times may not go back, as
    // they do here from 1 to 0.
    const Case errors[] = {
        {"position out of range", "LINE:SetPosition(7, Vector3.zero)", "out of the range"},
        {"negative count", "LINE.positionCount = -1", "must not be negative"},
        {"unknown type", "TRAIL_OBJ:AddComponent('Spaceship')", "'Spaceship' is not a component type"},
        {"bad width key", "LINE:SetWidthCurve({{0}})", "{time, value}"},
        {"keys out of order", "LINE:SetWidthCurve({{1, 1}, {0, 1}})", "time order"},
        {"material without a shader", "Material(nil)", "needs a shader"},
    };
    Fail(std::begin(errors), std::end(errors));
}

TEST_F(RenderScripts, ParticleSystemsPlayStopAndSimulate) {
    // The lifetime of 3 is longer than the simulated times below, so no particle dies of age
    // before it is counted.
    G().DoString(R"(
        local o = SceneObject('fx')
        PS = o:AddComponent('ParticleSystem')
        o:AddComponent('ParticleSystemRenderer')
        PS.emissionRate = 20
        PS.startLifetime = 3
    )", "=setup");
    // No frames are run in this test, so the counts come from the Simulate calls. At 20 per
    // second, 0.52 seconds make 10.4, of which 10 whole particles exist; a time of exactly 0.5
    // would sit on the edge of the tenth. Simulating also leaves the system paused. The burst case
    // first sets the rate to 0, so its 7 particles are the burst alone.
    const Case cases[] = {
        {"playing on awake", "return PS.isPlaying", "true"},
        {"simulated", "PS:Simulate(0.52) return PS.particleCount .. ' ' .. tostring(PS.isPaused)", "10 true"},
        {"cleared", "PS:Clear() return PS.particleCount", "0"},
        {"settings", "PS.startSize = 0.5 PS.startColor = Color(1, 0, 0, 1) PS.simulationSpace = ParticleSystemSimulationSpace.World "
                     "PS.gravityModifier = 0.5 PS.loop = false "
                     "return PS.startSize .. ' ' .. PS.startColor.r .. ' ' .. tostring(PS.simulationSpace == ParticleSystemSimulationSpace.World)",
         "0.5 1.0 true"},
        {"burst", "PS.emissionRate = 0 PS:SetBurst(0, 7) PS:Simulate(0.1) return PS.particleCount", "7"},
        {"stopped with clear", "PS:Play() PS:Stop(true) return tostring(PS.isStopped) .. ' ' .. PS.particleCount", "true 0"},
    };
    Run(std::begin(cases), std::end(cases));
}

TEST_F(RenderScripts, AnimatorStatesPlayByNameAndHash) {
    // Makes a curve for one component of a property, 0 for x and 1 for y, from keys of time and
    // value.
    auto curve = [](AnimatedProperty p, int comp, std::vector<engine::Keyframe> keys) {
        engine::AnimationCurve c;
        c.property = p;
        c.component = comp;
        c.keys = std::move(keys);
        return c;
    };
    // Slide takes x from 0 to 10 in one second, and Rise takes y from 0 to 4 in two. Different
    // axes and lengths make it clear which of them is playing.
    AnimationClip* slide = AnimationClip::Create("Slide", 1, false, {curve(AnimatedProperty::LocalPosition, 0, {{0, 0}, {1, 10}})});
    AnimationClip* rise = AnimationClip::Create("Rise", 2, true, {curve(AnimatedProperty::LocalPosition, 1, {{0, 0}, {2, 4}})});
    // Both clips become states of a single layer. The first case expects Slide, the first state
    // listed, to be current before anything calls Play.
    AnimatorController* ctl =
        AnimatorController::Create("Mover", {AnimatorController::Layer{"Base", {{"Slide", slide, 1}, {"Rise", rise, 1}}, 0}});
    auto* o = engine::SceneObject::Create("mover");
    o->AddComponent<engine::Animator>()->set_controller(ctl);
    o->AddComponent<engine::Animation>()->set_clip(rise);
    // The components were created in C++, so they reach Lua as arguments: the chunk receives them
    // through "..." and stores them in globals for the cases.
    lua::LuaFunctionRef(G().Load("ANIM, CLIP = ...", "=grab"))
        .Call<void>(o->GetComponent<engine::Animator>(), o->GetComponent<engine::Animation>());
    // Play takes its start as a fraction of the clip, so 0.5 of Slide is half a second and x = 5.
    // GetLocalPosition returns separate numbers, and the local keeps the first. The speed of 0 set
    // there still holds in the next case, where Rise reports the same 0.25 it was started at and
    // its length of 2 seconds.
    const Case cases[] = {
        {"hash", "return Animator.StringToHash('Slide') == ANIM:GetCurrentAnimatorStateInfo(0).shortNameHash", "true"},
        {"has state", "return ANIM:HasState(0, Animator.StringToHash('Rise'))", "true"},
        {"played by name at a time", "ANIM:Play('Slide', 0, 0.5) ANIM.speed = 0 local x = ANIM.transform:GetLocalPosition() return x",
         "5.0"},
        {"played by hash", "ANIM:Play(Animator.StringToHash('Rise'), 0, 0.25) local info = ANIM:GetCurrentAnimatorStateInfo(0) "
                           "return tostring(info:IsName('Rise')) .. ' ' .. info.normalizedTime .. ' ' .. info.length",
         "true 0.25 2.0"},
        {"speed and enabled", "ANIM.speed = 2 ANIM.enabled = false return ANIM.speed .. ' ' .. tostring(ANIM.enabled)", "2.0 false"},
        {"clip player", "CLIP:Stop() local before = CLIP.isPlaying CLIP:Play() return tostring(before) .. ' ' .. tostring(CLIP.isPlaying)",
         "false true"},
    };
    Run(std::begin(cases), std::end(cases));
}

// The after-rendering callback hands scripts the camera that drew; mesh draws
// from scripts need no graphics device (headless runs draw nothing).
TEST_F(RenderScripts, PostRenderCallbackAndMeshDraws) {
    // The callback is kept in a global because removing it needs the same function value; a second
    // function with the same body would not be equal to it.
    G().DoString(R"(
        SEEN = {}
        POST = function(cam) SEEN[#SEEN + 1] = cam.name end
        Camera.add_onPostRender(POST)
    )", "=setup");
    auto* cam = engine::SceneObject::Create("eye")->AddComponent<render::Camera>();
    // Fires the event by hand in place of a real render, so the script side is tested without
    // drawing anything.
    render::Camera::onPostRender.Invoke(cam);
    G().DoString("Camera.remove_onPostRender(POST)", "=remove");
    // After the removal this call must add nothing, which is why the first case expects one entry
    // and not two.
    render::Camera::onPostRender.Invoke(cam);
    // The drawing case only shows that the calls raise no error: it returns "ok" once both have
    // come back, one of them given nil as its material.
    const Case cases[] = {
        {"called once with the camera", "return #SEEN .. ' ' .. SEEN[1]", "1 eye"},
        {"draw now without a device", "local m = Mesh() m.vertices = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)} "
                                      "m.triangles = {0, 1, 2} Graphics.DrawMeshNow(m, Material(Shader.Find('Sprites/Default')), "
                                      "Matrix4x4.identity) Graphics.DrawMesh(m, nil, Matrix4x4.identity, 0) return 'ok'", "ok"},
    };
    Run(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace vanta::test
