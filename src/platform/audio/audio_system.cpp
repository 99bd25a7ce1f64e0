/*
 * Runs the mixer: it opens an OpenAL device or a loopback device, starts voices for sources and
 * refreshes them once per frame. Update, hooked to the end of the frame, applies pause and master
 * volume, refreshes each voice, and in loopback mode then renders exactly the elapsed time into
 * 16-bit samples for the capture buffer and the WAV writer. Without a context, voices still run on
 * a silent clock, so playing state and time behave alike. OpenAL objects must be deleted while
 * their context exists, which sets the order in Close.
 */
#include "platform/audio/audio_system.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_internal.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/time.h"
#include "platform/core/test_resets.h"
#include "platform/render/camera.h"

namespace vanta::audio {

using engine::Log;

AudioSystemState& AudioSystemState::Get() {
    // Never destroyed: sources may outlive static destruction order.
    static AudioSystemState* s = new AudioSystemState();
    return *s;
}

// Called by every source constructor and by both open methods; the flag keeps Update from being
// added twice and so running twice per frame.
void AudioSystemState::Hook() {
    if (hooked) return;
    hooked = true;
    engine::Engine::onEndOfFrame.Add([] { AudioSystem::Update(engine::Time::unscaledDeltaTime()); });
}

// Without a context there is nothing left to delete. Close empties the cache before it destroys
// the context, so the ids are given back in time.
ClipBuffer::~ClipBuffer() {
    if (buffer && AudioSystemState::Get().context) alDeleteBuffers(1, &buffer);
}

Voice::~Voice() { AudioSystemState::Get().Release(*this); }

// OpenAL refuses to delete a buffer that a source still uses, so the source is stopped, detached
// and deleted before its chunks. The zeroed ids make a second call harmless, which happens when
// Close releases a voice and its destructor does so again.
void AudioSystemState::Release(Voice& v) {
    if (v.source && context) {
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        alDeleteSources(1, &v.source);
        if (v.stream) alDeleteBuffers(kStreamBuffers, v.chunks);
    }
    v.source = 0;
    std::fill(std::begin(v.chunks), std::end(v.chunks), 0u);
    v.buffer.reset();
    v.stream.reset();
}

std::shared_ptr<ClipBuffer> AudioSystemState::Decode(engine::AudioClip* clip) {
    auto it = cache.find(clip);
    // The cache is keyed by address, and a new clip may get the address of a destroyed one. The
    // stored reference must therefore still lead to this clip, or the old sound would be played
    // for it.
    if (it != cache.end() && it->second.first.get() == clip) return it->second.second;
    PcmData pcm = DecodeClip(clip->data(), clip->name());
    auto b = std::make_shared<ClipBuffer>();
    // 66150 frames at 44100 Hz give 1.5 s. The length is set even without a context, because
    // silent voices end by it.
    b->length = pcm.frequency ? static_cast<double>(pcm.frames()) / pcm.frequency : 0;
    if (context) {
        // Clears an error left by an earlier call, so the check below sees only the calls in
        // between.
        alGetError();
        alGenBuffers(1, &b->buffer);
        alBufferData(b->buffer, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.samples.data(),
                     static_cast<ALsizei>(pcm.samples.size() * sizeof(std::int16_t)), pcm.frequency);
        if (alGetError() != AL_NO_ERROR) {
            if (b->buffer) alDeleteBuffers(1, &b->buffer);
            // Id 0 makes Start leave the voice without a source; it then runs on the silent clock
            // for the clip's length.
            b->buffer = 0;
            Log::Warning("audio: the clip '" + clip->name() + "' does not fit in a sound buffer; it plays silently");
        }
    }
    cache[clip] = {engine::ObjRef<engine::AudioClip>(clip), b};
    return b;
}

namespace {

ALenum Format(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

// Fills and queues one chunk; false at the end of a clip that does not loop.
bool QueueChunk(Voice& v, ALuint chunk, std::vector<std::int16_t>& scratch) {
    scratch.resize(kStreamChunkFrames * v.stream->channels());
    std::size_t n = v.stream->Read(scratch.data(), kStreamChunkFrames, v.loop);
    // Nothing was uploaded or queued at this point, so the chunk stays out of the queue. A shorter
    // last read is still queued, with just the frames that were read.
    if (n == 0) return false;
    alBufferData(chunk, Format(v.stream->channels()), scratch.data(),
                 static_cast<ALsizei>(n * v.stream->channels() * sizeof(std::int16_t)), v.stream->frequency());
    alSourceQueueBuffers(v.source, 1, &chunk);
    return true;
}

// One buffer serves all streams, since alBufferData copies the samples before the next chunk
// overwrites them.
std::vector<std::int16_t>& Scratch() {
    static std::vector<std::int16_t> s;
    return s;
}

}  // namespace

// Builds the voice in steps: open the stream or fetch the decoded buffer, get an OpenAL source,
// fill it, apply the owner's settings, play. Only a decoding failure returns null; without a
// device or a free source the voice is returned silent.
std::unique_ptr<Voice> AudioSystemState::Start(AudioSource& owner, engine::AudioClip* clip, float scale, bool loop) {
    auto v = std::make_unique<Voice>();
    v->clip = clip;
    v->scale = scale;
    v->loop = loop;
    try {
        if (clip->streaming()) {
            v->stream = std::make_unique<SoundStream>(clip->data().data(), clip->data().size(), clip->name());
            v->frequency = v->stream->frequency();
            v->length = v->stream->frames() > 0 ? static_cast<double>(v->stream->frames()) / v->frequency : 0;
        } else {
            v->buffer = Decode(clip);
            v->length = v->buffer->length;
        }
    } catch (const std::exception& e) {
        Log::Error(std::string("audio: ") + e.what());
        return nullptr;
    }
    if (context && (v->stream || v->buffer->buffer)) {
        alGetError();
        alGenSources(1, &v->source);
        if (alGetError() != AL_NO_ERROR) {
            v->source = 0;
            // Logged once until Close clears the flag, as a busy scene could hit the limit with
            // every sound.
            if (!warnedNoVoices) Log::Warning("audio: no more voices; further sounds play silently");
            warnedNoVoices = true;
        }
    }
    if (v->source) {
        // Apply passes positions already relative to the listener, so OpenAL's own listener is
        // never moved.
        alSourcei(v->source, AL_SOURCE_RELATIVE, AL_TRUE);
        if (v->stream) {
            alGenBuffers(kStreamBuffers, v->chunks);
            for (ALuint chunk : v->chunks)
                if (!QueueChunk(*v, chunk, Scratch())) {
                    // A clip shorter than the queue ends here: 20000 frames read as 16384 and 3616
                    // fill two chunks, and the third read finds nothing.
                    v->streamEnded = true;
                    break;
                }
        } else {
            alSourcei(v->source, AL_BUFFER, static_cast<ALint>(v->buffer->buffer));
            // Only a fully decoded clip loops through OpenAL. A stream loops inside Read, because
            // AL_LOOPING would repeat the queued chunks instead of the clip.
            alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        }
    }
    // The first frame mixes with the settings of now.
    Vector3 lp;
    Quaternion lr = Quaternion::identity();
    if (AudioListener* l = AudioListener::current()) {
        lp = l->transform()->position();
        lr = Quaternion::Inverse(l->transform()->rotation());
    } else if (render::Camera* c = render::Camera::main()) {
        lp = c->transform()->position();
        lr = Quaternion::Inverse(c->transform()->rotation());
    }
    if (v->source) {
        Apply(owner, *v, lp, lr);
        alSourcePlay(v->source);
        // Played first and then paused, because Update resumes only sources in the paused state;
        // one never started would stay silent after the pause.
        if (pause) alSourcePause(v->source);
    }
    return v;
}

// A paused voice counts as playing, so a pause does not make Refresh drop it.
bool AudioSystemState::playing(const Voice& v) const {
    if (v.done) return false;
    if (!v.source) return v.loop || v.silentTime < v.length;
    ALint state = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING || state == AL_PAUSED) return true;
    return v.stream && !v.streamEnded;  // an underrun restarts at the next frame
}

void AudioSystemState::Apply(AudioSource& owner, Voice& v, Vector3 lp, Quaternion linv) {
    Vector3 pos = owner.transform()->position();
    // The offset is turned into the listener's axes and scaled by the blend. With an unrotated
    // listener at the origin, a source at (0, 0, 4) and blend 0.5 is placed at (0, 0, -2); blend 0
    // puts it on the listener, hence centred. Shrinking the distance does not alter loudness, as
    // the distance model is off.
    Vector3 rel = (linv * (pos - lp)) * owner.spatialBlend();
    alSource3f(v.source, AL_POSITION, rel.x, rel.y, -rel.z);  // OpenAL looks down -z
    alSourcef(v.source, AL_GAIN, owner.GainFor(lp) * v.scale);
    alSourcef(v.source, AL_PITCH, owner.pitch());
}

// Called from Update for each voice, once per frame. False tells the caller to destroy the voice.
bool AudioSystemState::Refresh(AudioSource& owner, Voice& v, Vector3 lp, Quaternion linv, float dt) {
    if (v.done) return false;
    if (!v.clip) {  // the clip was destroyed under it
        Release(v);
        v.done = true;
        return false;
    }
    if (!v.source) {
        // The silent clock follows pitch as a sounding voice would: at pitch 2, a frame of 1/60 s
        // advances it by 1/30 s, so a 3 s clip ends after about 90 frames.
        if (!pause) v.silentTime += dt * owner.pitch();
        if (!v.loop && v.silentTime >= v.length) v.done = true;
        return !v.done;
    }
    Apply(owner, v, lp, linv);
    if (v.stream) {
        ALint processed = 0;
        alGetSourcei(v.source, AL_BUFFERS_PROCESSED, &processed);
        for (ALint i = 0; i < processed; ++i) {
            ALuint chunk = 0;
            alSourceUnqueueBuffers(v.source, 1, &chunk);
            ALint bytes = 0;
            alGetBufferi(chunk, AL_SIZE, &bytes);
            // Two bytes per sample and channel: 65536 bytes of stereo are 16384 frames. The size
            // is read before the refill, which replaces the buffer's contents.
            v.consumedFrames += static_cast<std::uint64_t>(bytes) / (2 * v.stream->channels());
            // After the end, chunks are no longer queued again and the queue runs empty. Their ids
            // stay in the voice, and Release deletes them.
            if (!v.streamEnded && !QueueChunk(v, chunk, Scratch())) v.streamEnded = true;
        }
        ALint state = AL_STOPPED, queued = 0;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        alGetSourcei(v.source, AL_BUFFERS_QUEUED, &queued);
        // OpenAL stops a source whose queue runs out, and queueing more does not restart it. This
        // comes before the playing check below.
        if (state == AL_STOPPED && queued > 0 && !pause) alSourcePlay(v.source);  // ran dry for a frame
    }
    if (!playing(v)) v.done = true;
    return !v.done;
}

// ---- the device ----

namespace {

void Warn(const std::string& what) { Log::Warning("audio: " + what + "; the game plays silently"); }

// On failure both the context and the device are closed and set to null, so the callers only have
// to warn.
bool MakeContext(AudioSystemState& g, const ALCint* attrs) {
    g.context = alcCreateContext(g.device, attrs);
    if (!g.context || !alcMakeContextCurrent(g.context)) {
        if (g.context) alcDestroyContext(g.context);
        g.context = nullptr;
        alcCloseDevice(g.device);
        g.device = nullptr;
        return false;
    }
    // Sources attenuate by their own rule (AudioSource::GainFor).
    alDistanceModel(AL_NONE);
    alListenerf(AL_GAIN, g.masterVolume);
    return true;
}

}  // namespace

// Closes whatever was open first, so a failed call leaves the system silent rather than on the
// earlier output.
bool AudioSystem::OpenLoopback(int frequency) {
    Close();
    AudioSystemState& g = AudioSystemState::Get();
    g.Hook();
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        Warn("OpenAL has no loopback device (ALC_SOFT_loopback)");
        return false;
    }
    g.device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!g.device || !alcIsRenderFormatSupportedSOFT(g.device, frequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        if (g.device) alcCloseDevice(g.device);
        g.device = nullptr;
        Warn("the loopback device cannot mix stereo at " + std::to_string(frequency) + " Hz");
        return false;
    }
    // Float output (16-bit output is dithered with noise), no HRTF and no output
    // limiter: the same samples on every machine. We round to 16 bits ourselves.
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                            ALC_FREQUENCY, frequency, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
                            0};
    if (!MakeContext(g, attrs)) {
        Warn("the loopback device has no context");
        return false;
    }
    g.output = AudioOutput::Loopback;
    g.frequency = frequency;
    return true;
}

// The frequency stays 0 here: the device mixes by itself, and only loopback rendering uses that
// number.
bool AudioSystem::OpenDevice() {
    Close();
    AudioSystemState& g = AudioSystemState::Get();
    g.Hook();
    g.device = alcOpenDevice(nullptr);
    if (!g.device) {
        Warn("no sound output device");
        return false;
    }
    if (!MakeContext(g, nullptr)) {
        Warn("the sound output device has no context");
        return false;
    }
    g.output = AudioOutput::Device;
    return true;
}

// The order matters: voices, players and cached buffers let go of their OpenAL objects while the
// context is still current, then the context goes, then the device. Capture, master volume and
// pause keep their settings.
void AudioSystem::Close() {
    AudioSystemState& g = AudioSystemState::Get();
    for (AudioSource* s : g.sources) {
        if (s->m_Main) g.Release(*s->m_Main);
        for (auto& v : s->m_OneShots) g.Release(*v);
    }
    // Released voices fall silent: they have no device any more.
    for (AudioSource* s : g.sources) {
        // The main voice object stays until the next Update, where Refresh sees the flag and the
        // source drops it.
        if (s->m_Main) s->m_Main->done = true;
        s->m_OneShots.clear();
    }
    for (PcmPlayer* p : g.players) p->Detach();
    g.cache.clear();
    if (g.context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(g.context);
        g.context = nullptr;
    }
    if (g.device) alcCloseDevice(g.device);
    g.device = nullptr;
    g.output = AudioOutput::Silent;
    g.frequency = 0;
    g.pending = 0;
    g.rendered = 0;
    g.warnedNoVoices = false;
    g.pauseApplied = false;
    try {
        // A failure to finish the WAV file is logged here, so closing the device does not throw
        // for it.
        CloseWavOutput();
    } catch (const std::exception& e) {
        Log::Error(std::string("audio: ") + e.what());
    }
}

void AudioSystem::ResetForTests() {
    Close();
    AudioSystemState& g = AudioSystemState::Get();
    g.capture = false;
    g.captured.clear();
    g.masterVolume = 1;
    g.pause = false;
}

// After the engine: its reset destroys the sources first.
[[maybe_unused]] const bool kTestReset = TestResets::Add("Audio", 950, &AudioSystem::ResetForTests);

AudioOutput AudioSystem::output() noexcept { return AudioSystemState::Get().output; }
int AudioSystem::frequency() noexcept { return AudioSystemState::Get().frequency; }

// The previous writer is closed before it is replaced, and an error in that is only logged, so the
// new writer is always installed. Null just ends the output.
void AudioSystem::set_wavOutput(std::unique_ptr<WavWriter> writer) {
    AudioSystemState& g = AudioSystemState::Get();
    if (g.wav) {
        try {
            g.wav->Close();
        } catch (const std::exception& e) {
            Log::Error(std::string("audio: ") + e.what());
        }
    }
    g.wav = std::move(writer);
}

void AudioSystem::CloseWavOutput() {
    AudioSystemState& g = AudioSystemState::Get();
    // The writer is moved out first, so none stays installed even if Close throws. Here the
    // exception goes on to the caller.
    std::unique_ptr<WavWriter> w = std::move(g.wav);
    if (w) w->Close();
}

void AudioSystem::set_capture(bool on) { AudioSystemState::Get().capture = on; }
const std::vector<std::int16_t>& AudioSystem::captured() noexcept { return AudioSystemState::Get().captured; }
void AudioSystem::ClearCaptured() { AudioSystemState::Get().captured.clear(); }
std::uint64_t AudioSystem::renderedFrames() noexcept { return AudioSystemState::Get().rendered; }

void AudioSystem::Update(float dt) {
    AudioSystemState& g = AudioSystemState::Get();
    // The negated comparison also catches NaN, which fails every comparison. Such a step counts as
    // no time, keeping the silent clocks and the owed frames finite.
    if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
    if (g.context) {
        // Sources are touched only when the setting has changed. Testing their state keeps a
        // finished source from being started again on resume.
        if (g.pause != g.pauseApplied) {
            for (AudioSource* s : g.sources) {
                auto apply = [&](Voice& v) {
                    if (!v.source) return;
                    ALint state = AL_STOPPED;
                    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
                    if (g.pause && state == AL_PLAYING) alSourcePause(v.source);
                    if (!g.pause && state == AL_PAUSED) alSourcePlay(v.source);
                };
                if (s->m_Main) apply(*s->m_Main);
                for (auto& v : s->m_OneShots) apply(*v);
            }
            g.pauseApplied = g.pause;
        }
        alListenerf(AL_GAIN, g.masterVolume);
    }

    Vector3 lp;
    Quaternion lr = Quaternion::identity();
    if (AudioListener* l = AudioListener::current()) {
        lp = l->transform()->position();
        lr = l->transform()->rotation();
    } else if (render::Camera* c = render::Camera::main()) {
        lp = c->transform()->position();
        lr = c->transform()->rotation();
    }
    Quaternion linv = Quaternion::Inverse(lr);
    // A source's refresh never adds or removes sources.
    for (AudioSource* s : g.sources) {
        if (s->m_Main && !g.Refresh(*s, *s->m_Main, lp, linv, dt)) s->m_Main.reset();
        auto& shots = s->m_OneShots;
        // std::remove_if calls its predicate exactly once per element. That matters, because
        // Refresh advances clocks and refills queues.
        shots.erase(std::remove_if(shots.begin(), shots.end(),
                                   [&](std::unique_ptr<Voice>& v) { return !g.Refresh(*s, *v, lp, linv, dt); }),
                    shots.end());
    }
    for (PcmPlayer* p : g.players) p->Update(dt);
    // Drops decoded clips whose clip object is gone. A buffer still shared with a voice lives
    // until that voice lets go of it.
    for (auto it = g.cache.begin(); it != g.cache.end();)
        it = it->second.first ? std::next(it) : g.cache.erase(it);

    // A real device mixes on its own, and silent output has nothing to render.
    if (g.output != AudioOutput::Loopback) return;
    // The fraction of a frame is carried over so that no time is lost: at 22050 Hz, 1/60 s is
    // 367.5 frames, so one update renders 367 and the next 368.
    g.pending += static_cast<double>(dt) * g.frequency;
    auto frames = static_cast<std::size_t>(g.pending);
    g.pending -= static_cast<double>(frames);
    if (frames == 0) return;
    g.mixBuffer.resize(frames * 2);
    g.mixShorts.resize(frames * 2);
    // Loopback time moves only by this call. It comes after the refresh, so the samples already
    // use this frame's positions and volumes.
    alcRenderSamplesSOFT(g.device, g.mixBuffer.data(), static_cast<ALCsizei>(frames));
    for (std::size_t i = 0; i < frames * 2; ++i) {
        // Clamping comes first, so a loud mix saturates instead of overflowing 16 bits: 1.2
        // becomes 32767, and 0.5 becomes 16384.
        float v = std::clamp(g.mixBuffer[i], -1.0f, 1.0f) * 32767.0f;
        g.mixShorts[i] = static_cast<std::int16_t>(std::lrint(v));
    }
    g.rendered += frames;
    if (g.capture) g.captured.insert(g.captured.end(), g.mixShorts.begin(), g.mixShorts.end());
    if (g.wav) {
        try {
            g.wav->Write(g.mixShorts.data(), frames);
        } catch (const std::exception& e) {
            Log::Error(std::string("audio: ") + e.what() + "; no more sound is written");
            // Dropping the writer stops further attempts, which would otherwise log an error each
            // frame.
            g.wav.reset();
        }
    }
}

}  // namespace vanta::audio
