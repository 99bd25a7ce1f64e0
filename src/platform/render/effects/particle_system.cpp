/*
 * Simulates particles on the CPU and turns them into a mesh of quads. Update feeds frame time to
 * Advance, which calls Step while playing; Step moves and removes old particles, asks
 * CollectEmissions which new ones fall in the interval, places them at their exact age, then
 * shades them all and rebuilds the mesh. Emission is computed from the clock and a per-particle
 * number rather than an accumulator, so a long Simulate can be done as one step. Two things are
 * tracked separately: m_State says whether time runs, and m_Emitting whether new particles appear.
 */
#include "platform/render/effects/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/time.h"

namespace vanta::engine {

namespace {

// The shortest cycle: a zero duration would make a looping system emit without end.
constexpr double kMinCycle = 0.05;

// Mixes the bits so that neighbouring inputs, such as consecutive particle numbers, give unrelated
// outputs.
std::uint64_t SplitMix(std::uint64_t x) noexcept {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

}  // namespace

// A pure function of its arguments, so a particle gets the same value however often it is asked
// for. Each index has room for draws 0 to 7; draw 8 would coincide with draw 0 of the next index.
// Keeping the top 24 bits makes the result exact in a float and always below 1.
float ParticleRandom(std::uint32_t seed, std::uint64_t index, int draw) noexcept {
    const std::uint64_t h = SplitMix(SplitMix(static_cast<std::uint64_t>(seed)) ^ (index * 8 + static_cast<unsigned>(draw)));
    return static_cast<float>(h >> 40) / static_cast<float>(1ull << 24);
}

double ParticleSystem::cycle() const noexcept { return std::max(static_cast<double>(m_Duration), kMinCycle); }

// Whole particles per cycle, with the fraction dropped: 0.5 s at 3 per second gives 1, and a rate
// too low for one particle per cycle gives none. The negated comparison also turns NaN into 0.
int ParticleSystem::perCycleRate() const noexcept {
    if (!(m_EmissionRate > 0) || !std::isfinite(m_EmissionRate)) return 0;
    // The small bias keeps 1 s at 10/s at 10 despite rounding.
    return static_cast<int>(std::floor(cycle() * m_EmissionRate + 1e-6));
}

// Joins the first burst, held in two plain fields, with the extra ones. A first burst whose count
// is not positive is left out.
std::vector<ParticleBurst> ParticleSystem::bursts() const {
    std::vector<ParticleBurst> out;
    if (m_BurstCount > 0) out.push_back({m_BurstTime, m_BurstCount});
    out.insert(out.end(), m_ExtraBursts.begin(), m_ExtraBursts.end());
    return out;
}

// The inverse of bursts(): the front entry goes into the two fields and the rest into
// m_ExtraBursts. Passing an empty list removes every burst.
void ParticleSystem::SetBursts(std::vector<ParticleBurst> bursts) {
    m_BurstCount = 0;
    m_BurstTime = 0;
    if (!bursts.empty()) {
        m_BurstTime = bursts.front().time;
        m_BurstCount = bursts.front().count;
        bursts.erase(bursts.begin());
    }
    m_ExtraBursts = std::move(bursts);
}

void ParticleSystem::SetColorOverLifetime(bool enabled, Color atBirth, Color atDeath) {
    m_ColorOverLifetime = enabled;
    m_ColorAtBirth = atBirth;
    m_ColorAtDeath = atDeath;
}

void ParticleSystem::SetSizeOverLifetime(bool enabled, float atBirth, float atDeath) {
    m_SizeOverLifetime = enabled;
    m_SizeAtBirth = atBirth;
    m_SizeAtDeath = atDeath;
}

int ParticleSystem::cap() const noexcept { return std::clamp(m_MaxParticles, 0, kParticleLimit); }

// Emission times in [t0, t1), in time order, at most `budget` of them (the
// earliest: a full system drops the later ones). Each cycle numbers its
// particles the same way (bursts in order, then the rate), so a particle's
// number, and with it its random direction, does not depend on how time was
// stepped.
void ParticleSystem::CollectEmissions(double t0, double t1, std::size_t budget, std::vector<Emission>& out) const {
    out.clear();
    if (budget == 0) return;
    const double D = cycle();
    const int rate = perCycleRate();
    const double r = m_EmissionRate;
    std::vector<ParticleBurst> bs = bursts();
    // The size of one cycle's block of numbers. With 10 from the rate and a burst of 5, cycle 2
    // starts at number 30. Bursts timed outside the cycle are counted too, although they never
    // fire.
    std::uint64_t perCycle = static_cast<std::uint64_t>(rate);
    for (const auto& b : bs)
        if (b.count > 0) perCycle += static_cast<std::uint64_t>(b.count);
    if (perCycle == 0) return;
    // Particles emitted a lifetime or more before t1 are dead by then: skip their cycles.
    const double from = std::max(t0, t1 - std::max(static_cast<double>(m_StartLifetime), 0.0));
    // Past this many cycles the numbering would overflow; such times emit nothing.
    if (t1 / D > 1e15) return;
    // Starts one cycle early because a cycle's last rate particle may fall exactly on its end.
    // With a 1 s cycle at 10 per second, the tenth is due at 1.0, where floor already gives cycle
    // 1 though it belongs to cycle 0.
    std::int64_t c0 = static_cast<std::int64_t>(std::floor(from / D)) - 1;
    std::int64_t c1 = static_cast<std::int64_t>(std::floor(t1 / D));
    if (c0 < 0) c0 = 0;
    // Without looping only cycle 0 exists; if c0 is already past it the loop below does not run.
    if (!m_Loop) c1 = 0;
    // Emitted in the interval and still alive at t1 (the test Step makes).
    auto wanted = [&](double te) { return te >= t0 && te < t1 && static_cast<float>(t1 - te) < m_StartLifetime; };
    std::vector<Emission> inCycle;
    for (std::int64_t c = c0; c <= c1 && out.size() < budget; ++c) {
        const double base = static_cast<double>(c) * D;
        std::uint64_t index = static_cast<std::uint64_t>(c) * perCycle;
        inCycle.clear();
        for (const auto& b : bs) {
            if (b.count <= 0) continue;
            const double te = base + b.time;
            if (b.time >= 0 && b.time < D && wanted(te)) {
                // Limits the work for a huge burst to what can still be used, while index below
                // moves on by the full count.
                const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(b.count), budget);
                for (std::uint64_t i = 0; i < n; ++i) inCycle.push_back({te, index + i});
            }
            // Advances even when the burst was not wanted, so the numbers after it stay the same
            // for every interval.
            index += static_cast<std::uint64_t>(b.count);
        }
        if (rate > 0) {
            // The k with base + k / r in [t0, t1), found arithmetically and checked
            // one either side against rounding.
            const double lo = std::ceil((from - base) * r) - 1, hi = std::floor((t1 - base) * r) + 1;
            // Rate particles are spaced from k = 1, so the first comes at 1/r and not at 0. For a
            // 1 s cycle, r = 10 and the interval 0.25 to 0.45, the bounds give k from 2 to 5, and
            // wanted keeps those at 0.3 and 0.4. Clamping before the cast keeps the values in
            // integer range.
            const std::int64_t kFrom = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::max(lo, 0.0)));
            const std::int64_t kTo = std::min<std::int64_t>(rate, static_cast<std::int64_t>(std::min(hi, static_cast<double>(rate))));
            std::size_t taken = 0;
            for (std::int64_t k = kFrom; k <= kTo && taken < budget; ++k) {
                const double te = base + static_cast<double>(k) / r;
                if (!wanted(te)) continue;
                inCycle.push_back({te, index + static_cast<std::uint64_t>(k - 1)});
                ++taken;
            }
        }
        // Bursts come in list order and the rate after them, so they must be sorted by time before
        // the budget cuts off the latest. The number settles ties, which keeps the result
        // repeatable.
        std::sort(inCycle.begin(), inCycle.end(), [](const Emission& a, const Emission& b) {
            return a.time != b.time ? a.time < b.time : a.index < b.index;
        });
        for (const Emission& e : inCycle) {
            if (out.size() >= budget) break;
            out.push_back(e);
        }
    }
}

// Start size and colour are read afresh on each call, so changing them affects live particles as
// well, unlike lifetime and speed, which are fixed at emission. With start size 2 shrinking from 1
// to 0, a particle halfway through its life has size 1.
void ParticleSystem::Shade(Particle& p) const {
    const float f = p.lifetime > 0 ? mathf::Clamp01(p.age / p.lifetime) : 1.0f;
    p.size = m_StartSize * (m_SizeOverLifetime ? mathf::LerpUnclamped(m_SizeAtBirth, m_SizeAtDeath, f) : 1.0f);
    p.color = m_StartColor * (m_ColorOverLifetime ? Color::Lerp(m_ColorAtBirth, m_ColorAtDeath, f) : Color::white());
}

void ParticleSystem::Step(double dt) {
    const double t0 = m_Time, t1 = m_Time + dt;
    const Transform* tr = transform();
    const bool world = m_LiveSpace == ParticleSystemSimulationSpace::World;
    Vector3 g(0, -kGravity * m_GravityModifier, 0);
    // Gravity points down in the world, so for particles held in local space it is converted with
    // the current transform.
    if (!world && tr) g = tr->worldToLocalMatrix().MultiplyVector(g);
    const float fdt = static_cast<float>(dt);

    // Closed form under constant acceleration, so steps compose exactly.
    for (Particle& p : m_Particles) {
        p.age += fdt;
        // Uses the velocity from the start of the step, so it must come before the velocity
        // update. With speed 2 and acceleration -10, one 1 s step moves -3; two half steps move
        // -0.25 and -2.75, the same total.
        p.position += p.velocity * fdt + g * (0.5f * fdt * fdt);
        p.velocity += g * fdt;
    }
    // Expired particles go before emission so that their places count as free in the budget below.
    m_Particles.erase(std::remove_if(m_Particles.begin(), m_Particles.end(),
                                     [](const Particle& p) { return !(p.age < p.lifetime); }),
                      m_Particles.end());

    if (m_Emitting) {
        const std::size_t live = m_Particles.size(), limit = static_cast<std::size_t>(cap());
        CollectEmissions(t0, t1, live < limit ? limit - live : 0, m_Scratch);
        const float cosA = std::cos(mathf::Clamp(m_ConeAngle, 0, 180) * mathf::kDeg2Rad);
        const Matrix4x4 toWorld = tr ? tr->localToWorldMatrix() : Matrix4x4::identity();
        for (const Emission& e : m_Scratch) {
            const float age = static_cast<float>(t1 - e.time);
            // New particles are created after the loop that ages the old ones and start at the age
            // they have reached by t1, so they are not moved twice.
            if (!(age < m_StartLifetime)) continue;
            if (static_cast<int>(m_Particles.size()) >= cap()) break;
            // A direction uniform over the cone's cap.
            const float cosT = 1.0f - ParticleRandom(randomSeed(), e.index, 0) * (1.0f - cosA);
            // The max guards the square root against a slightly negative value from rounding. At a
            // cone angle of 90, cosA is 0 and a draw of 0.25 gives cosT 0.75; at angle 0 the
            // direction is always +z.
            const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
            const float phi = 2.0f * mathf::kPi * ParticleRandom(randomSeed(), e.index, 1);
            Vector3 dir(sinT * std::cos(phi), sinT * std::sin(phi), cosT);
            Vector3 origin;
            if (world) {
                // World particles all start from the transform as it is now, even those due
                // earlier in the step. Normalising removes the object's scale, so the start speed
                // is in world units.
                origin = toWorld.MultiplyPoint3x4(Vector3());
                dir = toWorld.MultiplyVector(dir).normalized();
            }
            Particle p;
            p.index = e.index;
            p.lifetime = m_StartLifetime;
            p.age = age;
            const Vector3 v0 = dir * m_StartSpeed;
            // The same constant-acceleration formula as above, applied over the particle's own
            // age.
            p.position = origin + v0 * age + g * (0.5f * age * age);
            p.velocity = v0 + g * age;
            m_Particles.push_back(p);
        }
    }
    m_Time = t1;
    // Strictly greater, because emission intervals leave out their end: a step ending exactly at
    // the cycle's end has not yet emitted a particle due at that moment, and the next step does.
    if (!m_Loop && m_Time > cycle()) m_Emitting = false;
    for (Particle& p : m_Particles) Shade(p);
    // A system that has stopped emitting keeps playing until its last particle dies.
    if (!m_Emitting && m_Particles.empty() && m_State == State::Playing) m_State = State::Stopped;
    RebuildMesh();
}

// Leaves m_State and the mesh alone; Simulate, which calls it, sets both afterwards. The clock
// returns to 0, so particle numbers repeat from the beginning.
void ParticleSystem::Restart() {
    m_Particles.clear();
    m_Time = 0;
    m_LiveSpace = m_Space;
    m_Emitting = true;
}

void ParticleSystem::Play() {
    // Resuming keeps the clock and the particles, whereas the path below sets the clock back to 0.
    if (m_State == State::Paused) {
        m_State = State::Playing;
        return;
    }
    if (m_State == State::Playing && m_Emitting) return;
    // Stopped, or playing out after Stop: emission starts over; live particles stay.
    if (m_Particles.empty()) m_LiveSpace = m_Space;
    // m_LiveSpace is the space the stored positions are in. It follows m_Space only when no
    // particle is left, since surviving positions would otherwise be read in the wrong space.
    m_Time = 0;
    m_Emitting = true;
    m_State = State::Playing;
}

// Without clear, live particles leave the state as it is, so a playing system goes on moving them
// until they expire and Step marks it stopped.
void ParticleSystem::Stop(bool clear) {
    m_Emitting = false;
    if (clear) m_Particles.clear();
    if (m_Particles.empty()) m_State = State::Stopped;
    RebuildMesh();
}

void ParticleSystem::Pause() {
    if (m_State == State::Playing) m_State = State::Paused;
}

void ParticleSystem::Clear() {
    m_Particles.clear();
    // A system that is still emitting goes on playing and fills up again.
    if (!m_Emitting && m_State == State::Playing) m_State = State::Stopped;
    RebuildMesh();
}

// Jumps by t in a single step and ends paused, so Update does not move the result on; Play
// continues from there. Without restart, a stopped system begins emitting again from its current
// clock.
void ParticleSystem::Simulate(float t, bool restart) {
    if (restart) Restart();
    else if (m_State == State::Stopped) m_Emitting = true;
    if (t > 0 && std::isfinite(t)) Step(t);
    m_State = m_Emitting || !m_Particles.empty() ? State::Paused : State::Stopped;
    RebuildMesh();
}

void ParticleSystem::Advance(float dt) {
    if (m_State != State::Playing || !(dt > 0) || !std::isfinite(dt)) return;
    Step(dt);
}

// The mesh is created on first request, and until then RebuildMesh returns at once. m_Mesh has to
// be assigned before the rebuild, or the new mesh would stay empty.
Mesh* ParticleSystem::mesh() {
    if (!m_Mesh.get()) {
        Mesh* m = Mesh::Create("Particles");
        m->MarkDynamic();
        m_Mesh = m;
        RebuildMesh();
    }
    return m_Mesh.get();
}

void ParticleSystem::RebuildMesh() {
    Mesh* m = m_Mesh.get();
    if (!m) return;
    const std::size_t n = m_Particles.size();
    std::vector<Vector3> verts;
    std::vector<Color32> colors;
    std::vector<Vector4> uv0, uv1;
    std::vector<std::int32_t> tris;
    verts.reserve(n * 4);
    colors.reserve(n * 4);
    uv0.reserve(n * 4);
    uv1.reserve(n * 4);
    tris.reserve(n * 6);
    const bool world = m_LiveSpace == ParticleSystemSimulationSpace::World;
    // World positions are brought back into the object's space, so the mesh is in local
    // coordinates whichever space is simulated.
    const Matrix4x4 toLocal = world && transform() ? transform()->worldToLocalMatrix() : Matrix4x4::identity();
    for (const Particle& p : m_Particles) {
        const Vector3 c = world ? toLocal.MultiplyPoint3x4(p.position) : p.position;
        const float h = p.size * 0.5f;
        const auto base = static_cast<std::int32_t>(verts.size());
        verts.insert(verts.end(), {c + Vector3(-h, -h, 0), c + Vector3(-h, h, 0), c + Vector3(h, h, 0), c + Vector3(h, -h, 0)});
        uv0.insert(uv0.end(), {Vector4(0, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(1, 1, 0, 0), Vector4(1, 0, 0, 0)});
        const Color32 col(p.color);
        // Every corner also carries the particle's centre and size in the second UV set, next to
        // its own 0..1 corner in the first.
        const Vector4 centre(c, p.size);
        for (int k = 0; k < 4; ++k) {
            colors.push_back(col);
            uv1.push_back(centre);
        }
        tris.insert(tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // Indices are emptied before the vertices shrink: going from 10 particles to 2 leaves 8
    // vertices, while the old indices reach 39.
    m->SetTriangles({}, 0, false);
    m->SetVertices(std::move(verts));
    m->SetColors(std::move(colors));
    m->SetUVs(0, std::move(uv0));
    m->SetUVs(1, std::move(uv1));
    m->SetTriangles(std::move(tris));
}

void ParticleSystem::Awake() {
    if (m_PlayOnAwake) Play();
}

void ParticleSystem::Update() { Advance(Time::deltaTime()); }

// The generated mesh belongs to this component and is destroyed with it.
void ParticleSystem::OnDestroy() {
    if (Mesh* m = m_Mesh.get()) Engine::DestroyImmediate(m);
}

// Reports the mesh only if it exists, without creating it as mesh() would.
void ParticleSystem::CollectReferences(std::vector<Object*>& out) const {
    if (Mesh* m = m_Mesh.get()) out.push_back(m);
}

// Values are bound straight to the members, so odd ones are dealt with on use by cycle(),
// perCycleRate() and cap(). Of the bursts only the first is bound; m_ExtraBursts is not.
void ParticleSystem::BindType(ComponentTypeBuilder<ParticleSystem>& b) {
    b.Name("ParticleSystem")
        .Base<Behaviour>()
        .Field("duration", &ParticleSystem::m_Duration)
        .Field("loop", &ParticleSystem::m_Loop)
        .Field("playOnAwake", &ParticleSystem::m_PlayOnAwake)
        .Field("startLifetime", &ParticleSystem::m_StartLifetime)
        .Field("startSpeed", &ParticleSystem::m_StartSpeed)
        .Field("startSize", &ParticleSystem::m_StartSize)
        .Field("startColor", &ParticleSystem::m_StartColor)
        .Field("gravityModifier", &ParticleSystem::m_GravityModifier)
        .Field("emissionRate", &ParticleSystem::m_EmissionRate)
        .Field("burstTime", &ParticleSystem::m_BurstTime)
        .Field("burstCount", &ParticleSystem::m_BurstCount)
        .Field("coneAngle", &ParticleSystem::m_ConeAngle)
        .Field("maxParticles", &ParticleSystem::m_MaxParticles)
        .Field("simulationSpace", &ParticleSystem::m_Space)
        .Field("randomSeed", &ParticleSystem::m_Seed)
        .Field("colorOverLifetime", &ParticleSystem::m_ColorOverLifetime)
        .Field("colorAtBirth", &ParticleSystem::m_ColorAtBirth)
        .Field("colorAtDeath", &ParticleSystem::m_ColorAtDeath)
        .Field("sizeOverLifetime", &ParticleSystem::m_SizeOverLifetime)
        .Field("sizeAtBirth", &ParticleSystem::m_SizeAtBirth)
        .Field("sizeAtDeath", &ParticleSystem::m_SizeAtDeath);
}

}  // namespace vanta::engine
