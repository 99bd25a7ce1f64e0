// Clips and animator controllers from their JSON sources through vanta-pack into a
// bundle, and back through the bundle loader.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "effects_fixture.h"
#include "pack.h"
#include "platform/engine/assets/animation_clip.h"
#include "platform/engine/assets/bundle.h"
#include "platform/engine/assets/bundle_codecs.h"
#include "platform/engine/assets/bundle_format.h"
#include "platform/engine/objects/transform.h"
#include "platform/render/effects/animator.h"
#include "platform/render/effects/particle_system.h"

namespace vanta::engine::test {
namespace {

namespace fs = std::filesystem;

// Runs the whole path on disk: Source writes JSON under src, Pack writes a manifest and runs the
// packer into out, and Load opens the resulting bundle. Call them in that order; a test that needs
// several bundles writes its own manifest.
class ClipPackTest : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        // Templates name their components by type string, so the three types used here have to be
        // registered before a template is loaded.
        ComponentTypes::Register<Animator>();
        ComponentTypes::Register<Animation>();
        ComponentTypes::Register<ParticleSystem>();
        std::random_device rd;
        // Two random numbers in the name keep test processes that run at the same time out of each
        // other's directories.
        m_Root = fs::temp_directory_path() / ("vanta-clips-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(m_Root / "src");
    }
    void TearDown() override {
        EffectsTest::TearDown();
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // TearDown.
        fs::remove_all(m_Root, ec);
    }
    // Writes the text byte for byte, replacing an earlier file of the same name. Binary mode stops
    // newline translation, so the lines and columns in error messages match the string in the
    // test.
    void Source(const std::string& rel, std::string_view text) {
        const fs::path p = m_Root / "src" / rel;
        // An ofstream does not create directories, and without this the write would fail silently.
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the packer reads it.
        std::ofstream(p, std::ios::binary) << text;
    }
    // Takes the inside of a JSON list, so callers supply the quotes and commas themselves, as in
    // "a", "b". Each call rewrites the manifest, and a packing error leaves as an exception.
    void Pack(const std::string& files) {
        std::ofstream(m_Root / "manifest.json", std::ios::binary)
            << R"({"bundles": [{"name": "anim.awb", "files": [)" + files + "]}]}";
        pack::Options o;
        o.source = (m_Root / "src").string();
        o.manifest = (m_Root / "manifest.json").string();
        o.out = (m_Root / "out").string();
        pack::Pack(o);
    }
    // The error vanta-pack gives for a clip source; empty when it packs.
    std::string PackError(const std::string& rel, std::string_view text) {
        Source(rel, text);
        try {
            Pack("\"" + rel + "\"");
        } catch (const pack::PackError& e) {
            return e.what();
        }
        return {};
    }
    AssetBundle* Load() { return AssetBundle::LoadFromFile((m_Root / "out" / "anim.awb").string()); }

    // Holds src, out and manifest.json; TearDown removes the whole tree.
    fs::path m_Root;
};

// Gives no length, so the clip's length has to come from the last key. Four entries become five
// curves, because localPosition has keys for both x and z. The active entry has a plain list of
// keys, as it has no components to name.
constexpr const char* kWalk = R"({
  "loop": true,
  "curves": [
    {"property": "localPosition", "keys": {"x": [[0, 0], [0.5, 10], [1, 0]], "z": [[0, 2]]}},
    {"path": "Arm", "property": "localEulerAngles", "keys": {"y": [[0, 0], [1, 90]]}},
    {"path": "Arm/Hand", "property": "active", "keys": [[0, true], [0.5, false]]},
    {"property": "color", "keys": {"a": [[0, 1], [1, 0.5]]}}
  ]
})";

// The default is the second state on purpose, so that an index left at 0 would be noticed. Idle
// has no clip, which is allowed.
constexpr const char* kHero = R"({
  "layers": [
    {"name": "Base", "default": "Walk", "states": [
      {"name": "Idle"},
      {"name": "Walk", "clip": "Anim/Walk.clip.json", "speed": 2}
    ]}
  ]
})";

TEST_F(ClipPackTest, ClipsAndControllersRoundTrip) {
    Source("Anim/Walk.clip.json", kWalk);
    Source("Anim/Hero.controller.json", kHero);
    // Covers references to other assets as well as plain fields. The colour has three numbers and
    // must come back with alpha 1; simulationSpace 1 must come back as World.
    Source("Anim/Hero.template.json", R"({
      "components": [
        {"type": "Animator", "fields": {"controller": {"asset": "Anim/Hero.controller.json"}, "speed": 0.5}},
        {"type": "Animation", "fields": {"clip": {"asset": "Anim/Walk.clip.json"}, "playAutomatically": false}},
        {"type": "ParticleSystem", "fields": {"emissionRate": 3, "burstCount": 2, "startColor": [1, 0, 0], "simulationSpace": 1}}
      ],
      "children": [{"name": "Arm", "children": [{"name": "Hand"}]}]
    })");
    Pack(R"("Anim/Walk.clip.json", "Anim/Hero.controller.json", "Anim/Hero.template.json")");

    AssetBundle* b = Load();
    ASSERT_NE(b, nullptr);
    // Assets are looked up without the .json ending, so Walk.clip.json is found as Anim/Walk.clip.
    // The clip's own name drops .clip too.
    auto* clip = b->LoadAsset<AnimationClip>("Anim/Walk.clip");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "Walk");
    EXPECT_TRUE(clip->isLooping());
    EXPECT_FLOAT_EQ(clip->length(), 1);  // the last key's time when not given
    // In source order: position x, position z, the arm's y angle, the hand's active flag, colour
    // alpha. The indices below rely on this order.
    ASSERT_EQ(clip->curves().size(), 5u);
    const AnimationCurve& x = clip->curves()[0];
    EXPECT_EQ(x.path, "");
    EXPECT_EQ(x.property, AnimatedProperty::LocalPosition);
    EXPECT_EQ(x.component, 0);
    ASSERT_EQ(x.keys.size(), 3u);
    EXPECT_FLOAT_EQ(x.keys[1].time, 0.5f);
    EXPECT_FLOAT_EQ(x.keys[1].value, 10);
    // Component numbers follow the letters: x is 0, y is 1, z is 2, and a colour's a is 3.
    EXPECT_EQ(clip->curves()[1].component, 2);
    EXPECT_EQ(clip->curves()[2].path, "Arm");
    EXPECT_EQ(clip->curves()[3].property, AnimatedProperty::Active);
    // Booleans are stored as numbers, true as 1 and false as 0.
    EXPECT_FLOAT_EQ(clip->curves()[3].keys[1].value, 0);
    EXPECT_EQ(clip->curves()[4].component, 3);

    auto* ctrl = b->LoadAsset<AnimatorController>("Anim/Hero.controller");
    ASSERT_NE(ctrl, nullptr);
    ASSERT_EQ(ctrl->layers().size(), 1u);
    const auto& layer = ctrl->layers()[0];
    EXPECT_EQ(layer.name, "Base");
    // The source names its default state; the loaded layer holds that state's index.
    EXPECT_EQ(layer.defaultState, 1);
    ASSERT_EQ(layer.states.size(), 2u);
    EXPECT_EQ(layer.states[0].clip.get(), nullptr);
    // Compares pointers: the controller must refer to the same clip object that LoadAsset
    // returned, not to a second copy.
    EXPECT_EQ(layer.states[1].clip.get(), clip);
    EXPECT_FLOAT_EQ(layer.states[1].speed, 2);
    EXPECT_EQ(layer.states[1].hash, Animator::StringToHash("Walk"));

    // The template's components come back with their references, and animate.
    auto* tmpl = b->LoadAsset<SceneObject>("Anim/Hero.template");
    ASSERT_NE(tmpl, nullptr);
    SceneObject* hero = Engine::Instantiate(tmpl);
    auto* animator = hero->GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->controller(), ctrl);
    EXPECT_FLOAT_EQ(animator->speed(), 0.5f);
    EXPECT_EQ(hero->GetComponent<Animation>()->clip(), clip);
    // The template turns playAutomatically off; otherwise this component would start when the
    // instance is enabled and drive the same properties as the Animator.
    EXPECT_FALSE(hero->GetComponent<Animation>()->isPlaying());
    auto* ps = hero->GetComponent<ParticleSystem>();
    EXPECT_FLOAT_EQ(ps->emissionRate(), 3);
    // The source's burstCount of 2 is the size of a single burst, not the number of bursts.
    EXPECT_EQ(ps->bursts().size(), 1u);
    EXPECT_EQ(ps->startColor(), Color(1, 0, 0, 1));
    EXPECT_EQ(ps->simulationSpace(), ParticleSystemSimulationSpace::World);

    animator->Advance(0.25f);  // 0.25 s × 0.5 × 2: a quarter of the clip
    // At 0.25 the x curve is halfway from 0 to its key of 10 at 0.5, hence 5. The z curve has one
    // key and stays at 2.
    EXPECT_NEAR(hero->transform()->localPosition().x, 5, 1e-4f);
    EXPECT_NEAR(hero->transform()->localPosition().z, 2, 1e-4f);
    EXPECT_NEAR(hero->transform()->Find("Arm")->localEulerAngles().y, 22.5f, 1e-3f);
    // The flag is interpolated like other values: halfway between 1 at 0 and 0 at 0.5 it is 0.5,
    // which still counts as on.
    EXPECT_TRUE(hero->transform()->Find("Arm/Hand")->sceneObject()->activeSelf());
    // Another 0.5 s × 0.5 × 2 brings the clip to 0.75, past the key at 0.5 that turns the hand
    // off.
    animator->Advance(0.5f);
    EXPECT_FALSE(hero->transform()->Find("Arm/Hand")->sceneObject()->activeSelf());
}

// walk.json lacks the .clip ending, so its type has to come from the manifest entry. The
// controller sits in another bundle and reaches the clip through "depends".
TEST_F(ClipPackTest, ForcedTypesAndClipsInOtherBundles) {
    Source("Anim/walk.json", kWalk);
    Source("Anim/Hero.controller.json", R"({"layers": [{"states": [{"name": "Walk", "clip": "Anim/walk.json"}]}]})");
    // Written by hand because the Pack helper makes a manifest with just one bundle.
    std::ofstream(m_Root / "manifest.json", std::ios::binary) << R"({"bundles": [
        {"name": "clips.awb", "files": [{"path": "Anim/walk.json", "type": "AnimationClip"}]},
        {"name": "anim.awb", "files": ["Anim/Hero.controller.json"], "depends": ["clips.awb"]}]})";
    pack::Options o;
    o.source = (m_Root / "src").string();
    o.manifest = (m_Root / "manifest.json").string();
    o.out = (m_Root / "out").string();
    pack::Pack(o);
    // The clip's bundle is loaded before the controller, so that the reference across bundles has
    // something to resolve to.
    ASSERT_NE(AssetBundle::LoadFromFile((m_Root / "out" / "clips.awb").string()), nullptr);
    auto* ctrl = Load()->LoadAsset<AnimatorController>("Anim/Hero.controller");
    ASSERT_NE(ctrl, nullptr);
    // ASSERT, since the clip is dereferenced below.
    ASSERT_NE(ctrl->layers()[0].states[0].clip.get(), nullptr);
    // The source gives the layer no name, so this is the default.
    EXPECT_EQ(ctrl->layers()[0].name, "Base Layer");
    EXPECT_EQ(ctrl->layers()[0].states[0].clip->name(), "walk");
}

TEST_F(ClipPackTest, MalformedClipsNameLineAndColumn) {
    // message is a part of the full error, so a row may leave out the position or the end of the
    // text.
    struct Case {
        const char* text;
        const char* message;
    };
    // Lines and columns count from 1 and point at the offending value. In {"curves": [} the stray
    // brace is character 13; in the row after it the text ends at 13, so the error is at 14. For
    // an unknown key the position is that of its value: "curvs" starts at 2, but its list is at
    // 11.
    const Case clips[] = {
        {"{\"curves\": [}", "line 1, column 13: "},
        {"{\"curves\": []", "line 1, column 14: "},
        {"{\"curves\": [], \"loop\": 1}", "line 1, column 24: \"loop\" must be true or false"},
        {"{\"curvs\": []}", "line 1, column 11: unknown key \"curvs\""},
        {"{\"curves\": {}}", "line 1, column 12: \"curves\" must be a list"},
        {"[]", "line 1, column 1: a clip is a JSON object"},
        {"{\"curves\": [5]}", "line 1, column 13: curve 1 must be an object"},
        {"{\"curves\": [\n  {\"property\": \"position\", \"keys\": {}}]}",
         "line 2, column 16: curve 1: unknown property \"position\""},
        {"{\"curves\": [{\"property\": \"localScale\", \"keys\": {\"w\": [[0, 1]]}}]}",
         "line 1, column 54: curve 1: \"w\" is not a component of localScale"},
        {"{\"curves\": [{\"property\": \"color\", \"keys\": {\"x\": [[0, 1]]}}]}",
         "line 1, column 49: curve 1: \"x\" is not a component of color"},
        {"{\"curves\": [{\"property\": \"color\", \"keys\": [[0, 1]]}]}", "line 1, column 43: curve 1: \"keys\" must be an object"},
        {"{\"curves\": [{\"property\": \"localPosition\", \"keys\": {\"x\": [[0, 1], [0, 2]]}}]}",
         "line 1, column 67: curve 1 \"x\" must be in increasing time order"},
        {"{\"curves\": [{\"property\": \"localPosition\", \"keys\": {\"x\": [[0, 1, 2]]}}]}",
         "line 1, column 58: curve 1 \"x\" must be a list of [time, value] pairs"},
        {"{\"curves\": [{\"property\": \"localPosition\", \"keys\": {\"x\": [[0, true]]}}]}",
         "line 1, column 58: curve 1 \"x\" must be a list of [time, value] pairs"},
        {"{\"curves\": [{\"property\": \"localPosition\", \"keys\": {\"x\": []}}]}",
         "line 1, column 57: curve 1 \"x\" must be a list of [time, value] pairs"},
        {"{\"curves\": [{\"property\": \"active\", \"keys\": [[-1, 1]]}]}", "line 1, column 46: curve 1 \"keys\" has a negative time"},
        {"{\"curves\": [{\"property\": \"active\", \"keys\": [[0, 1]], \"paht\": \"\"}]}", "unknown key \"paht\""},
        {"{\"length\": -2, \"curves\": []}", "line 1, column 12: \"length\" must not be negative"},
        {"{\"curves\": [{\"property\": \"active\", \"keys\": [[0, 1e999]]}]}", "line 1, column 49: a number out of range"},
    };
    // All rows write the same file, each replacing the one before.
    for (const Case& c : clips) {
        SCOPED_TRACE(c.text);
        const std::string err = PackError("Anim/Bad.clip.json", c.text);
        // If the source packs, err is empty and both searches fail, so an accepted mistake is
        // caught here.
        EXPECT_NE(err.find("Anim/Bad.clip.json"), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // Checked after each row: an invalid source must stop the packer before it writes the
        // bundle, so no row finds output from an earlier one.
        EXPECT_FALSE(fs::exists(m_Root / "out" / "anim.awb")) << "nothing is written";
    }
    // Packed beside each bad controller, so that the clip is known to be valid and the error has
    // to come from the controller.
    Source("Anim/Walk.clip.json", kWalk);
    // Layers and states are counted from 1 in the messages. For the duplicate state the column,
    // 49, is that of the second "A". The missing clip is reported by its path, as the controller's
    // JSON itself is well formed.
    const Case controllers[] = {
        {"{\"layers\": []}", "line 1, column 12: \"layers\" must be a list of at least one layer"},
        {"{\"layers\": [{\"states\": []}]}", "line 1, column 24: layer 1: \"states\" must be a list of at least one state"},
        {"{\"layers\": [{\"states\": [{\"name\": \"A\"}, {\"name\": \"A\"}]}]}",
         "line 1, column 49: layer 1 state 2: the state \"A\" is listed twice"},
        {"{\"layers\": [{\"default\": \"B\", \"states\": [{\"name\": \"A\"}]}]}",
         "line 1, column 25: layer 1: the default state \"B\" is not in \"states\""},
        {"{\"layers\": [{\"states\": [{\"name\": \"A\", \"clip\": \"Anim/None.clip.json\"}]}]}",
         "'Anim/None.clip.json' is in no bundle"},
        {"{\"layers\": [{\"states\": [{\"name\": \"A\", \"speed\": \"fast\"}]}]}",
         "line 1, column 48: \"speed\" must be a number"},
        {"{\"layers\": [{\"states\": [{}]}]}", "line 1, column 25: layer 1 state 1 has no \"name\""},
    };
    for (const Case& c : controllers) {
        SCOPED_TRACE(c.text);
        Source("Anim/Bad.controller.json", c.text);
        // Stays empty when packing succeeds, which makes both checks below fail.
        std::string err;
        try {
            // Calls Pack directly, because PackError handles a single file and two are needed
            // here.
            Pack(R"("Anim/Walk.clip.json", "Anim/Bad.controller.json")");
        } catch (const pack::PackError& e) {
            err = e.what();
        }
        EXPECT_NE(err.find("Anim/Bad.controller.json"), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

TEST_F(ClipPackTest, DamagedClipBodiesFailToLoad) {
    // A clip body cut short or naming an unknown property is refused by the decoder.
    codec::ClipDesc d;
    // The name's length matters: propAt below counts one byte for it, and nothing for the empty
    // path. Changing either moves the property byte.
    d.name = "x";
    d.length = 1;
    AnimationCurve c;
    c.keys = {{0, 1}};
    d.curves.push_back(c);
    auto body = codec::Encode(d);
    // Makes sure that there are enough bytes for the cut below.
    ASSERT_GT(body.size(), 8u);
    // Leaves out the last three bytes, so the data ends before the decoder has read all it
    // expects.
    std::vector<std::uint8_t> cut(body.begin(), body.end() - 3);
    auto unknown = body;
    // The property byte follows the path string (u32 length + 0 bytes) after name, length, loop, count.
    const std::size_t propAt = 4 + 1 + 4 + 1 + 4 + 4;
    // The offset adds up to 18: name 4 + 1, length 4, loop 1, curve count 4, path length 4. This
    // keeps the write below inside the vector.
    ASSERT_LT(propAt, unknown.size());
    unknown[propAt] = 9;
    auto badKeys = d;
    // The times go from 1 back to 0. Encode writes them without complaint, so it is the load that
    // has to refuse them.
    badKeys.curves[0].keys = {{1, 0}, {0, 0}};
    const std::vector<std::vector<std::uint8_t>> bodies = {cut, unknown, codec::Encode(badKeys)};
    for (const auto& bytes : bodies) {
        BundleWriter w("bad.awb");
        // Stores the damaged bytes as an ordinary entry, so the bundle around them is well formed.
        w.Add("Anim/Bad.clip", "AnimationClip", bytes);
        const fs::path p = m_Root / "bad.awb";
        w.WriteFile(p.string());
        AssetBundle* b = AssetBundle::LoadFromFile(p.string());
        // The bundle opens because bodies are decoded when an asset is asked for; the load below
        // is what must fail, with null and not an exception.
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->LoadAsset<AnimationClip>("Anim/Bad.clip"), nullptr);
        // Each round reuses the same bundle name and path, so the previous bundle is unloaded
        // before the next is written and loaded.
        b->Unload(true);
    }
}

}  // namespace
}  // namespace vanta::engine::test
