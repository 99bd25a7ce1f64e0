/*
 * Exposes audio clips, sources, the listener and the game's audio manager to Lua. Most members
 * bind straight to C++ accessors; lambdas step in where an argument may be omitted, a null needs
 * handling or an overload must be picked. A property given only a getter is read-only for scripts.
 * The four binders share no state, but three of the classes name engine::Behaviour as their base
 * and the clip names engine::Object.
 */
#include "vanta/script/audio_bind.h"

#include <optional>
#include <string>

#include "platform/audio/audio_source.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/lua/lua_binding.h"
#include "vanta/media/audio_manager.h"

namespace vanta::script {

using audio::AudioListener;
using audio::AudioSource;
using engine::AudioClip;
using engine::SceneObject;

namespace {
// The default branch answers for every other value, so a newly added load type would be reported
// as "DecompressOnLoad" until it gets its own case.
const char* LoadTypeName(engine::AudioClipLoadType t) {
    switch (t) {
        case engine::AudioClipLoadType::CompressedInMemory: return "CompressedInMemory";
        case engine::AudioClipLoadType::Streaming: return "Streaming";
        default: return "DecompressOnLoad";
    }
}
}  // namespace

void BindAudioClip(lua::LuaState& s) {
    // The load type reaches scripts as text, so they compare it with strings such as "Streaming";
    // renaming one of those strings would change the script interface.
    lua::Class<AudioClip>(s, "AudioClip")
        .Base<engine::Object>()
        .Property("length", &AudioClip::length)
        .Property("channels", &AudioClip::channels)
        .Property("frequency", &AudioClip::frequency)
        .Property("samples", &AudioClip::samples)
        .Property("loadType", [](const AudioClip& c) { return std::string(LoadTypeName(c.loadType())); });
}

void BindAudioSource(lua::LuaState& s) {
    // Get accepts a null scene object and answers with a null source, so a script can probe for
    // one. Add throws on null, because there is nothing to attach the component to.
    lua::Class<AudioSource>(s, "AudioSource")
        .Base<engine::Behaviour>()
        // Scripts have no AddComponent of their own yet: these two give them a source.
        .StaticMethod("Get", [](SceneObject* o) -> AudioSource* { return o ? o->GetComponent<AudioSource>() : nullptr; })
        .Args("sceneObject")
        .StaticMethod("Add", [](SceneObject* o) -> AudioSource* {
            if (!o) throw ArgumentNullException("sceneObject", "Value cannot be null.");
            return o->AddComponent<AudioSource>();
        }).Args("sceneObject")
        .Property("clip", &AudioSource::clip, [](AudioSource& a, AudioClip* c) { a.set_clip(c); })
        .Property("volume", &AudioSource::volume, &AudioSource::set_volume)
        .Property("pitch", &AudioSource::pitch, &AudioSource::set_pitch)
        .Property("loop", &AudioSource::loop, &AudioSource::set_loop)
        .Property("mute", &AudioSource::mute, &AudioSource::set_mute)
        .Property("playOnAwake", &AudioSource::playOnAwake, &AudioSource::set_playOnAwake)
        .Property("spatialBlend", &AudioSource::spatialBlend, &AudioSource::set_spatialBlend)
        .Property("minDistance", &AudioSource::minDistance, &AudioSource::set_minDistance)
        .Property("maxDistance", &AudioSource::maxDistance, &AudioSource::set_maxDistance)
        .Property("isPlaying", &AudioSource::isPlaying)
        .Property("time", &AudioSource::time)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop)
        .Method("PlayOneShot", [](AudioSource& a, AudioClip* c, std::optional<float> scale) {
            // An omitted scale plays at 1, so PlayOneShot(clip) and PlayOneShot(clip, 1) are the
            // same call.
            a.PlayOneShot(c, scale.value_or(1.0f));
        }).Args("clip", "volumeScale");
}

void BindAudioListener(lua::LuaState& s) {
    // Volume and pause are static properties, read and set on the AudioListener table itself
    // without a listener instance.
    lua::Class<AudioListener>(s, "AudioListener")
        .Base<engine::Behaviour>()
        .StaticProperty("volume", &AudioListener::volume, &AudioListener::set_volume)
        .StaticProperty("pause", &AudioListener::pause, &AudioListener::set_pause);
}

void BindAudioManager(lua::LuaState& s) {
    using game::AudioManager;
    // PlaySound has two registered forms, and the one without a target leaves that choice to the
    // C++ overload. PlayMusic instead has one form whose missing volume becomes 1.
    lua::Class<AudioManager>(s, "AudioManager")
        .Base<engine::Behaviour>()
        .StaticMethod("SetMute", &AudioManager::SetMute).Args("musicMuted", "soundMuted")
        .StaticMethod("PlaySound", [](std::string_view name) { AudioManager::PlaySound(name); },
                      [](std::string_view name, SceneObject* target) { AudioManager::PlaySound(name, target); })
        .Args("name", "target")
        .StaticMethod("PlayMusic", [](std::string_view name, std::optional<float> volume) {
            AudioManager::PlayMusic(name, volume.value_or(1.0f));
        }).Args("name", "volume")
        .StaticMethod("StopSound", &AudioManager::StopSound)
        .StaticMethod("StopMusic", &AudioManager::StopMusic)
        .StaticMethod("PlayMovie", [](std::string path, bool canSkip, std::optional<vanta::Action> onComplete) {
            // A missing callback is passed on as an empty action, so PlayMovie has to cope with
            // one that has no target.
            AudioManager::PlayMovie(std::move(path), canSkip, onComplete ? std::move(*onComplete) : vanta::Action());
        }).Args("path", "canSkip", "onComplete");
}

}  // namespace vanta::script
