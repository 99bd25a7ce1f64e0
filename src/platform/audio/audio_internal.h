// Shared between the mixer and the sources: voices and the process-wide state.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/clip_decoder.h"
#include "platform/audio/pcm_player.h"
#include "platform/audio/wav_writer.h"

namespace vanta::audio {

// One clip decoded once: its OpenAL buffer (0 when silent) and length.
struct ClipBuffer {
    ALuint buffer = 0;
    double length = 0;  // seconds
    ~ClipBuffer();
};

// Streamed clips keep this many chunks queued; together they cover more than one
// long frame (the queue is refilled once per frame).
inline constexpr int kStreamBuffers = 4;
inline constexpr std::size_t kStreamChunkFrames = 16384;

struct Voice {
    ALuint source = 0;  // 0: silent (no device, or no OpenAL source left)
    engine::ObjRef<engine::AudioClip> clip;
    std::shared_ptr<ClipBuffer> buffer;    // a clip decoded in full
    std::unique_ptr<SoundStream> stream;   // a streamed clip
    ALuint chunks[kStreamBuffers] = {};
    int frequency = 0;
    std::uint64_t consumedFrames = 0;      // streamed frames already played out
    bool streamEnded = false;
    bool loop = false;
    float scale = 1;
    double length = 0;
    double silentTime = 0;  // seconds played, when silent
    bool done = false;

    Voice() = default;
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;
    ~Voice();
};

struct AudioSystemState {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    AudioOutput output = AudioOutput::Silent;
    int frequency = 0;
    double pending = 0;  // loopback sample frames owed, fractional
    std::uint64_t rendered = 0;
    std::unique_ptr<WavWriter> wav;
    bool capture = false;
    std::vector<std::int16_t> captured;
    std::vector<float> mixBuffer;
    std::vector<std::int16_t> mixShorts;
    bool hooked = false;
    bool warnedNoVoices = false;
    float masterVolume = 1;
    bool pause = false;
    bool pauseApplied = false;
    std::vector<AudioSource*> sources;
    std::vector<AudioListener*> listeners;
    std::vector<PcmPlayer*> players;
    std::unordered_map<const engine::AudioClip*, std::pair<engine::ObjRef<engine::AudioClip>, std::shared_ptr<ClipBuffer>>>
        cache;

    static AudioSystemState& Get();
    void Hook();
    // A voice for `clip`, started; null (after logging) when the clip cannot be decoded.
    std::unique_ptr<Voice> Start(AudioSource& owner, engine::AudioClip* clip, float scale, bool loop);
    // Passes the owner's settings on; false when the voice has finished.
    bool Refresh(AudioSource& owner, Voice& v, Vector3 listenerPos, Quaternion listenerInverse, float dt);
    // The owner's volume, pitch and position, for the next mix.
    void Apply(AudioSource& owner, Voice& v, Vector3 listenerPos, Quaternion listenerInverse);
    void Release(Voice& v);
    bool playing(const Voice& v) const;
    std::shared_ptr<ClipBuffer> Decode(engine::AudioClip* clip);
};

}  // namespace vanta::audio
