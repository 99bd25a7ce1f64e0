/*
 * Implements the component side of sound: a source owns its voices and computes its gain, while
 * the shared AudioSystemState starts, mixes and releases them. Play and PlayOneShot both go
 * through StartVoice, which stores the new voice as the main one or among the one-shots. Sources
 * enter the shared list for their whole lifetime, listeners only while enabled. Setters just store
 * values; they reach the sounding voices when the system next refreshes them.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_internal.h"
#include "platform/engine/objects/transform.h"

namespace vanta::audio {

namespace {
// NaN becomes the lower bound, since std::clamp would let it through: a NaN pitch is stored as
// 0.01.
float Clamp(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }
}  // namespace

// The shared list holds plain pointers, so this entry must be taken out again by the destructor.
AudioSource::AudioSource() {
    AudioSystemState& g = AudioSystemState::Get();
    g.Hook();
    g.sources.push_back(this);
}

// Destroying a voice releases its OpenAL objects through the shared state. The pointer then leaves
// the list, so the system's loops never meet a dead source.
AudioSource::~AudioSource() {
    m_Main.reset();
    m_OneShots.clear();
    auto& list = AudioSystemState::Get().sources;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void AudioSource::set_volume(float v) noexcept { m_Volume = Clamp(v, 0, 1); }
void AudioSource::set_pitch(float p) noexcept { m_Pitch = Clamp(p, 0.01f, 3); }
void AudioSource::set_spatialBlend(float v) noexcept { m_SpatialBlend = Clamp(v, 0, 1); }
void AudioSource::set_minDistance(float v) noexcept { m_MinDistance = Clamp(v, 0, 1e30f); }
void AudioSource::set_maxDistance(float v) noexcept { m_MaxDistance = Clamp(v, 0, 1e30f); }

float AudioSource::GainFor(Vector3 listener) const {
    if (m_Mute) return 0;
    float attenuation = 1;
    if (m_SpatialBlend > 0) {
        float d = Vector3::Distance(transform()->position(), listener);
        // The far limit is never below the near one. If both are equal, one of the first two
        // branches is taken, so the division below never sees zero.
        float lo = m_MinDistance, hi = std::max(m_MaxDistance, m_MinDistance);
        if (d <= lo) attenuation = 1;
        else if (d >= hi) attenuation = 0;
        else attenuation = 1 - (d - lo) / (hi - lo);
    }
    // With volume 0.5, blend 0.5 and limits 1 and 5, a distance of 3 attenuates to 0.5, and the
    // gain is 0.5 * (0.5 + 0.25) = 0.375.
    return m_Volume * ((1 - m_SpatialBlend) + m_SpatialBlend * attenuation);
}

void AudioSource::StartVoice(engine::AudioClip* clip, float scale, bool oneShot) {
    AudioSystemState& g = AudioSystemState::Get();
    // A one-shot ignores the loop setting, or it would not end by itself. A null result means the
    // clip failed to decode, which Start has already logged.
    std::unique_ptr<Voice> v = g.Start(*this, clip, scale, oneShot ? false : m_Loop);
    if (!v) return;
    if (oneShot) m_OneShots.push_back(std::move(v));
    else m_Main = std::move(v);
}

void AudioSource::Play() {
    // The old main voice ends before the checks, so a call without a clip or on an inactive source
    // still silences it. One-shots play on.
    m_Main.reset();
    engine::AudioClip* c = m_Clip.get();
    if (!c || !isActiveAndEnabled()) return;
    StartVoice(c, 1, false);
}

void AudioSource::PlayOneShot(engine::AudioClip* c, float volumeScale) {
    if (!c || !isActiveAndEnabled()) return;
    StartVoice(c, Clamp(volumeScale, 0, 1e6f), true);
}

void AudioSource::Stop() {
    m_Main.reset();
    m_OneShots.clear();
}

bool AudioSource::isPlaying() const { return m_Main && AudioSystemState::Get().playing(*m_Main); }

int AudioSource::voiceCount() const {
    const AudioSystemState& g = AudioSystemState::Get();
    int n = isPlaying() ? 1 : 0;
    for (const auto& v : m_OneShots) n += g.playing(*v) ? 1 : 0;
    return n;
}

float AudioSource::time() const {
    if (!m_Main || m_Main->done) return 0;
    const Voice& v = *m_Main;
    // A voice without an OpenAL source keeps its own clock: 7.5 s into a looping 3 s clip reads as
    // 1.5.
    if (!v.source) return static_cast<float>(v.length > 0 ? std::fmod(v.silentTime, v.length) : 0);
    if (v.stream) {
        ALint offset = 0;
        alGetSourcei(v.source, AL_SAMPLE_OFFSET, &offset);
        // OpenAL counts the offset from the start of the current queue, so the frames of chunks
        // already unqueued are added. The modulo below brings a looping stream back into the clip.
        double t = static_cast<double>(v.consumedFrames + static_cast<std::uint64_t>(offset)) / v.frequency;
        return static_cast<float>(v.length > 0 ? std::fmod(t, v.length) : t);
    }
    ALfloat s = 0;
    alGetSourcef(v.source, AL_SEC_OFFSET, &s);
    return s;
}

// Reports the clips held by the voices. These can differ from the source's own clip, because
// set_clip leaves running voices alone.
void AudioSource::CollectReferences(std::vector<engine::Object*>& out) const {
    if (m_Main && m_Main->clip) out.push_back(m_Main->clip.get());
    for (const auto& v : m_OneShots)
        if (v->clip) out.push_back(v->clip.get());
}

void AudioSource::OnEnable() {
    if (m_PlayOnAwake && m_Clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::BindType(engine::ComponentTypeBuilder<AudioSource>& b) {
    b.Name("AudioSource")
        .Base<engine::Behaviour>()
        .Field("clip", &AudioSource::m_Clip)
        .Field("volume", &AudioSource::m_Volume)
        .Field("pitch", &AudioSource::m_Pitch)
        .Field("loop", &AudioSource::m_Loop)
        .Field("mute", &AudioSource::m_Mute)
        .Field("playOnAwake", &AudioSource::m_PlayOnAwake)
        .Field("spatialBlend", &AudioSource::m_SpatialBlend)
        .Field("minDistance", &AudioSource::m_MinDistance)
        .Field("maxDistance", &AudioSource::m_MaxDistance);
}

// ---- the listener ----

float AudioListener::volume() noexcept { return AudioSystemState::Get().masterVolume; }
void AudioListener::set_volume(float v) noexcept { AudioSystemState::Get().masterVolume = Clamp(v, 0, 1); }
bool AudioListener::pause() noexcept { return AudioSystemState::Get().pause; }
void AudioListener::set_pause(bool p) noexcept { AudioSystemState::Get().pause = p; }

// Listeners are listed in the order they were enabled, so the longest enabled one wins; disabling
// and enabling it again puts it last.
AudioListener* AudioListener::current() {
    auto& list = AudioSystemState::Get().listeners;
    return list.empty() ? nullptr : list.front();
}

void AudioListener::OnEnable() { AudioSystemState::Get().listeners.push_back(this); }

void AudioListener::OnDisable() {
    auto& list = AudioSystemState::Get().listeners;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void AudioListener::BindType(engine::ComponentTypeBuilder<AudioListener>& b) {
    b.Name("AudioListener").Base<engine::Behaviour>();
}

void RegisterComponentTypes() {
    engine::ComponentTypes::Register<AudioSource>();
    engine::ComponentTypes::Register<AudioListener>();
}

}  // namespace vanta::audio
