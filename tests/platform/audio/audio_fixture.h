// Clips made in memory (sine tones as WAV or Ogg) and a loopback mixer whose
// output the test reads back.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/wav_writer.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/log.h"

namespace vanta::audio::test {

// Samples are interleaved, with the same value in each channel of a frame, so n counts frames and
// the vector holds n * channels values. Sine(500, 0.01) gives 0.01 * 48000 = 480 values. The peak
// is amp * 32767, so amp must stay within 1 or the cast to 16 bits overflows.
inline std::vector<std::int16_t> Sine(double hz, double seconds, int rate = 48000, double amp = 0.5, int channels = 1) {
    std::size_t n = static_cast<std::size_t>(seconds * rate);
    std::vector<std::int16_t> s(n * channels);
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * channels + c] = static_cast<std::int16_t>(std::lround(amp * 32767 * std::sin(2 * M_PI * hz * i / rate)));
    return s;
}

// EncodeWav takes a count of frames, not values: 200 stereo values go in as 100 frames.
inline std::vector<std::uint8_t> Wav(const std::vector<std::int16_t>& s, int channels = 1, int rate = 48000) {
    return EncodeWav(s.data(), s.size() / channels, channels, rate);
}

// An Ogg Vorbis file of the samples, written by libsndfile.
inline std::vector<std::uint8_t> Ogg(const std::vector<std::int16_t>& s, int channels = 1, int rate = 48000) {
    // The process id keeps test processes running side by side from sharing a file. Calls within
    // one process may reuse a name, since the file is removed before the function returns.
    std::filesystem::path p = std::filesystem::temp_directory_path() /
                              ("vanta-audio-" + std::to_string(::getpid()) + "-" + std::to_string(s.size()) + ".ogg");
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the next line leaves with no bytes.
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
    if (!f) return {};
    sf_writef_short(f, s.data(), static_cast<sf_count_t>(s.size() / channels));
    // Closing writes out what the encoder still holds, so it has to come before the file is read
    // back.
    sf_close(f);
    std::ifstream in(p, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(p);
    return bytes;
}

inline engine::AudioClip* Clip(const std::string& name, std::vector<std::uint8_t> bytes, engine::AudioClipLoadType type,
                               double seconds, int channels = 1, int rate = 48000) {
    // The info comes from the arguments and is not checked against the bytes, which lets a test
    // declare a one second clip over a few bytes of rubbish.
    engine::AudioClipInfo info;
    info.length = static_cast<float>(seconds);
    info.channels = channels;
    info.frequency = rate;
    info.samples = static_cast<int>(seconds * rate);
    info.loadType = type;
    info.format = "ogg";
    return engine::AudioClip::Create(name, info, std::move(bytes));
}

inline engine::AudioClip* ToneClip(double hz, double seconds, engine::AudioClipLoadType type = engine::AudioClipLoadType::DecompressOnLoad,
                                   double amp = 0.5) {
    return Clip("tone" + std::to_string(static_cast<int>(hz)), Wav(Sine(hz, seconds, 48000, amp)), type, seconds);
}

class AudioTest : public ::testing::Test {
protected:
    static constexpr int kRate = 48000;
    static constexpr float kDt = 0.02f;  // 960 frames

    // A failed ASSERT here skips the test body, so no test runs without the loopback. The captured
    // buffer is emptied last, so frame 0 is the first one the test renders.
    void SetUp() override {
        engine::Engine::ResetForTests();
        engine::Log::AddHandler(m_Handler);
        ASSERT_TRUE(AudioSystem::OpenLoopback(kRate));
        AudioSystem::set_capture(true);
        AudioSystem::ClearCaptured();
    }
    // The engine goes first, while the audio system is still up. The handler captures this
    // fixture, so it stays for messages logged during both resets and must be gone before the
    // fixture is destroyed.
    void TearDown() override {
        engine::Engine::ResetForTests();
        AudioSystem::ResetForTests();
        engine::Log::RemoveHandler(m_Handler);
    }

    static void Frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) engine::Engine::Step(dt);
    }
    // Play on awake is turned off so that a clip set later sounds only when the test calls Play.
    static AudioSource* Source(const char* name = "src", Vector3 pos = {}) {
        auto* o = engine::SceneObject::Create(name);
        o->transform()->set_position(pos);
        auto* s = o->AddComponent<AudioSource>();
        s->set_playOnAwake(false);
        return s;
    }
    // Root mean square of one channel (0 left, 1 right) of captured frames [from, to).
    static double Rms(std::size_t from, std::size_t to, int channel = 0) {
        // The capture is interleaved stereo, so frame i has its left value at 2 * i and its right
        // at 2 * i + 1. The end is clamped to what was captured, and an empty range gives 0, the
        // same as silence. A full-scale sine measures about 0.707.
        const auto& c = AudioSystem::captured();
        to = std::min(to, c.size() / 2);
        if (to <= from) return 0;
        double sum = 0;
        for (std::size_t i = from; i < to; ++i) {
            double v = c[2 * i + channel] / 32768.0;
            sum += v * v;
        }
        return std::sqrt(sum / static_cast<double>(to - from));
    }
    static std::size_t FrameCount() { return AudioSystem::captured().size() / 2; }
    // Rms of the last `frames` captured frames.
    static double TailRms(std::size_t frames, int channel = 0) {
        std::size_t n = FrameCount();
        // The sizes are unsigned: asking for 960 frames when 500 were captured must start at 0,
        // not wrap round.
        return Rms(n > frames ? n - frames : 0, n, channel);
    }

    std::vector<std::string> warnings, errors;
    // Whatever is neither a warning nor a plain log counts as an error, so tests can check that
    // errors is empty.
    engine::Log::Handler m_Handler{[this](engine::LogType t, const std::string& m, const std::string&) {
        if (t == engine::LogType::Warning) warnings.push_back(m);
        else if (t != engine::LogType::Log) errors.push_back(m);
    }};
};

}  // namespace vanta::audio::test
