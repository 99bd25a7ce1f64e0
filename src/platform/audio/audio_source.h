// Audio sources play clips on their scene object; the listener hears them.
//
// A source has one main voice (Play, Stop, the clip, loop) and any number of
// one-shot voices (PlayOneShot) that overlap it and each other; Stop ends them
// all. Volume, pitch, mute and the position apply to every voice of the source.
//
// spatialBlend mixes 2D (0: heard at full volume, centred) into fully positional
// (1): the direction from the listener pans, and the distance attenuates linearly
// from full volume at minDistance to silence at maxDistance. Streamed clips (music)
// are decoded in chunks while they play; the others are decoded once per clip.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"

namespace vanta::audio {

struct Voice;

class AudioSource : public engine::Behaviour {
public:
    AudioSource();
    ~AudioSource() override;

    engine::AudioClip* clip() const { return m_Clip.get(); }
    // Setting a clip does not stop what plays.
    void set_clip(engine::AudioClip* c) { m_Clip = c; }
    float volume() const noexcept { return m_Volume; }
    void set_volume(float v) noexcept;  // clamped to 0..1
    float pitch() const noexcept { return m_Pitch; }
    void set_pitch(float p) noexcept;  // clamped to 0.01..3 (OpenAL's range is narrower than games ask)
    bool loop() const noexcept { return m_Loop; }
    void set_loop(bool v) noexcept { m_Loop = v; }
    bool mute() const noexcept { return m_Mute; }
    void set_mute(bool v) noexcept { m_Mute = v; }
    bool playOnAwake() const noexcept { return m_PlayOnAwake; }
    void set_playOnAwake(bool v) noexcept { m_PlayOnAwake = v; }
    float spatialBlend() const noexcept { return m_SpatialBlend; }
    void set_spatialBlend(float v) noexcept;  // clamped to 0..1
    float minDistance() const noexcept { return m_MinDistance; }
    void set_minDistance(float v) noexcept;  // at least 0
    float maxDistance() const noexcept { return m_MaxDistance; }
    void set_maxDistance(float v) noexcept;  // at least minDistance when used

    // Plays the clip from its start on the main voice (restarting it). Without a
    // clip nothing happens. A clip that cannot be decoded logs an error naming it.
    void Play();
    // Plays `clip` once at volume * volumeScale beside whatever plays.
    void PlayOneShot(engine::AudioClip* clip, float volumeScale = 1);
    // Stops the main voice and every one-shot.
    void Stop();
    // The main voice is playing (a one-shot alone does not count).
    bool isPlaying() const;
    // Voices sounding now, the main one and one-shots.
    int voiceCount() const;
    // Seconds into the main voice's clip.
    float time() const;

    // The gain a voice of this source gets for a listener at `listener`: volume,
    // mute and the distance attenuation mixed by spatialBlend.
    float GainFor(Vector3 listener) const;

    void CollectReferences(std::vector<engine::Object*>& out) const override;
    static void BindType(engine::ComponentTypeBuilder<AudioSource>& b);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;
    friend struct AudioSystemState;
    void StartVoice(engine::AudioClip* clip, float scale, bool oneShot);

    engine::ObjRef<engine::AudioClip> m_Clip;
    float m_Volume = 1;
    float m_Pitch = 1;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_PlayOnAwake = true;
    float m_SpatialBlend = 0;
    float m_MinDistance = 1;
    float m_MaxDistance = 500;
    std::unique_ptr<Voice> m_Main;
    std::vector<std::unique_ptr<Voice>> m_OneShots;
};

// Where the sound is heard from. With none enabled, the main camera hears.
class AudioListener : public engine::Behaviour {
public:
    // Master volume of everything (0..1).
    static float volume() noexcept;
    static void set_volume(float v) noexcept;
    // Paused: every voice holds where it is.
    static bool pause() noexcept;
    static void set_pause(bool p) noexcept;

    // The first enabled listener, else null.
    static AudioListener* current();

    static void BindType(engine::ComponentTypeBuilder<AudioListener>& b);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

void RegisterComponentTypes();

}  // namespace vanta::audio
