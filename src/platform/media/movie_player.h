// Full-screen movie playback. A playback ends when the movie ends, when it cannot
// be read (logged), or on a touch when it may be skipped.
#pragma once

#include <memory>
#include <string>

namespace vanta::media {

class MoviePlayback {
public:
    virtual ~MoviePlayback() = default;
    virtual bool isDone() const = 0;
    // Ended by a touch before the movie's end.
    virtual bool skipped() const = 0;
};

class MoviePlayer {
public:
    // `path` is relative to the package's StaticAssets folder unless absolute.
    static std::shared_ptr<MoviePlayback> PlayFullScreen(std::string path, bool cancelOnTouch);
};

}  // namespace vanta::media
