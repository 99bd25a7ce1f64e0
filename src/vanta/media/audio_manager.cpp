/*
 * Plays sounds and music through two shared audio sources, and movies through a routine. Start
 * adds both sources to the component's object and puts them in the static state that the static
 * methods read through S(). A name is turned into an asset path, and Load turns the path into a
 * clip or logs a warning. Until Start has run, calls on the two channels do nothing, but the mute
 * switches are kept for Start to apply.
 */
#include "vanta/media/audio_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/core/test_resets.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/objects/routine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/log.h"
#include "platform/media/movie_player.h"
#include "vanta/app/vanta_helper.h"
#include "vanta/assets/assets.h"

namespace vanta::game {

using audio::AudioSource;
using engine::AudioClip;
using engine::Log;
using engine::ObjRef;

namespace {

// The switches sit beside the sources, so a choice made before the sources exist is not lost.
struct State {
    ObjRef<AudioSource> music;
    ObjRef<AudioSource> sound;
    bool musicMuted = false;
    bool soundMuted = false;
};

// Built on first use, so callers do not depend on the order in which static objects of different
// source files are initialised.
State& S() {
    static State s;
    return s;
}


}  // namespace

std::string AudioManager::SoundPath(std::string_view name) { return "Audio/Sound/" + std::string(name) + ".ogg"; }
std::string AudioManager::MusicPath(std::string_view name) { return "Audio/Music/" + std::string(name) + ".ogg"; }

bool AudioManager::musicMuted() noexcept { return S().musicMuted; }
bool AudioManager::soundMuted() noexcept { return S().soundMuted; }
AudioSource* AudioManager::musicSource() { return S().music.get(); }
AudioSource* AudioManager::soundSource() { return S().sound.get(); }

void AudioManager::Start() {
    State& s = S();
    auto add = [this] {
        auto* src = sceneObject()->AddComponent<AudioSource>();
        src->set_playOnAwake(false);
        return src;
    };
    // These replace the sources stored before, so the component that started last provides the
    // channels.
    s.music = add();
    s.sound = add();
    s.music->set_mute(s.musicMuted);
    s.sound->set_mute(s.soundMuted);
}

void AudioManager::SetMute(bool musicMuted, bool soundMuted) {
    State& s = S();
    if (musicMuted != s.musicMuted) {
        s.musicMuted = musicMuted;
        if (s.music) s.music->set_mute(musicMuted);
    }
    if (soundMuted != s.soundMuted) {
        s.soundMuted = soundMuted;
        if (s.sound) s.sound->set_mute(soundMuted);
    }
}

// A load that throws and a load that finds nothing both end as a warning and null, so callers need
// one check. The text in what names the calling method in the log, as in "AudioManager.PlaySound:
// no clip at ...".
AudioClip* AudioManager::Load(const std::string& path, const char* what) {
    AudioClip* clip = nullptr;
    try {
        clip = Assets::LoadAsset<AudioClip>(path);
    } catch (const std::exception& e) {
        Log::Warning(std::string("AudioManager.") + what + ": " + e.what());
        return nullptr;
    }
    if (!clip) Log::Warning(std::string("AudioManager.") + what + ": no clip at " + path);
    return clip;
}

void AudioManager::PlaySound(std::string_view name) {
    AudioSource* channel = S().sound.get();
    if (!channel) return;
    if (AudioClip* clip = Load(SoundPath(name), "PlaySound")) channel->PlayOneShot(clip, 1);
}

void AudioManager::PlaySound(std::string_view name, engine::SceneObject* target) {
    // Loaded before the target is checked, so a missing clip is logged even when the target is
    // null.
    AudioClip* clip = Load(SoundPath(name), "PlaySound");
    if (!clip || !target) return;
    AudioSource* src = target->GetComponent<AudioSource>();
    if (!src) {
        src = target->AddComponent<AudioSource>();
        src->set_playOnAwake(false);
    }
    src->set_clip(clip);
    // Set on each call, so a source the target already had loses its own distance, blend and mute
    // values.
    src->set_maxDistance(5);
    src->set_spatialBlend(1);
    src->set_mute(S().soundMuted);
    src->Play();
}

void AudioManager::PlayMusic(std::string_view name, float volume) {
    AudioSource* channel = S().music.get();
    if (!channel) return;
    AudioClip* clip = Load(MusicPath(name), "PlayMusic");
    if (!clip) return;  // the music that plays goes on
    // Clips are compared by name, not by address. A channel that is not playing goes past this
    // test, so the same music can be started again after it stopped.
    if (channel->isPlaying() && channel->clip() && channel->clip()->name() == clip->name()) return;
    channel->Stop();
    // NaN needs its own test because clamp's comparisons with it are false and would let it
    // through. A volume of 1.5 becomes 1 and -0.2 becomes 0.
    channel->set_volume(std::isnan(volume) ? 0 : std::clamp(volume, 0.0f, 1.0f));
    channel->set_loop(true);
    channel->set_clip(clip);
    channel->Play();
}

void AudioManager::StopSound() {
    if (AudioSource* c = S().sound.get()) {
        c->Stop();
        c->set_clip(nullptr);
    }
}

void AudioManager::StopMusic() {
    if (AudioSource* c = S().music.get()) {
        c->Stop();
        c->set_clip(nullptr);
    }
}

namespace {

// The parameters are taken by value because a coroutine keeps them in its frame; a reference could
// outlive its object while the movie runs.
engine::Routine MovieRoutine(std::string path, bool canSkip, vanta::Action onComplete) {
    std::shared_ptr<media::MoviePlayback> playback = media::MoviePlayer::PlayFullScreen(std::move(path), canSkip);
    // A loop rather than WaitUntil: g++ 12 destroys a lambda temporary of a co_await twice.
    while (!playback->isDone()) co_await engine::NextFrame{};
    co_await engine::NextFrame{};
    if (onComplete) onComplete();
}

}  // namespace

void AudioManager::PlayMovie(std::string path, bool canSkip, vanta::Action onComplete) {
    VantaHelper::StartRoutine(MovieRoutine(std::move(path), canSkip, std::move(onComplete)));
}

// Forgets the sources and clears both switches; the sources themselves are neither stopped nor
// removed here.
void AudioManager::ResetForTests() { S() = State{}; }

void AudioManager::BindType(engine::ComponentTypeBuilder<AudioManager>& b) {
    b.Name("AudioManager").Base<engine::Behaviour>();
}

[[maybe_unused]] const bool kTestReset = TestResets::Add("AudioManager", 450, &AudioManager::ResetForTests);

}  // namespace vanta::game
