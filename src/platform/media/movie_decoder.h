// A movie file decoded on a worker thread (FFmpeg): pictures as RGBA rows (top
// row first) and sound as 16-bit stereo at the mixer's rate, handed over in
// decoding order through a bounded queue, so the worker never runs further
// ahead than the queue holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/frame_queue.h"

namespace vanta::media {

struct MovieItem {
    enum class Kind { Picture, Sound, End };
    Kind kind = Kind::End;
    double time = 0;                    // presentation time, seconds from the start
    std::vector<std::uint8_t> rgba;     // Picture: width * height * 4
    std::vector<std::int16_t> samples;  // Sound: interleaved stereo
    std::string error;                  // End: why decoding stopped early, or empty
};

class MovieDecoder {
public:
    static constexpr std::size_t kQueueItems = 12;

    // Opens the file and its streams; throws FileNotFoundException when it does not
    // exist and FormatException when it is not a movie FFmpeg can decode.
    // `soundFrequency` 0: the sound is skipped.
    MovieDecoder(const std::string& path, int soundFrequency);
    ~MovieDecoder();  // stops and joins the worker
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    int width() const noexcept { return m_Width; }
    int height() const noexcept { return m_Height; }
    bool hasPicture() const noexcept { return m_Width > 0; }
    bool hasSound() const noexcept { return m_SoundFrequency > 0; }
    double frameDuration() const noexcept { return m_FrameDuration; }  // seconds, from the stream's rate

    // Starts the worker (once).
    void Start();
    // The next item; End once the movie is over (and for every call after).
    MovieItem Next();
    void Stop();

private:
    struct Impl;
    void Run();

    std::unique_ptr<Impl> m_Impl;
    BoundedQueue<MovieItem> m_Queue{kQueueItems};
    std::thread m_Worker;
    std::atomic<bool> m_StopFlag{false};
    bool m_Ended = false;
    int m_Width = 0;
    int m_Height = 0;
    int m_SoundFrequency = 0;
    double m_FrameDuration = 1.0 / 30;
};

}  // namespace vanta::media
