// AudioManager driven by scripts through the real Lua host, on clips packed by
// vanta-pack, checked on the WAV file the loopback mixer wrote.
#include <cmath>

#include "pack.h"
#include "platform/audio/audio_fixture.h"
#include "platform/lua/lua_stack.h"
#include "platform/render/camera.h"
#include "support/host_world.h"
#include "vanta/media/audio_manager.h"

namespace vanta::test {
namespace {

namespace fs = std::filesystem;
using audio::AudioSource;
using audio::AudioSystem;
using game::AudioManager;

constexpr int kRate = 48000;
// 48000 / 64 = 750, and 1/64 is exact in binary floating point, so frame steps add up without
// rounding and frame numbers map straight to sample positions.
constexpr float kDt = 1.0f / 64;  // exactly 750 sample frames
constexpr int kPerFrame = 750;
// 256 / 64 = 4 cycles in a frame and 128 in the 0.5 s clip, so the loop point causes no phase
// jump. The other tones fit whole cycles into a frame too (512 Hz has 8, 1024 Hz has 16), which
// keeps one tone from leaking into the measurement of another.
constexpr double kMusicHz = 256;  // whole cycles in a frame and in the clip
constexpr double kSoundHz = 1024;

// Packs generated tones, runs Lua against them and measures the mix afterwards. Tests note frame()
// around their script calls while the mixer writes to a file, then pass those frame numbers to
// Tone to ask how loud a pitch was in a stretch of the run.
class AudioManagerHost : public HostWorld {
protected:
    void SetUp() override {
        HostWorld::SetUp();
        Package();
        // The loopback is opened at the same rate that the clips and the WAV writer use, so a
        // sample index in the file corresponds directly to a time in the run.
        ASSERT_TRUE(AudioSystem::OpenLoopback(kRate));
        AudioSystem::set_wavOutput(std::make_unique<audio::WavWriter>(m_Dir / "mix.wav", 2, kRate));
        // The camera stays at its default position, which is the point the positional test
        // measures its distances from.
        auto* cam = engine::SceneObject::Create("Camera");
        cam->set_tag("MainCamera");
        cam->AddComponent<render::Camera>();
        game::VantaLua::set_rootPath(root().string());
    }

    // Builds the asset package from scratch: encodes the tones, describes them in a manifest and
    // packs both bundles into StaticAssets. The lengths in the manifest repeat the durations given
    // to Sine, so the two have to be changed together.
    void Package() {
        fs::path src = m_Dir / "src";
        auto put = [&](const std::string& rel, const std::vector<std::uint8_t>& b) {
            fs::create_directories((src / rel).parent_path());
            std::ofstream(src / rel, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
        };
        put("VantaAssets/Audio/Music/theme.ogg", audio::test::Ogg(audio::test::Sine(kMusicHz, 0.5, kRate, 0.3)));
        put("VantaAssets/Audio/Music/calm.ogg", audio::test::Ogg(audio::test::Sine(kMusicHz * 2, 2, kRate, 0.3)));
        put("VantaAssets/Audio/Sound/hit.ogg", audio::test::Ogg(audio::test::Sine(kSoundHz, 0.3, kRate, 0.2)));
        // The music entries are marked streaming and the sound is not; the script test at the end
        // expects DecompressOnLoad for hit.ogg.
        WriteFile(m_Dir / "manifest.json", R"({"roots": ["VantaAssets/"], "bundles": [
            {"name": "music.awb", "files": [
                {"path": "VantaAssets/Audio/Music/theme.ogg", "length": 0.5, "channels": 1, "frequency": 48000, "streaming": true},
                {"path": "VantaAssets/Audio/Music/calm.ogg", "length": 2, "channels": 1, "frequency": 48000, "streaming": true}]},
            {"name": "sound.awb", "files": [
                {"path": "VantaAssets/Audio/Sound/hit.ogg", "length": 0.3, "channels": 1, "frequency": 48000}]}]})");
        pack::Options o;
        o.source = src.string();
        o.manifest = (m_Dir / "manifest.json").string();
        o.out = (m_Dir / "package" / "StaticAssets").string();
        pack::Pack(o);
    }

    // Runs `lua` as the boot script (the asset loader initialised first).
    void Boot(const std::string& lua) {
        // The initialisation line is put in front of the script, so the script can load assets
        // from its first statement on.
        WriteFile(root() / "Boot.lua", "Vanta.Assets.Initialize(Vanta.Assets.ResourceLocation.Local)\n" + lua);
        game::VantaLua::Run("Boot", nullptr, nullptr, nullptr, nullptr);
        Frames(1, kDt);
        // The text after << is evaluated just when the assertion fails, so front() is not called
        // on an empty list.
        ASSERT_TRUE(Failures().empty()) << Failures().front();
    }
    // Runs the chunk at once without stepping a frame, so calls in one chunk happen between two
    // rendered frames. A script error reaches the caller as a C++ exception.
    void Lua(const std::string& code) {
        game::VantaLua::G()->DoString(code, "test");
    }
    // The manager as a scene carries it; its channels exist after its Start.
    AudioManager* StartManager() {
        auto* m = engine::SceneObject::Create("AudioManager")->AddComponent<AudioManager>();
        Frames(1, kDt);
        return m;
    }
    // The number of whole frames rendered so far, which is also the index of the next frame to be
    // mixed.
    int frame() const { return static_cast<int>(AudioSystem::renderedFrames() / kPerFrame); }

    // The mix as written to the file.
    std::vector<std::int16_t> Mixed() {
        // Closing the output finishes the file before it is read, so tests call this after their
        // last step.
        AudioSystem::CloseWavOutput();
        std::ifstream in(m_Dir / "mix.wav", std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        audio::WavContents w = audio::ReadWav16(bytes);
        EXPECT_EQ(w.channels, 2);
        EXPECT_EQ(w.frequency, kRate);
        return w.samples;
    }
    // Amplitude of the tone at `hz` in frames [from, to) of the left channel.
    static double Tone(const std::vector<std::int16_t>& mix, int fromFrame, int toFrame, double hz) {
        // Samples are interleaved stereo, so mix.size() / 2 is the number of sample frames. The
        // end is clamped to what was written.
        std::size_t a = std::size_t(fromFrame) * kPerFrame, b = std::min(std::size_t(toFrame) * kPerFrame, mix.size() / 2);
        // An empty stretch counts as silence, and this also avoids dividing by zero below.
        if (b <= a) return 0;
        double re = 0, im = 0;
        // Correlates the left channel with a cosine and a sine at hz, so the result doesn't depend
        // on the tone's phase. Over whole cycles a tone of amplitude A sums to A * n / 2: with A =
        // 0.3 and n = 7500 that is 1125, and 2 * 1125 / 7500 gives 0.3 back.
        for (std::size_t i = a; i < b; ++i) {
            double w = 2 * M_PI * hz * double(i) / kRate;
            re += mix[2 * i] / 32768.0 * std::cos(w);
            im += mix[2 * i] / 32768.0 * std::sin(w);
        }
        return 2 * std::sqrt(re * re + im * im) / double(b - a);
    }
    std::vector<std::string> Warnings() const {
        std::vector<std::string> out;
        for (const LoggedEntry& e : logged)
            if (e.type == engine::LogType::Warning) out.push_back(e.message);
        return out;
    }
};

TEST_F(AudioManagerHost, MusicLoopsAndTheSameMusicDoesNotRestart) {
    Boot("");
    StartManager();
    int start = frame();
    Lua("AudioManager.PlayMusic('theme', 0.8)");
    Frames(80, kDt);  // 1.25 s of a 0.5 s clip
    AudioSource* music = AudioManager::musicSource();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isPlaying());
    float before = music->time();
    int again = frame();
    Lua("AudioManager.PlayMusic('theme', 0.2)");  // the same clip: nothing changes
    EXPECT_FLOAT_EQ(music->volume(), 0.8f);
    Frames(5, kDt);
    // Five frames are about 0.078 s. If before was 0.25, the clip should now be at about 0.33,
    // while a restart would put it near 0.08; fmod covers a wrap at the clip's end.
    EXPECT_NEAR(music->time(), std::fmod(before + 5 * kDt, 0.5f), 0.01) << "it went on, not from the start";
    int missing = frame();
    Lua("AudioManager.PlayMusic('nothing_here')");
    Frames(10, kDt);
    EXPECT_TRUE(music->isPlaying()) << "a missing clip stops nothing";
    int other = frame();
    Lua("AudioManager.PlayMusic('calm', 7)");
    EXPECT_FLOAT_EQ(music->volume(), 1.0f) << "clamped to 0..1";
    Frames(10, kDt);
    int stop = frame();
    Lua("AudioManager.StopMusic()");
    // Stopping also releases the clip from the source.
    EXPECT_EQ(music->clip(), nullptr);
    Frames(5, kDt);
    int end = frame();

    std::vector<std::int16_t> mix = Mixed();
    EXPECT_LT(Tone(mix, 0, start, kMusicHz), 1e-3);
    // Measuring starts one frame after the call, leaving out the frame in which the music begins.
    double level = Tone(mix, start + 1, start + 20, kMusicHz);
    EXPECT_GT(level, 0.1);
    // Every stretch of the loop sounds the same, across the loop points at 0.5 s and 1 s.
    for (int f = start + 1; f + 10 <= again; f += 10) EXPECT_NEAR(Tone(mix, f, f + 10, kMusicHz), level, level * 0.05) << f;
    EXPECT_NEAR(Tone(mix, again, missing, kMusicHz), level, level * 0.05) << "same volume after the same-clip call";
    EXPECT_NEAR(Tone(mix, missing, other, kMusicHz), level, level * 0.05);
    EXPECT_LT(Tone(mix, other + 1, stop, kMusicHz), 1e-2 * level);
    // Both music clips are generated with the same level, but this one plays at volume 1.0 and the
    // theme at 0.8, so it has to measure louder.
    EXPECT_GT(Tone(mix, other + 1, stop, kMusicHz * 2), level);
    EXPECT_LT(Tone(mix, stop + 1, end, kMusicHz * 2), 1e-3);
    std::vector<std::string> w = Warnings();
    // The unknown name is the one call that warns; repeating the current clip and passing a volume
    // out of range do not.
    ASSERT_EQ(w.size(), 1u);
    EXPECT_NE(w[0].find("Audio/Music/nothing_here.ogg"), std::string::npos) << w[0];
}

TEST_F(AudioManagerHost, SoundsOverlapEachOtherAndTheMusic) {
    Boot("");
    StartManager();
    Lua("AudioManager.PlayMusic('theme')");
    Frames(5, kDt);
    // A hit lasts 0.3 s, or 19.2 frames. The first runs from one to about one + 19, the second
    // from one + 10 to about one + 29, and 40 frames pass before two, so the channel is quiet
    // again by then.
    int one = frame();
    Lua("AudioManager.PlaySound('hit')");
    Frames(10, kDt);
    int overlap = frame();
    Lua("AudioManager.PlaySound('hit')");  // while the first still sounds
    Frames(30, kDt);
    int two = frame();
    // Both start in the same chunk and so in the same phase, which makes their amplitudes add up
    // exactly instead of partly cancelling.
    Lua("AudioManager.PlaySound('hit') AudioManager.PlaySound('hit')");
    Frames(10, kDt);
    int stop = frame();
    // The pair started at two is only 10 frames in and still sounding, so StopSound has to silence
    // those hits as well as the one just requested.
    Lua("AudioManager.PlaySound('hit') AudioManager.StopSound()");
    Frames(5, kDt);
    int end = frame();
    std::vector<std::int16_t> mix = Mixed();
    double single = Tone(mix, one, one + 10, kSoundHz);
    EXPECT_GT(single, 0.05);
    EXPECT_NEAR(Tone(mix, two, two + 10, kSoundHz), 2 * single, 0.05 * single) << "two at once are twice as loud";
    // The second started 10 frames into the first: their sum depends on the phase, never just one.
    EXPECT_GT(std::abs(Tone(mix, overlap, overlap + 9, kSoundHz) - single), 0.1 * single);
    // From overlap + 10 the first hit is over, and overlap + 19 is still just inside the second.
    EXPECT_NEAR(Tone(mix, overlap + 10, overlap + 19, kSoundHz), single, 0.05 * single) << "the second alone";
    double music = Tone(mix, one - 5, one, kMusicHz);
    EXPECT_NEAR(Tone(mix, two, two + 10, kMusicHz), music, music * 0.05) << "the music goes on under them";
    EXPECT_LT(Tone(mix, stop, end, kSoundHz), 1e-3);
    EXPECT_NEAR(Tone(mix, stop, end, kMusicHz), music, music * 0.05) << "StopSound leaves the music";
}

TEST_F(AudioManagerHost, MuteSwitchesStoredEarlyAppliedLateAndCopiedAtPlayTime) {
    // No manager exists yet, so the switches are only stored; its Start then copies them to the
    // two channels, as checked below.
    Boot("AudioManager.SetMute(true, false)");  // before the manager started
    EXPECT_TRUE(AudioManager::musicMuted());
    StartManager();
    EXPECT_TRUE(AudioManager::musicSource()->mute());
    EXPECT_FALSE(AudioManager::soundSource()->mute());
    auto* target = engine::SceneObject::Create("Target");
    game::VantaLua::G()->SetGlobal("TARGET", target);
    // Each phase lasts 25 frames, about 0.39 s, so a 0.3 s hit ends within the phase that started
    // it and cannot disturb the next.
    int a = frame();
    Lua("AudioManager.PlayMusic('calm') AudioManager.PlaySound('hit')");
    Frames(25, kDt);
    int b = frame();
    Lua("AudioManager.SetMute(false, true) AudioManager.PlaySound('hit')");
    Frames(25, kDt);
    int c = frame();
    // No frame is rendered between these calls. The target's source takes the mute state when
    // PlaySound runs, so muting right afterwards reaches the channel but not the target.
    Lua("AudioManager.SetMute(false, false) AudioManager.PlaySound('hit', TARGET) AudioManager.SetMute(false, true)");
    Frames(25, kDt);
    int d = frame();
    std::vector<std::int16_t> mix = Mixed();
    EXPECT_LT(Tone(mix, a, b, kMusicHz * 2), 1e-3) << "music muted";
    double hit = Tone(mix, a, a + 19, kSoundHz);
    EXPECT_GT(hit, 0.05);
    EXPECT_GT(Tone(mix, b, c, kMusicHz * 2), 0.05) << "music unmuted";
    EXPECT_LT(Tone(mix, b, c, kSoundHz), 1e-3) << "sound muted: the channel's hits are silent";
    // The target is at the camera's position, so distance takes nothing off and the level equals
    // the plain hit's.
    EXPECT_NEAR(Tone(mix, c, c + 19, kSoundHz), hit, hit * 0.05) << "the target's source kept the mute of its play";
    EXPECT_LT(Tone(mix, c + 20, d, kSoundHz), 1e-3) << "and it played once";
    AudioSource* src = target->GetComponent<AudioSource>();
    ASSERT_NE(src, nullptr);
    EXPECT_FALSE(src->mute());
    EXPECT_FLOAT_EQ(src->spatialBlend(), 1);
    EXPECT_FLOAT_EQ(src->maxDistance(), 5);
}

TEST_F(AudioManagerHost, PositionalSoundsFadeWithTheTargetsDistance) {
    Boot("");
    StartManager();
    struct Case {
        // The expected ratio falls in a straight line from 1 at distance 1 to 0 at distance 5: (5
        // - 2.5) / 4 = 0.625 and (5 - 4) / 4 = 0.25. Nearer than 1 it stays 1, and beyond 5 it
        // stays 0.
        float distance;
        double ratio;
    } cases[] = {{0, 1}, {1, 1}, {2.5f, 0.625}, {4, 0.25}, {5, 0}, {9, 0}};
    int ref = frame();
    Lua("AudioManager.PlaySound('hit')");
    Frames(25, kDt);  // past the 0.3 s of the sound
    std::vector<int> starts;
    for (const Case& c : cases) {
        auto* t = engine::SceneObject::Create("T");
        t->transform()->set_position({0, 0, c.distance});  // in front of the camera
        game::VantaLua::G()->SetGlobal("TARGET", t);
        starts.push_back(frame());
        Lua("AudioManager.PlaySound('hit', TARGET)");
        Frames(25, kDt);
        // The object is removed once its sound has ended, so the next case starts with a new
        // target and a new source.
        engine::Engine::DestroyImmediate(t);
        Frames(1, kDt);
    }
    std::vector<std::int16_t> mix = Mixed();
    double full = Tone(mix, ref, ref + 10, kSoundHz);
    ASSERT_GT(full, 0.05);
    // The tolerance is taken from the full level, not from the expected one, so the cases with
    // ratio 0 get a usable margin too.
    for (std::size_t i = 0; i < starts.size(); ++i)
        EXPECT_NEAR(Tone(mix, starts[i], starts[i] + 10, kSoundHz), full * cases[i].ratio, full * 0.03 + 1e-4)
            << "distance " << cases[i].distance;
}

TEST_F(AudioManagerHost, MissingSoundsAndNoManagerFailNothing) {
    Boot(R"(
        AudioManager.PlaySound('hit')      -- no manager yet: nothing
        AudioManager.PlayMusic('theme')
        AudioManager.StopSound()
        AudioManager.StopMusic()
    )");
    EXPECT_EQ(AudioManager::soundSource(), nullptr);
    StartManager();
    auto* target = engine::SceneObject::Create("Target");
    game::VantaLua::G()->SetGlobal("TARGET", target);
    // OK is assigned last, so it becomes true only if both calls return without a script error.
    Lua("AudioManager.PlaySound('ui_button') AudioManager.PlaySound('ui_button', TARGET) OK = true");
    EXPECT_TRUE(game::VantaLua::G()->GetGlobal("OK").As<bool>());
    EXPECT_EQ(target->GetComponent<AudioSource>(), nullptr) << "no clip, no source added";
    EXPECT_EQ(AudioManager::soundSource()->voiceCount(), 0);
    EXPECT_TRUE(Failures().empty()) << Failures().front();
    std::vector<std::string> w = Warnings();
    // One warning for each of the two plays after the manager started; the calls made in the boot
    // script add none.
    ASSERT_EQ(w.size(), 2u);
    EXPECT_NE(w[0].find("Audio/Sound/ui_button.ogg"), std::string::npos) << w[0];
}

}  // namespace
}  // namespace vanta::test

namespace vanta::test {
namespace {

TEST_F(AudioManagerHost, ScriptsDriveSourcesClipsAndTheListener) {
    // The script leaves its findings in globals, which the C++ side reads afterwards. Get gives
    // nil until Add has created the source, and from then on returns that same source.
    Boot(R"(
        local go = SceneObject("Speaker")
        SRC_BEFORE = AudioSource.Get(go)
        SRC = AudioSource.Add(go)
        SAME = AudioSource.Get(go) == SRC
        CLIP = Vanta.Assets.LoadAsset("Audio/Sound/hit.ogg", AudioClip)
        INFO = string.format("%s %.1f %d %d %s", CLIP.name, CLIP.length, CLIP.channels, CLIP.frequency, CLIP.loadType)
        SRC.playOnAwake = false
        SRC.clip = CLIP
        SRC.volume = 0.5
        SRC.pitch = 9          -- clamped
        SRC.spatialBlend = 1
        SRC.maxDistance = 7
        SRC.loop = true
        SRC:Play()
        SRC:PlayOneShot(CLIP)
        SRC:PlayOneShot(CLIP, 0.25)
        PLAYING = SRC.isPlaying
        AudioListener.volume = 0.75
    )");
    lua::LuaState& G = *game::VantaLua::G();
    EXPECT_TRUE(G.GetGlobal("SRC_BEFORE").isNil());
    EXPECT_TRUE(G.GetGlobal("SAME").As<bool>());
    EXPECT_EQ(G.GetGlobal("INFO").As<std::string>(), "hit 0.3 1 48000 DecompressOnLoad");
    EXPECT_TRUE(G.GetGlobal("PLAYING").As<bool>());
    auto* src = G.GetGlobal("SRC").As<AudioSource*>();
    ASSERT_NE(src, nullptr);
    EXPECT_FLOAT_EQ(src->volume(), 0.5f);
    // The requested pitch of 9 is limited to 3.
    EXPECT_FLOAT_EQ(src->pitch(), 3);
    EXPECT_FLOAT_EQ(src->maxDistance(), 7);
    EXPECT_TRUE(src->loop());
    // Play and the two PlayOneShot calls each hold a voice of their own; a one-shot doesn't
    // replace the clip that is playing.
    EXPECT_EQ(src->voiceCount(), 3);
    EXPECT_FLOAT_EQ(audio::AudioListener::volume(), 0.75f);
    Lua("SRC:Stop() STOPPED = not SRC.isPlaying");
    EXPECT_TRUE(G.GetGlobal("STOPPED").As<bool>());
    // Stop ends the one-shots along with the looping clip.
    EXPECT_EQ(src->voiceCount(), 0);
    // A wrong argument is a script error, not a crash.
    EXPECT_THROW(Lua("AudioSource.Add(nil)"), std::exception);
    EXPECT_THROW(Lua("SRC:PlayOneShot('not a clip')"), std::exception);
}

}  // namespace
}  // namespace vanta::test
