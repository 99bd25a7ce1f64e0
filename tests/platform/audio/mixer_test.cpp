// Sources mixed by the loopback device, checked on the samples it rendered.
#include "audio_fixture.h"
#include "platform/render/camera.h"

namespace vanta::audio::test {
namespace {

using engine::AudioClipLoadType;

// Steps need not be a whole number of frames. At 1/7 s a step is 6857.14 frames, so it may render
// 6857 or 6858, yet the total may not stray from the exact sum by more than one frame. A step of
// zero length is held to the same bound.
TEST_F(AudioTest, EachFrameRendersThatFramesSamples) {
    struct Case {
        float dt;
        int frames;
    } cases[] = {{1.0f / 60, 60}, {1.0f / 30, 30}, {0.015f, 10}, {1.0f / 7, 7}, {0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        // The total is compared with a sum that starts at 0, so opening the loopback again must
        // also restart the rendered frame count.
        ASSERT_TRUE(AudioSystem::OpenLoopback(kRate));
        double expected = 0;
        for (int i = 0; i < c.frames; ++i) {
            std::uint64_t before = AudioSystem::renderedFrames();
            Frames(1, c.dt);
            std::uint64_t step = AudioSystem::renderedFrames() - before;
            EXPECT_LE(std::abs(double(step) - double(c.dt) * kRate), 1.0);
            expected += double(c.dt) * kRate;
        }
        EXPECT_LE(std::abs(double(AudioSystem::renderedFrames()) - expected), 1.0);
    }
}

TEST_F(AudioTest, TheSameFramesMixTheSameSamples) {
    // Each run builds its scene anew and uses distance, looping, a pitch change, a one-shot
    // started midway and a change of step length, so a leftover from the first run in any of them
    // would show. The lambda returns a copy, which the next run's ClearCaptured cannot touch.
    auto run = [] {
        engine::Engine::ResetForTests();
        EXPECT_TRUE(AudioSystem::OpenLoopback(kRate));
        AudioSystem::ClearCaptured();
        AudioSource* a = Source("a", {2, 0, 1});
        a->set_clip(ToneClip(440, 0.3));
        a->set_spatialBlend(0.7f);
        a->set_maxDistance(6);
        a->set_loop(true);
        a->Play();
        Frames(5);
        a->PlayOneShot(ToneClip(660, 0.1), 0.5f);
        a->set_pitch(1.3f);
        Frames(20, 1.0f / 60);
        return AudioSystem::captured();
    };
    std::vector<std::int16_t> first = run();
    // Two empty captures would compare equal and prove nothing.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(run(), first);
}

TEST_F(AudioTest, PlayStopAndSilenceAround) {
    AudioSource* s = Source();
    s->set_clip(ToneClip(440, 2));
    Frames(3);
    // A source with a clip but no Play must give exact zeros, not just a low level.
    EXPECT_EQ(Rms(0, FrameCount()), 0);
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    Frames(5);
    // A half-scale sine has an rms of about 0.35, so 0.1 tells sound from silence and leaves room
    // for level lost in the mix.
    EXPECT_GT(TailRms(960), 0.1);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    Frames(2);
    // 1920 frames are both steps since Stop, so no tail of the tone is allowed.
    EXPECT_EQ(TailRms(1920), 0);
    // No clip: nothing plays and nothing fails.
    Source("none")->Play();
    EXPECT_TRUE(errors.empty());
}

struct EndCase {
    const char* name;
    AudioClipLoadType type;
    bool loop;
};

// AudioTest already derives from ::testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in Test a second time.
class ClipEnd : public AudioTest, public ::testing::WithParamInterface<EndCase> {};

// The clip lasts 0.5 s, or 25 steps. After 20 steps it still plays in each case; after 30 only the
// looping one does, 0.1 s into its second pass. The last 40 steps reach 1.4 s, so a loop has to
// wrap more than once.
TEST_P(ClipEnd, ANonLoopingClipEndsAtItsLengthALoopingOneGoesOn) {
    AudioSource* s = Source();
    s->set_clip(ToneClip(440, 0.5, GetParam().type));
    s->set_loop(GetParam().loop);
    s->Play();
    Frames(20);  // 0.4 s
    EXPECT_TRUE(s->isPlaying());
    Frames(10);  // 0.6 s
    EXPECT_EQ(s->isPlaying(), GetParam().loop);
    EXPECT_EQ(TailRms(960) > 0.1, GetParam().loop);
    Frames(40);
    EXPECT_EQ(TailRms(960) > 0.1, GetParam().loop);
}

INSTANTIATE_TEST_SUITE_P(Clips, ClipEnd,
                         ::testing::Values(EndCase{"decoded", AudioClipLoadType::DecompressOnLoad, false},
                                           EndCase{"decoded_loop", AudioClipLoadType::DecompressOnLoad, true},
                                           EndCase{"streamed", AudioClipLoadType::Streaming, false},
                                           EndCase{"streamed_loop", AudioClipLoadType::Streaming, true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(AudioTest, AStreamedClipSoundsLikeTheDecodedOneAcrossItsLoopPoint) {
    // Longer than the queued chunks, looped twice over, at a frame length that does not divide the chunks.
    std::vector<std::uint8_t> ogg = Ogg(Sine(330, 1.7, kRate, 0.4));
    auto mix = [&](AudioClipLoadType type) {
        engine::Engine::ResetForTests();
        EXPECT_TRUE(AudioSystem::OpenLoopback(kRate));
        AudioSystem::ClearCaptured();
        AudioSource* s = Source();
        s->set_clip(Clip("music", ogg, type, 1.7));
        s->set_loop(true);
        s->Play();
        // 240 steps of 1/60 s make 4 s, past the second wrap at 3.4 s.
        Frames(240, 1.0f / 60);
        return AudioSystem::captured();
    };
    std::vector<std::int16_t> decoded = mix(AudioClipLoadType::DecompressOnLoad);
    std::vector<std::int16_t> streamed = mix(AudioClipLoadType::Streaming);
    ASSERT_EQ(streamed.size(), decoded.size());
    // Compared inside EXPECT_TRUE so that a failure does not print the long sample vectors.
    EXPECT_TRUE(streamed == decoded);
    // And it really sounded through the loop point (1.7 s and 3.4 s).
    EXPECT_GT(Rms(kRate * 17 / 10 - 480, kRate * 17 / 10 + 480), 0.1);
    // The capture still holds the streamed mix, the last one run. Each window reaches 480 frames
    // (10 ms) to either side of a wrap, so a gap there would pull the level down.
    EXPECT_GT(Rms(kRate * 34 / 10 - 480, kRate * 34 / 10 + 480), 0.1);
}

TEST_F(AudioTest, OneShotsOverlapWhatPlaysAndEachOther) {
    engine::AudioClip* shot = ToneClip(500, 0.2, AudioClipLoadType::DecompressOnLoad, 0.2);
    AudioSource* one = Source("one");
    one->PlayOneShot(shot);
    Frames(5);
    // Copied, because the second half of the test clears the capture.
    std::vector<std::int16_t> single(AudioSystem::captured());
    engine::Engine::ResetForTests();
    ASSERT_TRUE(AudioSystem::OpenLoopback(kRate));
    AudioSystem::ClearCaptured();
    // The engine has been reset since the first shot was made, so the clip is created again
    // instead of reusing the old pointer.
    shot = ToneClip(500, 0.2, AudioClipLoadType::DecompressOnLoad, 0.2);
    AudioSource* two = Source("two");
    two->set_clip(ToneClip(200, 1, AudioClipLoadType::DecompressOnLoad, 0.2));
    two->Play();
    two->PlayOneShot(shot);
    two->PlayOneShot(shot);
    // One main voice and two one-shots. No step runs before Stop, so none of these three reaches
    // the capture and the comparison below sees only the pair started afterwards.
    EXPECT_EQ(two->voiceCount(), 3);
    EXPECT_TRUE(two->isPlaying());
    two->Stop();  // ends the one-shots too
    EXPECT_EQ(two->voiceCount(), 0);
    two->PlayOneShot(shot);
    two->PlayOneShot(shot);
    EXPECT_FALSE(two->isPlaying()) << "one-shots are not the main voice";
    Frames(5);
    const auto& doubled = AudioSystem::captured();
    ASSERT_EQ(doubled.size(), single.size());
    // Two shots at 0.2 of full scale add up to 0.4, well short of clipping. Rounding can put twice
    // a single sample off by 1 and the doubled mix off by another half, which the tolerance of 2
    // covers.
    for (std::size_t i = 0; i < single.size(); ++i) ASSERT_NEAR(doubled[i], 2 * single[i], 2) << i;
    Frames(10);
    // The shots last 0.2 s, or 10 steps, and 15 have run by now.
    EXPECT_EQ(two->voiceCount(), 0) << "finished one-shots are let go";
}

TEST_F(AudioTest, VolumeScaleMuteAndMasterVolume) {
    struct Case {
        const char* name;
        float volume;
        float scale;
        bool mute;
        float master;
        bool oneShot;
        // Expected level as a share of the first row's. For scale_and_volume it is 0.5 * 0.5 =
        // 0.25; a volume of 7 must sound like 1.
        double ratio;
    } cases[] = {
        {"full", 1, 1, false, 1, false, 1},      {"half_volume", 0.5f, 1, false, 1, false, 0.5},
        {"muted", 1, 1, true, 1, false, 0},      {"one_shot_scale", 1, 0.25f, false, 1, true, 0.25},
        {"scale_and_volume", 0.5f, 0.5f, false, 1, true, 0.25}, {"muted_one_shot", 1, 1, true, 1, true, 0},
        {"master_half", 1, 1, false, 0.5f, false, 0.5},         {"clamped_volume", 7, 1, false, 1, false, 1},
    };
    double reference = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine::ResetForTests();
        ASSERT_TRUE(AudioSystem::OpenLoopback(kRate));
        AudioSystem::ClearCaptured();
        AudioListener::set_volume(c.master);
        AudioSource* s = Source();
        engine::AudioClip* clip = ToneClip(440, 1, AudioClipLoadType::DecompressOnLoad, 0.3);
        s->set_volume(c.volume);
        s->set_mute(c.mute);
        if (c.oneShot) {
            s->PlayOneShot(clip, c.scale);
        } else {
            s->set_clip(clip);
            s->Play();
        }
        Frames(5);
        // Half of the 4800 frames rendered, which leaves out the start of the sound.
        double rms = TailRms(2400);
        // The first row sets the reference, so the row at full volume has to stay at the top of
        // the table.
        if (reference == 0) reference = rms;
        EXPECT_NEAR(rms, reference * c.ratio, reference * 0.01);
    }
    // The master volume is static and not part of the scene, so it is put back for the tests that
    // follow.
    AudioListener::set_volume(1);
}

TEST_F(AudioTest, PositionalSoundsFadeWithDistanceFromTheMainCamera) {
    auto* cam = engine::SceneObject::Create("cam");
    // With no AudioListener in the scene the sound is heard from the camera carrying this tag.
    cam->set_tag("MainCamera");
    cam->AddComponent<render::Camera>();
    // The level falls in a straight line between the minimum distance 1 and the maximum 5: at 3 it
    // is (5 - 3) / (5 - 1) = 0.5, at 4.5 it is 0.5 / 4 = 0.125. A ratio of -1 marks the 2D row,
    // which is compared with the flat level instead.
    struct Case {
        const char* name;
        float x;
        float blend;
        double ratio;  // of the level at the minimum distance
    } cases[] = {
        {"inside_min", 0.5f, 1, 1}, {"min", 1, 1, 1},           {"midway", 3, 1, 0.5}, {"near_max", 4.5f, 1, 0.125},
        {"max", 5, 1, 0},           {"beyond", 40, 1, 0},       {"two_d_far", 40, 0, -1},
    };
    auto level = [&](float x, float blend, Vector3 camPos) {
        AudioSystem::ClearCaptured();
        cam->transform()->set_position(camPos);
        // Placed relative to the camera, so the distance is x wherever the camera stands.
        AudioSource* s = Source("s", Vector3(camPos.x + x, camPos.y, camPos.z));
        s->set_clip(ToneClip(440, 1, AudioClipLoadType::DecompressOnLoad, 0.3));
        s->set_spatialBlend(blend);
        s->set_minDistance(1);
        s->set_maxDistance(5);
        s->Play();
        Frames(5);
        double l = TailRms(2400, 0), r = TailRms(2400, 1);
        // Destroyed at once, or this source would still sound in the next measurement.
        engine::Engine::DestroyImmediate(s->sceneObject());
        // The source sits off to the right, so panning splits its level between the channels.
        // Adding their powers leaves the effect of distance alone.
        return std::sqrt(l * l + r * r);
    };
    double reference = level(0.5f, 1, {});
    double flat = level(0.5f, 0, {});
    ASSERT_GT(reference, 0.05);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same distance heard from a camera elsewhere: the listener follows it.
        for (Vector3 camPos : {Vector3(0, 0, 0), Vector3(30, -4, 12)}) {
            double got = level(c.x, c.blend, camPos);
            // The small fixed term gives the rows with ratio 0 some tolerance, as 2 percent of the
            // reference covers only scaling errors in the others.
            if (c.ratio < 0) EXPECT_NEAR(got, flat, flat * 0.01);
            else EXPECT_NEAR(got, reference * c.ratio, reference * 0.02 + 1e-4);
        }
    }
}

TEST_F(AudioTest, DirectionPansAndFollowsTheListenersTurn) {
    auto* cam = engine::SceneObject::Create("cam");
    cam->set_tag("MainCamera");
    cam->AddComponent<render::Camera>();
    AudioSource* s = Source("right", {2, 0, 0});
    s->set_clip(ToneClip(440, 3));
    s->set_spatialBlend(1);
    s->set_maxDistance(10);
    s->Play();
    // Each change of the scene is followed by five steps and only the last 2400 of their 4800
    // frames are measured, so sound from before the change stays out of the check.
    Frames(5);
    EXPECT_GT(TailRms(2400, 1), 2 * TailRms(2400, 0)) << "a source to the right is louder on the right";
    // A half turn about the vertical axis swaps left and right while the source stays at x = 2.
    cam->transform()->set_eulerAngles({0, 180, 0});
    Frames(5);
    EXPECT_GT(TailRms(2400, 0), 2 * TailRms(2400, 1)) << "turned round, it is on the left";
    // An enabled AudioListener hears instead of the camera.
    auto* ear = engine::SceneObject::Create("ear");
    ear->AddComponent<AudioListener>();
    // The camera is still turned round, so hearing through it would also put the source on the
    // left; the listener itself faces forward, with the source two units to its left.
    ear->transform()->set_position({4, 0, 0});
    Frames(5);
    EXPECT_GT(TailRms(2400, 0), 2 * TailRms(2400, 1)) << "the source is left of a listener at x = 4";
    // 2D sound is centred wherever it is.
    s->set_spatialBlend(0);
    Frames(5);
    EXPECT_NEAR(TailRms(2400, 0), TailRms(2400, 1), 1e-3);
}

TEST_F(AudioTest, PitchPlaysFasterAndShorter) {
    AudioSource* s = Source();
    s->set_clip(ToneClip(440, 1));
    s->set_pitch(2);
    s->Play();
    Frames(24);  // 0.48 s
    EXPECT_TRUE(s->isPlaying());
    // time() counts seconds of the clip, not of the game: 24 steps are 0.48 s, and at pitch 2 that
    // is 0.96 s into the tone. Two more steps reach 1.04 s, past its end.
    EXPECT_NEAR(s->time(), 0.96, 0.05);
    Frames(2);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, ACorruptClipFailsToLoadAndTheRestPlaysOn) {
    AudioSource* good = Source("good");
    good->set_clip(ToneClip(440, 2));
    good->Play();
    AudioSource* bad = Source("bad");
    bad->set_clip(Clip("Broken", {'O', 'g', 'g', 'S', 1, 2, 3}, AudioClipLoadType::DecompressOnLoad, 1));
    bad->Play();
    bad->PlayOneShot(Clip("BrokenStream", std::vector<std::uint8_t>(200, 7), AudioClipLoadType::Streaming, 1));
    // No step has run yet, so each load failure must be logged within the Play or PlayOneShot call
    // itself, once per clip and in call order.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("'Broken'"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("'BrokenStream'"), std::string::npos) << errors[1];
    EXPECT_FALSE(bad->isPlaying());
    Frames(3);
    EXPECT_TRUE(good->isPlaying());
    // The source that was already playing must not be disturbed by the two failures.
    EXPECT_GT(TailRms(960), 0.1);
}

TEST_F(AudioTest, ADestroyedClipOrSourceStopsItsVoices) {
    // A streamed clip's voice reads the clip's bytes: it must not outlive them.
    for (AudioClipLoadType type : {AudioClipLoadType::DecompressOnLoad, AudioClipLoadType::Streaming}) {
        SCOPED_TRACE(static_cast<int>(type));
        AudioSource* s = Source();
        engine::AudioClip* clip = ToneClip(440, 2, type);
        s->set_clip(clip);
        s->Play();
        s->PlayOneShot(clip);
        Frames(2);
        // Both the main voice and the one-shot are using the clip at this point, and the source
        // still refers to it.
        engine::Engine::DestroyImmediate(clip);
        // Less than a second has passed when this ends, and the tone lasts two, so silence can
        // only come from the clip's destruction.
        Frames(40);
        EXPECT_FALSE(s->isPlaying());
        EXPECT_EQ(s->voiceCount(), 0);
        EXPECT_EQ(TailRms(960), 0);
        engine::Engine::DestroyImmediate(s->sceneObject());
    }
    AudioSource* t = Source("t");
    t->set_clip(ToneClip(440, 2));
    t->Play();
    Frames(1);
    engine::Engine::DestroyImmediate(t->sceneObject());
    Frames(2);
    // The source went with its object, so t may not be used any more and only the rendered samples
    // are checked.
    EXPECT_EQ(TailRms(960), 0);
}

TEST_F(AudioTest, DisablingStopsAndADisabledSourceDoesNotPlay) {
    AudioSource* s = Source();
    s->set_clip(ToneClip(440, 2));
    s->Play();
    s->set_enabled(false);
    EXPECT_FALSE(s->isPlaying());
    s->Play();
    // The clip is still set on the disabled source, so it is the disabled state that keeps both
    // calls from starting a voice.
    s->PlayOneShot(s->clip());
    EXPECT_EQ(s->voiceCount(), 0);
    // Play on awake starts an authored clip when it is enabled.
    s->set_playOnAwake(true);
    // Play on awake is set before this call, because enabling the source is what acts on it.
    s->set_enabled(true);
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, PauseHoldsEveryVoice) {
    AudioSource* s = Source();
    s->set_clip(ToneClip(440, 0.5));
    s->Play();
    Frames(10);
    float at = s->time();
    AudioListener::set_pause(true);
    // The pause lasts 1 s and only 0.3 s of the clip is left, so a voice that kept running would
    // have ended by now.
    Frames(50);
    // Covers the last 40 of the 50 paused steps. The voice counts as playing throughout and keeps
    // its position.
    EXPECT_EQ(TailRms(960 * 40), 0);
    EXPECT_FLOAT_EQ(s->time(), at);
    EXPECT_TRUE(s->isPlaying());
    AudioListener::set_pause(false);
    Frames(3);
    EXPECT_GT(TailRms(960), 0.1);
}

TEST_F(AudioTest, TheWavOutputHoldsWhatWasMixed) {
    auto path = std::filesystem::temp_directory_path() / ("vanta-mix-" + std::to_string(::getpid()) + ".wav");
    // The writer is handed over to AudioSystem before any step runs, so the file and the capture
    // begin at the same frame and can be compared whole.
    AudioSystem::set_wavOutput(std::make_unique<WavWriter>(path, 2, kRate));
    AudioSource* s = Source();
    s->set_clip(ToneClip(440, 0.2));
    s->Play();
    Frames(15);
    // The file has to be closed before it is read, since the sizes in its header depend on how
    // much was written.
    AudioSystem::CloseWavOutput();
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    WavContents w = ReadWav16(bytes);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.frequency, kRate);
    EXPECT_EQ(w.samples, AudioSystem::captured());
}

TEST_F(AudioTest, WithoutADeviceSourcesRunSilently) {
    // Replaces the loopback opened in SetUp. From here voices have to end by the time the engine
    // steps through, not by samples rendered.
    AudioSystem::Close();
    EXPECT_EQ(AudioSystem::output(), AudioOutput::Silent);
    AudioSource* s = Source();
    s->set_clip(ToneClip(440, 0.5));
    s->Play();
    s->PlayOneShot(ToneClip(600, 0.2));
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->voiceCount(), 2);
    Frames(15);
    EXPECT_TRUE(s->isPlaying());
    // After 0.3 s the 0.2 s one-shot is over and the 0.5 s clip is not; at 0.6 s both are done.
    EXPECT_EQ(s->voiceCount(), 1);
    Frames(15);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(errors.empty());
    // The voices ran their full length without a single frame being mixed.
    EXPECT_EQ(AudioSystem::renderedFrames(), 0u);
}

}  // namespace
}  // namespace vanta::audio::test
