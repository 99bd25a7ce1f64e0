/*
 * Checks a particle system by driving it with fixed time steps and comparing what it holds with
 * values worked out separately. Tests build a system through Make, move time with Advance,
 * Simulate or Engine::Step, then read its particles, its play state or its mesh. ExpectedAges
 * recomputes from the settings alone which particles must be alive, and closed-form motion turns
 * each age into a position and a velocity. Table-driven tests reset the engine before each row, so
 * a pointer from one row must not be used in the next.
 */
#include <cmath>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/objects/transform.h"
#include "platform/render/effects/particle_system.h"

namespace vanta::engine::test {
namespace {

// The tests fill this by position, so a field added or moved here shifts the meaning of every
// initialiser list below.
struct Config {
    const char* name;
    float rate = 0;
    std::vector<ParticleBurst> bursts;
    float duration = 1;
    bool loop = true;
    float lifetime = 1;
    float speed = 2;
    float gravity = 0;
    std::vector<float> steps;  // seconds of each Advance
};

// Independently of the system: every emission time up to `t` (per cycle, k / rate
// for k = 1.. and the bursts), kept while younger than the lifetime.
std::vector<double> ExpectedAges(const Config& c, double t) {
    std::vector<double> ages;
    const double D = c.duration;
    // A cycle that starts exactly at t is still visited; the te < t test further down drops
    // whatever it would emit.
    for (int cyc = 0; cyc * D <= t; ++cyc) {
        if (!c.loop && cyc > 0) break;
        std::vector<double> times;
        for (const auto& b : c.bursts)
            for (int n = 0; n < b.count; ++n) times.push_back(cyc * D + b.time);
        // Counting from k = 1 means the rate emits nothing at the start of a cycle and its last
        // particle can fall on the cycle's end: 0.5 s at 4 per second gives 0.25 and 0.5. The 1e-6
        // keeps a product that rounds to just under a whole number from losing that last particle.
        if (c.rate > 0)
            for (int k = 1; k <= static_cast<int>(std::floor(D * c.rate + 1e-6)); ++k) times.push_back(cyc * D + k / double(c.rate));
        for (double te : times)
            if (te < t && t - te < c.lifetime) ages.push_back(t - te);
    }
    // The system's list is compared with this one slot by slot, so the order matters as much as
    // the ages.
    std::sort(ages.begin(), ages.end(), [](double a, double b) { return a > b; });  // oldest first
    return ages;
}

// The object is live, so with play on awake the system is already playing when the setters run.
// They must all come before the first Advance, which is what moves time on.
ParticleSystem* Make(const Config& c) {
    SceneObject* o = SceneObject::Create("fx");
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->set_emissionRate(c.rate);
    ps->SetBursts(c.bursts);
    ps->set_duration(c.duration);
    ps->set_loop(c.loop);
    ps->set_startLifetime(c.lifetime);
    ps->set_startSpeed(c.speed);
    ps->set_gravityModifier(c.gravity);
    ps->set_coneAngle(0);  // straight along +Z: positions follow from ages alone
    ps->set_randomSeed(7);
    return ps;
}

TEST_F(EffectsTest, ParticlesMatchIndependentKinematics) {
    // The looping burst shows the counting: after three steps of 1.2 s, t = 3.6 has passed 0.5,
    // 1.5, 2.5 and 3.5, so 4 x 3 = 12 particles live. In the last row one step of 0.75 s covers
    // many whole lives: of the emissions every 0.05 s only those at 0.65 and 0.7 are younger than
    // 0.12 s, so 2 remain.
    const Config configs[] = {
        {"rate only", 10, {}, 1, true, 0.35f, 2, 0, {0.1f, 0.1f, 0.25f, 0.05f}},
        {"rate across cycles", 4, {}, 0.5f, true, 2, 3, 0, {0.3f, 0.3f, 0.3f, 0.3f, 0.3f}},
        {"burst at start", 0, {{0, 5}}, 1, false, 2, 1, 0, {0.5f}},
        {"burst mid-cycle, looping", 0, {{0.5f, 3}}, 1, true, 10, 1, 0, {1.2f, 1.2f, 1.2f}},
        {"two bursts and a rate", 5, {{0, 2}, {0.25f, 1}}, 1, true, 0.8f, 1.5f, 0, {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f}},
        {"gravity", 10, {{0, 1}}, 1, true, 1.5f, 4, 1, {0.25f, 0.25f, 0.25f, 0.25f, 0.5f}},
        {"negative gravity", 2, {}, 1, true, 3, 0, -0.5f, {0.7f, 0.7f, 0.7f}},
        {"not looping, past its duration", 10, {}, 1, false, 0.5f, 1, 0, {0.6f, 0.6f}},
        {"lifetime shorter than a step", 20, {}, 1, true, 0.12f, 1, 0, {0.75f}},
    };
    for (const Config& c : configs) {
        SCOPED_TRACE(c.name);
        TestResets::RunAll();
        ParticleSystem* ps = Make(c);
        ASSERT_TRUE(ps->isPlaying());  // plays on awake
        double t = 0;
        for (float dt : c.steps) {
            ps->Advance(dt);
            t += dt;
            const auto ages = ExpectedAges(c, t);
            // Fatal on purpose: the loop below indexes the particles by the expected ages and
            // would read past the end of a shorter list.
            ASSERT_EQ(ps->particleCount(), static_cast<int>(ages.size())) << "at t=" << t;
            // The acceleration along y. A modifier of -0.5 gives it the opposite sign to a
            // modifier of 1.
            const float g = -ParticleSystem::kGravity * c.gravity;
            for (std::size_t i = 0; i < ages.size(); ++i) {
                const Particle& p = ps->particles()[i];
                const float a = static_cast<float>(ages[i]);
                EXPECT_NEAR(p.age, a, 1e-4f) << i;
                // Constant acceleration from the emitter at the origin: y = g a² / 2 and z = speed
                // x a, so speed 2 at age 0.1 gives z = 0.2. A particle born inside a step must
                // have moved only for the rest of that step, or its position would be off by up to
                // a whole step.
                ExpectNear(p.position, {0, 0.5f * g * a * a, c.speed * a}, "position " + std::to_string(i), 2e-4f);
                ExpectNear(p.velocity, {0, g * a, c.speed}, "velocity " + std::to_string(i), 2e-4f);
            }
        }
    }
}

TEST_F(EffectsTest, ParticleCountsOverLifetimeAndBursts) {
    // Five at once that last two seconds, in a system that does not loop.
    ParticleSystem* ps = Make({"", 0, {{0, 5}}, 1, false, 2, 1, 0, {}});
    // The burst is due at time 0, so time has to pass 0 before its particles count.
    ps->Advance(0.01f);
    EXPECT_EQ(ps->particleCount(), 5);
    ps->Advance(1.5f);
    EXPECT_EQ(ps->particleCount(), 5);
    // At 1.51 s the single cycle of 1 s is over, but the particles live for 2 s.
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());  // until the last particle dies
    ps->Advance(0.49f);  // age exactly 2: gone
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isStopped());

    // A looping burst fires once per cycle: at 0.5, 1.5, 2.5 and 3.5.
    ParticleSystem* loop = Make({"", 0, {{0.5f, 3}}, 1, true, 100, 1, 0, {}});
    // Ends at about 3.6 s, after the fourth burst and well before the fifth at 4.5; the lifetime
    // of 100 keeps all 4 x 3 particles.
    for (int i = 0; i < 36; ++i) loop->Advance(0.1f);
    EXPECT_EQ(loop->particleCount(), 12);

    // The cap holds; emission past it is dropped, not queued.
    ParticleSystem* capped = Make({"", 100, {}, 1, true, 10, 1, 0, {}});
    capped->set_maxParticles(30);
    // About a hundred particles fall due in this one step, so the cap must also hold within a
    // single Advance.
    capped->Advance(1.0f);
    EXPECT_EQ(capped->particleCount(), 30);
}

TEST_F(EffectsTest, SimulateToATimeEqualsStepping) {
    struct Setup {
        const char* name;
        Config c;
        float cone;
        ParticleSystemSimulationSpace space;
        float total;
    };
    const Setup setups[] = {
        {"cone, rate and burst", {"", 12, {{0.3f, 4}}, 1, true, 1.3f, 3, 0.5f, {}}, 35, ParticleSystemSimulationSpace::Local, 2.7f},
        {"world space, not looping", {"", 7, {{0, 2}}, 2, false, 3, 2, 1, {}}, 60, ParticleSystemSimulationSpace::World, 3.9f},
        {"short cycle", {"", 30, {}, 0.2f, true, 0.5f, 1, 0, {}}, 10, ParticleSystemSimulationSpace::Local, 5.05f},
    };
    const std::vector<std::vector<float>> patterns = {{0.016f}, {0.1f, 0.033f, 0.5f}, {0.37f}, {1.0f}};
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.name);
        TestResets::RunAll();
        // Each system gets the same settings, the same seed from Make and the same pose before any
        // time passes. The pose has to be set first because world-space particles take it on when
        // they are emitted. Stop(true) then ends the playing that began on awake.
        auto make = [&] {
            ParticleSystem* ps = Make(s.c);
            ps->set_coneAngle(s.cone);
            ps->set_simulationSpace(s.space);
            ps->transform()->set_position({1, 2, 3});
            ps->transform()->set_eulerAngles({0, 30, 0});
            ps->Stop(true);
            return ps;
        };
        ParticleSystem* once = make();
        once->Simulate(s.total);
        EXPECT_TRUE(once->isPaused() || once->isStopped());
        // Without live particles the comparisons below would pass while checking nothing.
        ASSERT_GT(once->particleCount(), 0);
        for (const auto& pattern : patterns) {
            ParticleSystem* stepped = make();
            // Simulate(0) rewinds to time 0 without playing, so Play is needed before Advance has
            // any effect.
            stepped->Simulate(0);
            stepped->Play();
            double t = 0;
            // The last step is cut to the time that is left: steps of 1.0 towards 2.7 run as 1, 1
            // and 0.7. The 1e-6 margin stops the loop from adding a further tiny step when the
            // rounded sum ends just short of the total.
            for (std::size_t i = 0; t < s.total - 1e-6; ++i) {
                const float dt = std::min(pattern[i % pattern.size()], static_cast<float>(s.total - t));
                stepped->Advance(dt);
                t += dt;
            }
            ASSERT_EQ(stepped->particleCount(), once->particleCount()) << "pattern " << pattern.front();
            for (int i = 0; i < once->particleCount(); ++i) {
                const Particle& a = once->particles()[static_cast<std::size_t>(i)];
                const Particle& b = stepped->particles()[static_cast<std::size_t>(i)];
                // Equal indices show that a slot holds the same particle in both runs, so the
                // values compared next belong together.
                EXPECT_EQ(a.index, b.index);
                // Looser than elsewhere because rounding adds up: 5.05 s in steps of 0.016 s takes
                // 316 steps against a single one.
                ExpectNear(a.position, b.position, "position", 2e-3f);
                ExpectNear(a.velocity, b.velocity, "velocity", 2e-3f);
                EXPECT_NEAR(a.age, b.age, 1e-3f);
            }
        }
    }
}

TEST_F(EffectsTest, ConeDirectionsFollowTheSeed) {
    auto run = [](std::uint32_t seed) {
        ParticleSystem* ps = Make({"", 0, {{0, 50}}, 1, false, 5, 2, 0, {}});
        ps->set_coneAngle(30);
        ps->set_randomSeed(seed);
        // With no gravity, the velocity at 0.5 s is still the one given at emission, so it shows
        // the direction drawn from the seed.
        ps->Simulate(0.5f);
        std::vector<Vector3> v;
        for (const Particle& p : ps->particles()) v.push_back(p.velocity);
        return v;
    };
    const auto a = run(3), b = run(3), c = run(4);
    ASSERT_EQ(a.size(), 50u);
    bool differs = false;
    float widest = 0;
    // The same index is used in all three lists, which works because each run holds the full burst
    // of 50.
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i], b[i]);
        differs = differs || !(a[i] == c[i]);
        EXPECT_NEAR(a[i].magnitude(), 2.0f, 1e-4f);
        // The angle from +Z, the axis of the cone. The clamp matters because rounding can push the
        // ratio just above 1, where acos gives NaN.
        widest = std::max(widest, std::acos(mathf::Clamp(a[i].z / a[i].magnitude(), -1, 1)) * mathf::kRad2Deg);
    }
    EXPECT_TRUE(differs);
    EXPECT_LE(widest, 30.0f + 1e-3f);
    EXPECT_GT(widest, 10.0f);  // they do spread
}

TEST_F(EffectsTest, ColourAndSizeOverLifetime) {
    // One particle born at time 0, so its age equals the time advanced so far.
    ParticleSystem* ps = Make({"", 0, {{0, 1}}, 1, false, 2, 1, 0, {}});
    ps->set_startSize(2);
    ps->set_startColor({1, 0.5f, 0.25f, 1});
    ps->SetColorOverLifetime(true, Color::white(), {0, 1, 1, 0});
    ps->SetSizeOverLifetime(true, 1, 0.5f);
    struct Sample {
        float at;
        float size;
        Color color;
    };
    // Size and colour are the start values times a factor running linearly over the 2 s lifetime.
    // At 1.0 s, halfway, the colour factor is (0.5, 1, 1, 0.5), which turns (1, 0.5, 0.25, 1) into
    // (0.5, 0.5, 0.25, 0.5); the size factor is 0.75, giving 1.5.
    const Sample samples[] = {
        {0.001f, 2 * 0.99975f, {0.9995f, 0.5f, 0.25f, 0.9995f}},
        {0.5f, 2 * 0.875f, {0.75f, 0.5f, 0.25f, 0.75f}},
        {1.0f, 2 * 0.75f, {0.5f, 0.5f, 0.25f, 0.5f}},
        {1.5f, 2 * 0.625f, {0.25f, 0.5f, 0.25f, 0.25f}},
    };
    float t = 0;
    for (const Sample& s : samples) {
        // The samples hold absolute times, while Advance takes the time since the previous one.
        ps->Advance(s.at - t);
        t = s.at;
        ASSERT_EQ(ps->particleCount(), 1);
        const Particle& p = ps->particles()[0];
        EXPECT_NEAR(p.size, s.size, 1e-3f) << s.at;
        EXPECT_NEAR(p.color.r, s.color.r, 1e-3f) << s.at;
        EXPECT_NEAR(p.color.g, s.color.g, 1e-3f) << s.at;
        EXPECT_NEAR(p.color.b, s.color.b, 1e-3f) << s.at;
        EXPECT_NEAR(p.color.a, s.color.a, 1e-3f) << s.at;
    }
}

TEST_F(EffectsTest, PlayStopPauseClear) {
    ParticleSystem* ps = Make({"", 10, {}, 1, true, 1, 1, 0, {}});
    ps->Advance(0.55f);
    EXPECT_EQ(ps->particleCount(), 5);
    ps->Pause();
    EXPECT_TRUE(ps->isPaused());
    EXPECT_FALSE(ps->isPlaying());
    ps->Advance(1);  // paused: nothing moves
    EXPECT_EQ(ps->particleCount(), 5);
    EXPECT_NEAR(ps->time(), 0.55f, 1e-6f);
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    ps->Stop();  // emission stops, particles play out
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting());
    ps->Advance(0.5f);  // ages 0.55 .. 0.95
    EXPECT_EQ(ps->particleCount(), 5);
    ps->Advance(0.5f);
    // The youngest particle is now about 1.05 s old, past the lifetime of 1, and the death of the
    // last one turns the stopping system into a stopped one.
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isStopped());
    ps->Advance(1);  // stopped: nothing emits
    EXPECT_EQ(ps->particleCount(), 0);

    ps->Play();  // from time 0 again
    EXPECT_NEAR(ps->time(), 0, 1e-6f);
    ps->Advance(0.25f);
    EXPECT_EQ(ps->particleCount(), 2);
    ps->Clear();  // particles go, emission goes on
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isEmitting());
    // Clear leaves the clock alone: time runs on from 0.25 to 0.35 and passes the one emission at
    // 0.3.
    ps->Advance(0.1f);
    EXPECT_EQ(ps->particleCount(), 1);
    ps->Stop(true);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isStopped());

    // Reset to time 0 without playing; Play then goes on from there.
    ps->Simulate(0);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    ps->Advance(1);
    EXPECT_EQ(ps->particleCount(), 0);
    ps->Play();
    ps->Advance(0.35f);
    EXPECT_EQ(ps->particleCount(), 3);

    // Not playing on awake: nothing until Play; disabled: the frame does not advance it.
    SceneObject* o = SceneObject::CreateDetached("fx");
    auto* quiet = o->AddComponent<ParticleSystem>();
    quiet->set_playOnAwake(false);
    Engine::Step(0.5f);
    EXPECT_TRUE(quiet->isStopped());
    ps->set_enabled(false);
    // Read after the step above, which also ran this system while it was still enabled and may
    // have changed its count.
    const int before = ps->particleCount();
    Engine::Step(0.5f);
    EXPECT_EQ(ps->particleCount(), before);
    ps->set_enabled(true);
    Engine::Step(0.5f);
    EXPECT_NE(ps->particleCount(), before);
}

TEST_F(EffectsTest, ExtremeSettingsStayBounded) {
    struct Case {
        const char* name;
        Config c;
        int maxParticles;
        float simulate;
        int expected;
    };
    // The large rows would ask for up to 1e12 particles, so the work has to be bounded by the cap
    // and not by the number requested. A negative cap counts as zero. In the last row, 21 bursts
    // before 1.001 s fit a cycle of 0.05 s: 0, 0.05 and so on up to 1.0.
    const Case cases[] = {
        {"long-lived, fast, one long step", {"", 1e6f, {}, 1, true, 1e6f, 1, 0, {}}, 1000, 1e6f, 1000},
        {"a burst of two billion", {"", 0, {{0, 2000000000}}, 1, false, 10, 1, 0, {}}, 1000, 1, 1000},
        {"a cap beyond the limit", {"", 0, {{0, 2000000000}}, 1, false, 10, 1, 0, {}}, 2000000000, 1,
         ParticleSystem::kParticleLimit},
        {"a negative cap", {"", 10, {}, 1, true, 10, 1, 0, {}}, -5, 1, 0},
        {"a time past any cycle count", {"", 10, {}, 1, true, 1e30f, 1, 0, {}}, 1000, 1e30f, 0},
        {"a zero duration loops at the shortest cycle", {"", 0, {{0, 1}}, 0, true, 100, 1, 0, {}}, 1000, 1.001f, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestResets::RunAll();
        ParticleSystem* ps = Make(c.c);
        ps->set_maxParticles(c.maxParticles);
        ps->Simulate(c.simulate);
        EXPECT_EQ(ps->particleCount(), c.expected);
    }
}

TEST_F(EffectsTest, TheParticleMeshLivesAsLongAsItsSystem) {
    ParticleSystem* ps = Make({"", 10, {}, 1, true, 1, 1, 0, {}});
    // An ObjRef reads as null once its object is destroyed, so it can be checked afterwards where
    // a raw pointer would dangle.
    ObjRef<Mesh> m(ps->mesh());
    Resources::UnloadUnusedAssetsNow();
    ASSERT_NE(m.get(), nullptr);
    ps->Advance(0.45f);  // emitted at 0.1 .. 0.4
    // Each particle is a quad of four vertices: 4 x 4 = 16.
    EXPECT_EQ(m->vertexCount(), 16);
    Engine::DestroyImmediate(ps->sceneObject());
    EXPECT_EQ(m.get(), nullptr);
    // Removing the component alone takes the mesh too.
    ParticleSystem* other = Make({"", 10, {}, 1, true, 1, 1, 0, {}});
    ObjRef<Mesh> m2(other->mesh());
    Engine::DestroyImmediate(other);
    EXPECT_EQ(m2.get(), nullptr);
}

TEST_F(EffectsTest, ParticleQuadsInTheEmittersSpace) {
    for (auto space : {ParticleSystemSimulationSpace::Local, ParticleSystemSimulationSpace::World}) {
        const bool world = space == ParticleSystemSimulationSpace::World;
        SCOPED_TRACE(world ? "world" : "local");
        TestResets::RunAll();
        ParticleSystem* ps = Make({"", 0, {{0, 1}}, 1, false, 5, 1, 0, {}});
        ps->set_simulationSpace(space);
        ps->set_startSize(2);
        ps->set_startColor({1, 0, 0, 1});
        ps->transform()->set_position({10, 0, 0});
        ps->Simulate(0.5f);
        Mesh* m = ps->mesh();
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->vertexCount(), 4);
        // Speed 1 for 0.5 s. The mesh is in the emitter's own space in both modes, so the
        // emitter's x of 10 does not appear here.
        const Vector3 c(0, 0, 0.5f);
        const Vector3 corners[] = {c + Vector3(-1, -1, 0), c + Vector3(-1, 1, 0), c + Vector3(1, 1, 0), c + Vector3(1, -1, 0)};
        for (int i = 0; i < 4; ++i) ExpectNear(m->vertices()[static_cast<std::size_t>(i)], corners[i], "corner");
        EXPECT_EQ(m->GetTriangles(0), (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3}));
        EXPECT_EQ(m->colors32()[0], Color32(255, 0, 0, 255));
        // Channel 1 carries the particle's centre and size, channel 0 the corner within the quad;
        // vertex 2 is the corner (1, 1).
        EXPECT_EQ(m->GetUVs(1)[0], Vector4(c, 2));
        EXPECT_EQ(m->GetUVs(0)[2], Vector4(1, 1, 0, 0));
        if (world) {
            const Vector3 p = ps->particles()[0].position;
            ExpectNear(p, {10, 0, 0.5f}, "world position");
        }

        // The emitter moves: world particles stay where they are in the world.
        ps->transform()->set_position({20, 0, 0});
        // Simulate left the system not playing. Play goes on from 0.5 s, so the next half second
        // brings the particle to z = 1.
        ps->Play();
        ps->Advance(0.5f);
        ASSERT_EQ(m->vertexCount(), 4);
        // Vertices 0 and 2 are opposite corners, so their mean is the centre. The world particle
        // stayed at x = 10 while the emitter went to 20, which puts it at -10 in the emitter's
        // space.
        const Vector3 centre = (m->vertices()[0] + m->vertices()[2]) * 0.5f;
        ExpectNear(centre, world ? Vector3(-10, 0, 1) : Vector3(0, 0, 1), "centre after the move");
    }
    // More particles, more quads; clearing empties the mesh; the mesh dies with the system.
    ParticleSystem* ps = Make({"", 0, {{0, 3}}, 1, false, 5, 1, 0, {}});
    // Taken before there are particles and read again after each change: the system refills one
    // mesh and does not replace it. Three quads need 3 x 4 vertices and 3 x 6 indices.
    Mesh* m = ps->mesh();
    ps->Advance(0.1f);
    EXPECT_EQ(m->vertexCount(), 12);
    EXPECT_EQ(m->GetTriangles(0).size(), 18u);
    ps->Clear();
    EXPECT_EQ(m->vertexCount(), 0);
    EXPECT_TRUE(m->GetTriangles(0).empty());
    ObjRef<Mesh> ref(m);
    Engine::DestroyImmediate(ps);
    EXPECT_EQ(ref.get(), nullptr);
}

}  // namespace
}  // namespace vanta::engine::test
