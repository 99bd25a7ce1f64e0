// The particle system: emits particles from the emitter's origin into a cone
// around its local +Z, moves them under gravity and fades and sizes them over
// their lifetime; fills a Mesh with one quad per live particle for a renderer.
//
// Emission: a rate (particles per second, at times k / rate of each cycle,
// k = 1, 2, ... up to the duration) and bursts (count particles at a time of the
// cycle). A looping system repeats its cycle; one that does not loop stops
// emitting after its duration and stops playing when its last particle dies.
// Each particle's random direction comes from the seed and the particle's
// emission number alone, and particles move in closed form between steps, so
// simulating to a time gives the particles stepping there does (to rounding),
// whatever the steps.
//
// The quads: four vertices per particle in the emitter's local space, the
// particle's centre ± half its size along local X and Y (bottom-left,
// top-left, top-right, bottom-right; triangles 0-1-2 and 0-2-3), UV (0,0) to (1,1),
// the particle's colour, and in UV channel 1 the centre (x, y, z) and size (w),
// so the draw side can turn the quad to face its camera.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"

namespace vanta::engine {

enum class ParticleSystemSimulationSpace : int { Local = 0, World = 1 };

struct ParticleBurst {
    float time = 0;  // seconds into the cycle, [0, duration)
    int count = 0;
};

struct Particle {
    Vector3 position;   // in the simulation space
    Vector3 velocity;
    float age = 0;
    float lifetime = 0;
    float size = 0;     // now, after size over lifetime
    Color color;        // now, after colour over lifetime
    std::uint64_t index = 0;  // emission number since the last restart
};

class ParticleSystem final : public Behaviour {
public:
    static constexpr float kGravity = 9.81f;

    // ---- playing ----
    // Starts emitting (from time 0 after a stop, where it was after a pause).
    void Play();
    // Stops emitting; live particles play out, or are removed with clear.
    void Stop(bool clear = false);
    void Pause();
    void Clear();
    // Restarts (clearing, time 0) when `restart`, then moves on by t seconds as if
    // playing, and leaves the system paused there.
    void Simulate(float t, bool restart = true);
    bool isPlaying() const noexcept { return m_State == State::Playing; }
    bool isPaused() const noexcept { return m_State == State::Paused; }
    bool isStopped() const noexcept { return m_State == State::Stopped; }
    bool isEmitting() const noexcept { return m_Emitting && m_State != State::Stopped; }
    // Seconds since the start (whole cycles included).
    float time() const noexcept { return static_cast<float>(m_Time); }
    int particleCount() const noexcept { return static_cast<int>(m_Particles.size()); }
    const std::vector<Particle>& particles() const noexcept { return m_Particles; }
    // Moves the simulation on by dt while playing (Update calls it with the frame time).
    void Advance(float dt);

    // The quads of the live particles, rebuilt after every change; owned by the
    // system and destroyed with it (one never awoken leaves it to UnloadUnusedAssets).
    Mesh* mesh();

    // ---- settings ----
    float duration() const noexcept { return m_Duration; }
    void set_duration(float d) noexcept { m_Duration = d; }
    bool loop() const noexcept { return m_Loop; }
    void set_loop(bool v) noexcept { m_Loop = v; }
    bool playOnAwake() const noexcept { return m_PlayOnAwake; }
    void set_playOnAwake(bool v) noexcept { m_PlayOnAwake = v; }
    float startLifetime() const noexcept { return m_StartLifetime; }
    void set_startLifetime(float v) noexcept { m_StartLifetime = v; }
    float startSpeed() const noexcept { return m_StartSpeed; }
    void set_startSpeed(float v) noexcept { m_StartSpeed = v; }
    float startSize() const noexcept { return m_StartSize; }
    void set_startSize(float v) noexcept { m_StartSize = v; }
    Color startColor() const noexcept { return m_StartColor; }
    void set_startColor(Color c) noexcept { m_StartColor = c; }
    // Gravity is kGravity times this, down the world's -Y.
    float gravityModifier() const noexcept { return m_GravityModifier; }
    void set_gravityModifier(float v) noexcept { m_GravityModifier = v; }
    float emissionRate() const noexcept { return m_EmissionRate; }
    void set_emissionRate(float v) noexcept { m_EmissionRate = v; }
    // Half-angle in degrees of the emission cone (0: straight along +Z).
    float coneAngle() const noexcept { return m_ConeAngle; }
    void set_coneAngle(float v) noexcept { m_ConeAngle = v; }
    // Emission beyond the cap is dropped. The cap itself is held to
    // [0, kParticleLimit], so no setting makes a step emit without bound.
    static constexpr int kParticleLimit = 100000;
    int maxParticles() const noexcept { return m_MaxParticles; }
    void set_maxParticles(int n) noexcept { m_MaxParticles = n; }
    ParticleSystemSimulationSpace simulationSpace() const noexcept { return m_Space; }
    // Takes effect at the next restart; live particles keep their space.
    void set_simulationSpace(ParticleSystemSimulationSpace s) noexcept { m_Space = s; }
    std::uint32_t randomSeed() const noexcept { return static_cast<std::uint32_t>(m_Seed); }
    void set_randomSeed(std::uint32_t s) noexcept { m_Seed = static_cast<int>(s); }

    // The authored burst (count 0: none) and any added in code.
    std::vector<ParticleBurst> bursts() const;
    void SetBursts(std::vector<ParticleBurst> bursts);

    // Colour and size multipliers, from the first value at birth to the second at death.
    bool colorOverLifetimeEnabled() const noexcept { return m_ColorOverLifetime; }
    void SetColorOverLifetime(bool enabled, Color atBirth = Color::white(), Color atDeath = Color::white());
    bool sizeOverLifetimeEnabled() const noexcept { return m_SizeOverLifetime; }
    void SetSizeOverLifetime(bool enabled, float atBirth = 1, float atDeath = 1);

    void CollectReferences(std::vector<Object*>& out) const override;
    static void BindType(ComponentTypeBuilder<ParticleSystem>& b);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    enum class State { Stopped, Playing, Paused };

    struct Emission {
        double time;
        std::uint64_t index;
    };
    double cycle() const noexcept;
    int perCycleRate() const noexcept;
    int cap() const noexcept;
    void CollectEmissions(double t0, double t1, std::size_t budget, std::vector<Emission>& out) const;
    void Step(double dt);
    void Restart();
    void Shade(Particle& p) const;
    void RebuildMesh();

    float m_Duration = 5;
    bool m_Loop = true;
    bool m_PlayOnAwake = true;
    float m_StartLifetime = 5;
    float m_StartSpeed = 5;
    float m_StartSize = 1;
    Color m_StartColor = Color::white();
    float m_GravityModifier = 0;
    float m_EmissionRate = 10;
    float m_ConeAngle = 25;
    int m_MaxParticles = 1000;
    ParticleSystemSimulationSpace m_Space = ParticleSystemSimulationSpace::Local;
    int m_Seed = 0;
    float m_BurstTime = 0;
    int m_BurstCount = 0;
    std::vector<ParticleBurst> m_ExtraBursts;
    bool m_ColorOverLifetime = false;
    Color m_ColorAtBirth = Color::white();
    Color m_ColorAtDeath = Color::white();
    bool m_SizeOverLifetime = false;
    float m_SizeAtBirth = 1;
    float m_SizeAtDeath = 1;

    State m_State = State::Stopped;
    bool m_Emitting = false;
    double m_Time = 0;
    ParticleSystemSimulationSpace m_LiveSpace = ParticleSystemSimulationSpace::Local;
    std::vector<Particle> m_Particles;
    std::vector<Emission> m_Scratch;
    ObjRef<Mesh> m_Mesh;
};

// The random numbers of particle `index` under `seed`: uniform in [0, 1),
// independent of every other particle's.
float ParticleRandom(std::uint32_t seed, std::uint64_t index, int draw) noexcept;

}  // namespace vanta::engine
