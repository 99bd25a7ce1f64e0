// 16-bit PCM RIFF/WAVE output: what the headless mixer rendered, written as it
// comes, the header's sizes filled in by Close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace vanta::audio {

class WavWriter {
public:
    // Throws IOException when the file cannot be created.
    WavWriter(const std::filesystem::path& path, int channels, int frequency);
    ~WavWriter();  // closes (errors are lost: call Close to see them)
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // `frames` interleaved frames. Throws IOException on a write error.
    void Write(const std::int16_t* samples, std::size_t frames);
    // Finishes the header. Throws IOException; later calls do nothing.
    void Close();

    std::uint64_t frames() const noexcept { return m_Frames; }
    const std::filesystem::path& path() const noexcept { return m_Path; }

private:
    std::filesystem::path m_Path;
    std::FILE* m_File = nullptr;
    int m_Channels;
    int m_Frequency;
    std::uint64_t m_Frames = 0;
};

// A whole WAVE file in memory (clips made by tests and tools).
std::vector<std::uint8_t> EncodeWav(const std::int16_t* samples, std::size_t frames, int channels, int frequency);

// The samples of a 16-bit PCM WAVE file (what WavWriter writes). Throws
// FormatException for anything else.
struct WavContents {
    int channels = 0;
    int frequency = 0;
    std::vector<std::int16_t> samples;
};
WavContents ReadWav16(const std::vector<std::uint8_t>& bytes);

}  // namespace vanta::audio
