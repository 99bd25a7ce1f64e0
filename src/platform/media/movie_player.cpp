#include "platform/media/movie_player.h"

#include "platform/engine/services/log.h"

namespace vanta::media {

namespace {

class Finished final : public MoviePlayback {
public:
    bool isDone() const override { return true; }
    bool skipped() const override { return false; }
};

}  // namespace

std::shared_ptr<MoviePlayback> MoviePlayer::PlayFullScreen(std::string path, bool) {
    engine::Log::Warning("movies do not play in this build; skipping " + path);
    return std::make_shared<Finished>();
}

}  // namespace vanta::media
