// Decoding of clip files (Ogg Vorbis, WAV, FLAC) from memory through libsndfile's
// virtual IO, in full for short clips and in chunks for streamed music. Samples
// are 16-bit, interleaved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vanta::audio {

struct PcmData {
    int channels = 0;
    int frequency = 0;
    std::vector<std::int16_t> samples;  // frames * channels
    std::size_t frames() const noexcept { return channels ? samples.size() / channels : 0; }
};

// The whole file. Throws FormatException naming `name` when libsndfile cannot
// read it or it has more than two channels.
PcmData DecodeClip(const std::uint8_t* data, std::size_t size, const std::string& name);
inline PcmData DecodeClip(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    return DecodeClip(bytes.data(), bytes.size(), name);
}

// A file read a chunk at a time. It does not copy the bytes: they must outlive it.
class SoundStream {
public:
    // Throws FormatException as DecodeClip does.
    SoundStream(const std::uint8_t* data, std::size_t size, const std::string& name);
    ~SoundStream();
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    int channels() const noexcept { return m_Channels; }
    int frequency() const noexcept { return m_Frequency; }
    std::int64_t frames() const noexcept { return m_Frames; }
    // Up to `frames` frames into `out` (frames * channels samples); 0 at the end.
    // With `loop`, the end wraps to the start, so it fills `frames` unless the file is empty.
    std::size_t Read(std::int16_t* out, std::size_t frames, bool loop = false);
    void Rewind();

private:
    struct Memory;
    std::unique_ptr<Memory> m_Memory;
    void* m_File = nullptr;  // SNDFILE*
    int m_Channels = 0;
    int m_Frequency = 0;
    std::int64_t m_Frames = 0;
    std::string m_Name;
};

}  // namespace vanta::audio
