// Sound: decoding an Ogg Vorbis clip through our loader beside libsndfile called
// directly, and mixing 32 playing sources one frame at a time through our sources
// beside OpenAL Soft driven directly. The clips are made here, so no outside files
// are needed. For the mix, "core_share" is the share of one core the mixing takes
// at real time (wall seconds per second of sound; "3.3m" is 0.33 %).
#include <benchmark/benchmark.h>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/clip_decoder.h"
#include "platform/audio/wav_writer.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"

namespace {

using namespace vanta;

// The clips are at 44,100 Hz while both mixes render at 48,000 Hz, so the mixer has to resample
// the voices.
constexpr int kRate = 44100;

// Makes interleaved samples, one frame after another: Tones(10, 2) gives 441,000 frames, or
// 882,000 samples. Channel 0 carries 220 Hz and channel 1 carries 330 Hz, under a 1375 Hz tone
// that swells and fades. The peaks add up to at most 11,000, well inside 16 bits.
std::vector<std::int16_t> Tones(double seconds, int channels) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * kRate) * channels);
    for (std::size_t i = 0; i < s.size() / channels; ++i)
        for (int c = 0; c < channels; ++c) {
            double t = double(i) / kRate;
            s[i * channels + c] = static_cast<std::int16_t>(
                8000 * std::sin(2 * M_PI * (220 + 110 * c) * t) + 3000 * std::sin(2 * M_PI * 1375 * t) * std::sin(t * 3));
        }
    return s;
}

// Encodes through a temporary file and reads it back into memory. The process id in the name keeps
// two runs at the same time from writing to the same file.
std::vector<std::uint8_t> OggOf(const std::vector<std::int16_t>& s, int channels) {
    auto path = std::filesystem::temp_directory_path() / ("vanta-bench-" + std::to_string(::getpid()) + ".ogg");
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = kRate;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // The f variant counts frames, not samples, hence the division by the channel count.
    sf_writef_short(f, s.data(), static_cast<sf_count_t>(s.size() / channels));
    // Closing finishes the Ogg stream, so it must happen before the file is read back.
    sf_close(f);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

// Encoded on the first call and kept, so both decoders work on the same bytes and the encoding is
// not timed.
const std::vector<std::uint8_t>& Music() {
    static const std::vector<std::uint8_t> ogg = OggOf(Tones(10, 2), 2);  // 10 s stereo
    return ogg;
}

// ---- decode ----

void BM_DecodeOgg_Ours(benchmark::State& state) {
    const auto& ogg = Music();
    for (auto _ : state) {
        audio::PcmData pcm = audio::DecodeClip(ogg, "music");
        benchmark::DoNotOptimize(pcm.samples.data());
    }
    // Counts the compressed bytes, as the libsndfile benchmark does, so the two rates can be
    // compared directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ogg.size()));
}
BENCHMARK(BM_DecodeOgg_Ours)->Unit(benchmark::kMillisecond);

// A read position over bytes owned by someone else; the callbacks below receive it as their user
// pointer.
struct Mem {
    const std::uint8_t* p;
    sf_count_t n, pos;
};

void BM_DecodeOgg_Libsndfile(benchmark::State& state) {
    const auto& ogg = Music();
    // The callbacks must stand in libsndfile's order: length, seek, read, write, tell. The write
    // one reports 0 bytes because the file is opened for reading only.
    SF_VIRTUAL_IO io{
        [](void* u) { return static_cast<Mem*>(u)->n; },
        [](sf_count_t o, int w, void* u) {
            auto* m = static_cast<Mem*>(u);
            // The base is the start, the current position or the end, and the offset is added to
            // it. With 1000 bytes, an offset of -10 from the end gives 990.
            m->pos = (w == SEEK_SET ? 0 : w == SEEK_CUR ? m->pos : m->n) + o;
            return m->pos;
        },
        [](void* out, sf_count_t k, void* u) {
            auto* m = static_cast<Mem*>(u);
            // Cuts the request to what is left: at position 990 of 1000, a request for 64 bytes
            // copies 10, and the short count tells libsndfile that the data has ended.
            k = std::min(k, m->n - m->pos);
            std::memcpy(out, m->p + m->pos, static_cast<std::size_t>(k));
            m->pos += k;
            return k;
        },
        [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
        [](void* u) { return static_cast<Mem*>(u)->pos; }};
    for (auto _ : state) {
        // A new one for each pass, so decoding starts at byte 0 every time.
        Mem m{ogg.data(), static_cast<sf_count_t>(ogg.size()), 0};
        SF_INFO info{};
        SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &m);
        // Opening has filled in info, so the buffer can be sized for the whole clip and read in
        // one call.
        std::vector<std::int16_t> out(static_cast<std::size_t>(info.frames) * info.channels);
        sf_readf_short(f, out.data(), info.frames);
        sf_close(f);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ogg.size()));
}
BENCHMARK(BM_DecodeOgg_Libsndfile)->Unit(benchmark::kMillisecond);

// ---- mixing 32 sources ----

constexpr int kSources = 32;
// One iteration stands for one frame: 48,000 / 60 = 800 sample frames of sound.
constexpr int kFps = 60;

// Valid only if each iteration mixes exactly 1/60 s of sound. For example, 600 iterations are 10 s
// of sound; if they take 0.05 s, the result is 0.005, printed as 5m.
void ShareCounter(benchmark::State& state) {
    // Seconds of wall time per second of sound: the share of one core.
    state.counters["core_share"] = benchmark::Counter(static_cast<double>(state.iterations()) / kFps,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Our sources: half 2D, half positional around the listener, every frame through
// the engine's audio update (settings and positions passed on, then the mix).
void BM_Mix32_Ours(benchmark::State& state) {
    engine::Engine::ResetForTests();
    audio::AudioSystem::OpenLoopback(48000);
    std::vector<std::int16_t> tone = Tones(2, 1);
    std::vector<std::uint8_t> wav = audio::EncodeWav(tone.data(), tone.size(), 1, kRate);
    engine::AudioClipInfo info = engine::ReadWaveInfo(wav);
    engine::AudioClip* clip = engine::AudioClip::Create("tone", info, wav);
    for (int i = 0; i < kSources; ++i) {
        auto* o = engine::SceneObject::Create("s");
        // Sources sit 0.7 radians apart at a radius of 0 to 8, inside the maximum distance of 12
        // set below.
        o->transform()->set_position({std::cos(i * 0.7f) * (i % 9), 0, std::sin(i * 0.7f) * (i % 9)});
        auto* s = o->AddComponent<audio::AudioSource>();
        s->set_clip(clip);
        // The tone lasts 2 s, so without looping the sources would fall silent and the rest of the
        // run would mix nothing.
        s->set_loop(true);
        s->set_spatialBlend(i % 2 ? 1.0f : 0.0f);
        s->set_maxDistance(12);
        // Pitches run from 0.8 to 1.42, so no two sources step through the clip at the same rate.
        s->set_pitch(0.8f + 0.02f * i);
        s->Play();
    }
    for (auto _ : state) audio::AudioSystem::Update(1.0f / kFps);
    ShareCounter(state);
    engine::Engine::ResetForTests();
    audio::AudioSystem::Close();
}

// OpenAL Soft alone: the same 32 looping voices on a loopback device, one frame
// of samples rendered per iteration, nothing updated between frames.
void BM_Mix32_OpenALDirect(benchmark::State& state) {
    // A loopback device renders into the caller's buffer on request, so the loop runs as fast as
    // the mixer can go and is not held to real time.
    ALCdevice* dev = alcLoopbackOpenDeviceSOFT(nullptr);
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                            ALC_FREQUENCY, 48000, ALC_HRTF_SOFT, ALC_FALSE, 0};
    ALCcontext* ctx = alcCreateContext(dev, attrs);
    alcMakeContextCurrent(ctx);
    // Turns off OpenAL's attenuation by distance, so the positions affect only the panning.
    alDistanceModel(AL_NONE);
    std::vector<std::int16_t> tone = Tones(2, 1);
    ALuint buf;
    alGenBuffers(1, &buf);
    // The size is in bytes, two for each sample: 88,200 samples make 176,400 bytes.
    alBufferData(buf, AL_FORMAT_MONO16, tone.data(), static_cast<ALsizei>(tone.size() * 2), kRate);
    ALuint src[kSources];
    alGenSources(kSources, src);
    for (int i = 0; i < kSources; ++i) {
        alSourcei(src[i], AL_BUFFER, static_cast<ALint>(buf));
        alSourcei(src[i], AL_LOOPING, AL_TRUE);
        alSourcei(src[i], AL_SOURCE_RELATIVE, AL_TRUE);
        // The same layout as in BM_Mix32_Ours with z negated, since OpenAL's listener faces along
        // negative z by default.
        alSource3f(src[i], AL_POSITION, std::cos(i * 0.7f) * (i % 9), 0, -std::sin(i * 0.7f) * (i % 9));
        alSourcef(src[i], AL_PITCH, 0.8f + 0.02f * i);
        alSourcePlay(src[i]);
    }
    // 800 frames of two floats. The 800 must stay equal to the device rate divided by kFps, or
    // ShareCounter's result is wrong.
    std::vector<float> out(800 * 2);
    for (auto _ : state) {
        alcRenderSamplesSOFT(dev, out.data(), 800);
        benchmark::DoNotOptimize(out.data());
    }
    ShareCounter(state);
    // Sources go first because OpenAL refuses to delete a buffer still attached to one. The
    // context is then released before it is destroyed, and destroyed before its device is closed.
    alDeleteSources(kSources, src);
    alDeleteBuffers(1, &buf);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(ctx);
    alcCloseDevice(dev);
}

BENCHMARK(BM_Mix32_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mix32_OpenALDirect)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
