// Audio clips: the encoded sound file with its length and format. A streaming
// clip reads its data from the bundle while it plays, so the bundle that holds it
// must stay loaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/assets/asset.h"

namespace vanta::engine {

enum class AudioClipLoadType : std::uint8_t { DecompressOnLoad, CompressedInMemory, Streaming };

struct AudioClipInfo {
    float length = 0;        // seconds
    int channels = 1;
    int frequency = 44100;   // samples per second
    int samples = 0;         // per channel
    AudioClipLoadType loadType = AudioClipLoadType::DecompressOnLoad;
    std::string format;      // "wav", "ogg", ...
};

class AudioClip final : public Asset {
public:
    // Throws ArgumentException for a negative length or non-positive channel count or frequency.
    static AudioClip* Create(std::string name, AudioClipInfo info, std::vector<std::uint8_t> data = {});

    float length() const noexcept { return m_Info.length; }
    int channels() const noexcept { return m_Info.channels; }
    int frequency() const noexcept { return m_Info.frequency; }
    int samples() const noexcept { return m_Info.samples; }
    AudioClipLoadType loadType() const noexcept { return m_Info.loadType; }
    bool streaming() const noexcept { return m_Info.loadType == AudioClipLoadType::Streaming; }
    const std::string& format() const noexcept { return m_Info.format; }
    const std::vector<std::uint8_t>& data() const noexcept { return m_Data; }
    const AudioClipInfo& info() const noexcept { return m_Info; }

private:
    AudioClip() = default;
    AudioClipInfo m_Info;
    std::vector<std::uint8_t> m_Data;
};

// Reads channels, frequency, sample count and length from a RIFF/WAVE file's
// header; throws FormatException when it is not one.
AudioClipInfo ReadWaveInfo(const std::vector<std::uint8_t>& wav);

}  // namespace vanta::engine
