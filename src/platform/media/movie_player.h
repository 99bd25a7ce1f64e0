// Full-screen movie playback over everything the cameras and canvases drew: a
// black background and the picture filling the screen with its aspect kept (what
// does not fit is cropped). Its clock is the sound's when it plays on the sound
// device and the frames' otherwise (headless runs: exactly the stepped time), so
// a headless run shows the same picture at the same frame every time.
//
// Each frame (before Start) the playback advances its clock, takes the decoded
// items up to a little past it (queueing the sound), shows the last picture due,
// and ends when everything was shown and heard, on a touch when it may be
// skipped, or when the file turns out unreadable (logged as an error).
#pragma once

#include <memory>
#include <string>

#include "platform/core/math.h"

namespace vanta::engine {
class Texture2D;
}

namespace vanta::media {

class MoviePlayback {
public:
    ~MoviePlayback();
    bool isDone() const noexcept;
    // Ended by a touch before the movie's end.
    bool skipped() const noexcept;
    // The picture shown now (null before the first and after the end).
    engine::Texture2D* picture() const;
    // How many pictures were shown so far, and the time of the current one.
    int picturesShown() const noexcept;
    double pictureTime() const noexcept;
    double clock() const noexcept;
    // Where the picture goes on a screen of w x h pixels (bottom left origin).
    Rect PictureRect(float screenWidth, float screenHeight) const;

    // The frame hook's step: dt seconds of the frames' clock.
    void Step(float dt);

    struct State;
    explicit MoviePlayback(std::unique_ptr<State> s);

private:
    friend class MoviePlayer;
    std::unique_ptr<State> m_State;
};

class MoviePlayer {
public:
    // `path` is relative to the package's StaticAssets folder unless absolute. A
    // file that cannot be played logs an error and gives a playback that is done.
    // A playback that is still on is ended by the next one.
    static std::shared_ptr<MoviePlayback> PlayFullScreen(std::string path, bool cancelOnTouch);
    // The playback on screen, or null.
    static MoviePlayback* current();
    // Ends the current playback at once (it reads done and skipped).
    static void StopCurrent();
};

// The rectangle a w x h picture covers when it fills a screen of sw x sh pixels
// keeping its aspect: centred, as large as the larger of the two scales needs.
Rect AspectFill(float screenWidth, float screenHeight, int width, int height);

}  // namespace vanta::media
