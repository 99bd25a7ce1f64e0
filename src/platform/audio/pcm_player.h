// A voice fed with decoded samples as they come (a movie's sound), mixed with the
// sources by the same device, so it follows the same clock: frame-stepped when
// headless. Without a device it keeps time silently: what was queued counts as
// played at the pace of the frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace vanta::audio {

class PcmPlayer {
public:
    PcmPlayer(int channels, int frequency);
    ~PcmPlayer();
    PcmPlayer(const PcmPlayer&) = delete;
    PcmPlayer& operator=(const PcmPlayer&) = delete;

    int channels() const noexcept { return m_Channels; }
    int frequency() const noexcept { return m_Frequency; }
    // Appends interleaved frames; playback starts with the first.
    void Queue(const std::int16_t* samples, std::size_t frames);
    // Seconds played out so far.
    double played() const;
    // Seconds queued and not played yet.
    double pending() const { return static_cast<double>(m_QueuedFrames) / m_Frequency - played(); }
    void Stop();

    // The mixer's per-frame step: reclaims played chunks (and advances the silent clock).
    void Update(float dt);

private:
    friend class AudioSystem;
    // The device is closing: its source and buffers go with it.
    void Detach();

    int m_Channels;
    int m_Frequency;
    unsigned m_Source = 0;
    std::deque<unsigned> m_Chunks;  // queued OpenAL buffers, oldest first
    std::vector<unsigned> m_Free;
    std::uint64_t m_QueuedFrames = 0;
    std::uint64_t m_DoneFrames = 0;  // in chunks already reclaimed
    std::deque<std::size_t> m_ChunkFrames;
    double m_SilentPlayed = 0;
    bool m_Stopped = false;
};

}  // namespace vanta::audio
