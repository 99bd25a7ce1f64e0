// The game's sound effects and music from the asset store, with a mute switch for
// each, and full-screen movies. The state is static: one music channel and one
// sound channel for the process, made when an AudioManager component starts.
//
// A sound named N is the clip "Audio/Sound/N.ogg", music named N is
// "Audio/Music/N.ogg". Names without a clip are skipped with a warning: nothing
// stops and nothing throws (buttons play "ui_button" whether the game ships it or not).
#pragma once

#include <string>
#include <string_view>

#include "platform/core/delegate.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"

namespace vanta::audio {
class AudioSource;
}

namespace vanta::engine {
class AudioClip;
class SceneObject;
}  // namespace vanta::engine

namespace vanta::game {

class AudioManager : public engine::Behaviour {
public:
    static constexpr std::string_view kButtonSound = "ui_button";

    // Stores each switch that changed and applies it to its channel when there is one.
    static void SetMute(bool musicMuted, bool soundMuted);
    // Once on the sound channel at full volume scale, over what already plays.
    static void PlaySound(std::string_view name);
    // On the target's own audio source (added when it has none), fully positional
    // with a maximum distance of 5, muted when sound is muted now.
    static void PlaySound(std::string_view name, engine::SceneObject* target);
    // Loops the music. The music already playing from the same clip goes on
    // untouched (the volume too); a name without a clip leaves the current music.
    static void PlayMusic(std::string_view name, float volume = 1);
    static void StopSound();
    static void StopMusic();
    // Full screen over black, filling the screen with its aspect kept (cropped);
    // with canSkip a touch ends it. onComplete runs one frame after it ended. Runs
    // on the framework's routine host; without one nothing happens.
    static void PlayMovie(std::string path, bool canSkip, vanta::Action onComplete = {});

    static bool musicMuted() noexcept;
    static bool soundMuted() noexcept;
    static audio::AudioSource* musicSource();
    static audio::AudioSource* soundSource();

    // "Audio/Sound/N.ogg" and "Audio/Music/N.ogg".
    static std::string SoundPath(std::string_view name);
    static std::string MusicPath(std::string_view name);

    static void ResetForTests();
    static void BindType(engine::ComponentTypeBuilder<AudioManager>& b);

protected:
    void Start() override;

private:
    static engine::AudioClip* Load(const std::string& path, const char* what);
};

}  // namespace vanta::game
