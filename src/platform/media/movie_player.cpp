/*
 * Plays one movie at a time over the whole screen, driven by the engine's frame loop.
 * PlayFullScreen opens a decoder, makes the playback current and takes its first step; from then
 * on the begin-frame hook calls Step, and the overlay hook draws the current picture over black.
 * Step sets the clock, moves decoded items into the sound player or the `ahead` list, uploads the
 * picture that is due and decides whether the movie is over. Every ending after a successful start
 * goes through State::Finish, which stops the worker and the sound and destroys the texture. The
 * hooks find the playback through the shared Players object.
 */
#include "platform/media/movie_player.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <deque>
#include <filesystem>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/audio/pcm_player.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/application.h"
#include "platform/engine/services/input.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/screen.h"
#include "platform/engine/services/time.h"
#include "platform/media/movie_decoder.h"
#include "platform/render/graphics_device.h"

namespace vanta::media {

using engine::Log;

namespace {
// Pictures are taken this far past the clock, so the sound stays queued ahead of
// what the mixer renders next.
constexpr double kLookAhead = 0.2;
}  // namespace

// `done` is final: once it is set, Step and Finish return at once. `pictureTime` is -1 until a
// picture was shown.
struct MoviePlayback::State {
    std::string path;
    bool cancelOnTouch = false;
    std::unique_ptr<MovieDecoder> decoder;
    std::unique_ptr<audio::PcmPlayer> sound;
    std::deque<MovieItem> ahead;  // pictures decoded, not shown yet
    engine::ObjRef<engine::Texture2D> texture;
    double clock = 0;
    double pictureTime = -1;
    // The earliest time the movie may end; sound items push it forward as well as pictures.
    double lastPictureEnd = 0;
    int shown = 0;
    bool decoded = false;  // the decoder said End
    bool done = false;
    bool skipped = false;
    bool started = false;

    // The first call wins, so `skipped` keeps the reason of the first ending when StopCurrent or
    // the destructor calls again. Stopping the decoder joins its thread, so no item is produced
    // after this.
    void Finish(bool bySkip) {
        if (done) return;
        done = true;
        skipped = bySkip;
        if (decoder) decoder->Stop();
        if (sound) sound->Stop();
        ahead.clear();
        if (auto* t = texture.get()) engine::Engine::DestroyImmediate(t);
    }

    void Show(MovieItem& item) {
        engine::Texture2D* t = texture.get();
        // One texture is made for the first picture and refilled for the later ones.
        if (!t) {
            t = engine::Texture2D::Create("Movie", decoder->width(), decoder->height());
            texture = t;
        }
        // Decoded rows come top first; textures keep the bottom row first.
        const int w = decoder->width(), h = decoder->height();
        std::vector<Color32> px(std::size_t(w) * h);
        // Flips the rows: with h = 3, decoded row 0 goes to texture row 2 and row 2 to row 0. The
        // copy relies on Color32 being four bytes in RGBA order.
        for (int y = 0; y < h; ++y)
            std::memcpy(&px[std::size_t(h - 1 - y) * w], item.rgba.data() + std::size_t(y) * w * 4, std::size_t(w) * 4);
        t->SetPixels32(px);
        pictureTime = item.time;
        lastPictureEnd = std::max(lastPictureEnd, item.time + decoder->frameDuration());
        ++shown;
    }

    void Step(float dt) {
        if (done) return;
        // The first step ignores touches, so one that began in the frame that called
        // PlayFullScreen does not skip the movie straight away.
        if (started && cancelOnTouch && Touched()) {
            Finish(true);
            return;
        }
        if (started) {
            // On a sound device the picture follows what was really played and dt is ignored, so
            // the two cannot drift apart. Otherwise the clock is the sum of the steps.
            bool soundClock = sound && audio::AudioSystem::output() == audio::AudioOutput::Device;
            clock = soundClock ? sound->played() : clock + dt;
        }
        started = true;
        // Take items in decoding order until a picture lies beyond the look-ahead.
        while (!decoded && (ahead.empty() || ahead.back().time <= clock + kLookAhead)) {
            MovieItem item = decoder->Next();
            if (item.kind == MovieItem::Kind::End) {
                decoded = true;
                if (!item.error.empty()) {
                    Log::Error("movie: " + path + ": " + item.error);
                    Finish(false);
                    return;
                }
            } else if (item.kind == MovieItem::Kind::Sound) {
                // The vector holds interleaved left and right values, so half its size is the
                // number of sample frames.
                if (sound) sound->Queue(item.samples.data(), item.samples.size() / 2);
                lastPictureEnd = std::max(lastPictureEnd, item.time);
            } else {
                ahead.push_back(std::move(item));
            }
        }
        // The last picture whose time has come.
        MovieItem* due = nullptr;
        // Drops late pictures: with the clock at 0.10 and pictures at 0, 0.04, 0.08 and 0.12, the
        // first two are popped unshown and `due` ends on 0.08. The 1e-9 absorbs rounding in the
        // summed clock.
        while (!ahead.empty() && ahead.front().time <= clock + 1e-9) {
            if (due) ahead.pop_front();
            due = &ahead.front();
            if (ahead.size() == 1 || ahead[1].time > clock + 1e-9) break;
        }
        if (due) {
            // `due` points into the deque, so the element may be popped only after Show has copied
            // it.
            Show(*due);
            ahead.pop_front();
        }
        bool soundLeft = sound && sound->pending() > 1e-6;
        // Waiting for lastPictureEnd keeps the last picture up for its full duration: at 25
        // pictures per second one at 9.96 s stays until 10.0 s. Sound still pending delays the end
        // further.
        if (decoded && ahead.empty() && clock >= lastPictureEnd - 1e-9 && !soundLeft) Finish(false);
    }

    static bool Touched() {
        for (int i = 0; i < engine::Input::touchCount(); ++i)
            if (engine::Input::GetTouch(i).phase == engine::TouchPhase::Began) return true;
        return engine::Input::GetMouseButtonDown(0);
    }
};

namespace {

// `current` is an owning pointer, so a movie plays on even if the caller drops the one
// PlayFullScreen returned.
struct Players {
    std::shared_ptr<MoviePlayback> current;
    std::vector<std::weak_ptr<MoviePlayback>> all;
    bool hooked = false;
};

Players& P() {
    // Never deleted, so no destructor runs at exit and the hooks can use it until the very end.
    static Players* p = new Players();
    return *p;
}

void Overlay(render::DrawList* list) {
    MoviePlayback* m = MoviePlayer::current();
    if (!m || m->isDone()) return;
    engine::Material* mat = nullptr;
    // Made on first draw (again after the engine's assets were reset).
    static engine::ObjRef<engine::Material> s_Material;
    if (!s_Material) {
        engine::Shader* shader = engine::Shader::Find("UI/Default");
        // Without the shader nothing is drawn, and the next draw looks it up again.
        if (!shader) return;
        s_Material = engine::Material::Create(shader);
    }
    mat = s_Material.get();
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    // Above everything else in the overlay.
    const int layer = INT_MAX / 2;
    Vector3 screen[4] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
    Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Black covers the screen at order 0 and the picture follows at order 1 in the same layer.
    // Before the first picture there is just the black.
    list->AddQuad(mat, nullptr, screen, uv, Color32(0, 0, 0, 255), layer, 0);
    if (engine::Texture2D* pic = m->picture()) {
        Rect r = m->PictureRect(w, h);
        Vector3 q[4] = {{r.x, r.y, 0}, {r.x + r.width, r.y, 0}, {r.x + r.width, r.y + r.height, 0}, {r.x, r.y + r.height, 0}};
        list->AddQuad(mat, pic, q, uv, Color32(255, 255, 255, 255), layer, 1);
    }
}

// Registers both hooks on first use; they stay for the rest of the run, hence the guard against
// adding them twice.
void Hook() {
    Players& p = P();
    if (p.hooked) return;
    p.hooked = true;
    engine::Engine::onBeginFrame.Add([] {
        Players& ps = P();
        if (ps.current) {
            ps.current->Step(engine::Time::unscaledDeltaTime());
            // Gives up the player's share as soon as the movie is over; a caller's pointer stays
            // valid and reads done.
            if (ps.current->isDone()) ps.current.reset();
        }
    });
    render::GraphicsDevice::onCollectOverlay.Add(&Overlay);
}

}  // namespace

MoviePlayback::MoviePlayback(std::unique_ptr<State> s) : m_State(std::move(s)) {}
void MoviePlayback::Step(float dt) { m_State->Step(dt); }
MoviePlayback::~MoviePlayback() {
    if (m_State) m_State->Finish(false);
}
bool MoviePlayback::isDone() const noexcept { return m_State->done; }
bool MoviePlayback::skipped() const noexcept { return m_State->skipped; }
// Finish destroys the texture, so a finished playback must not hand it out.
engine::Texture2D* MoviePlayback::picture() const { return m_State->done ? nullptr : m_State->texture.get(); }
int MoviePlayback::picturesShown() const noexcept { return m_State->shown; }
double MoviePlayback::pictureTime() const noexcept { return m_State->pictureTime; }
double MoviePlayback::clock() const noexcept { return m_State->clock; }

Rect MoviePlayback::PictureRect(float sw, float sh) const {
    if (!m_State->decoder || !m_State->decoder->hasPicture()) return Rect{0, 0, sw, sh};
    return AspectFill(sw, sh, m_State->decoder->width(), m_State->decoder->height());
}

Rect AspectFill(float sw, float sh, int width, int height) {
    // Written as !(sw > 0) so that NaN is caught as well as zero and negative sizes.
    if (width <= 0 || height <= 0 || !(sw > 0) || !(sh > 0)) return Rect{0, 0, std::max(sw, 0.0f), std::max(sh, 0.0f)};
    // The larger scale covers the screen and the excess is cropped evenly. A 1920x1080 picture on
    // 1024x768 has scales 0.533 and 0.711; 0.711 gives about 1365x768 at x = -170.7.
    float scale = std::max(sw / width, sh / height);
    float w = width * scale, h = height * scale;
    return Rect{(sw - w) / 2, (sh - h) / 2, w, h};
}

// The previous movie is ended before the new file is opened, so it is gone even if the new one
// fails.
std::shared_ptr<MoviePlayback> MoviePlayer::PlayFullScreen(std::string path, bool cancelOnTouch) {
    Hook();
    StopCurrent();
    auto s = std::make_unique<MoviePlayback::State>();
    std::filesystem::path p(path);
    if (p.is_relative()) p = std::filesystem::path(engine::Application::packagePath()) / "StaticAssets" / p;
    s->path = path;
    s->cancelOnTouch = cancelOnTouch;
    try {
        // Decoder and PcmPlayer must get the same rate, or the sound would play at the wrong
        // speed.
        int rate = audio::AudioSystem::output() == audio::AudioOutput::Loopback ? audio::AudioSystem::frequency() : 48000;
        s->decoder = std::make_unique<MovieDecoder>(p.string(), rate);
        if (s->decoder->hasSound()) s->sound = std::make_unique<audio::PcmPlayer>(2, rate);
        s->decoder->Start();
    } catch (const std::exception& e) {
        Log::Error(std::string("movie: ") + e.what());
        // Set directly instead of through Finish; a decoder that was already made stops its worker
        // in its own destructor. The playback never becomes current.
        s->done = true;
        return std::make_shared<MoviePlayback>(std::move(s));
    }
    auto playback = std::make_shared<MoviePlayback>(std::move(s));
    P().current = playback;
    // The first picture is due now: show it with this frame.
    playback->m_State->Step(0);
    return playback;
}

MoviePlayback* MoviePlayer::current() { return P().current.get(); }

void MoviePlayer::StopCurrent() {
    Players& p = P();
    // Has no effect on a playback that is already done, so a movie that ended by itself is not
    // marked as skipped.
    if (p.current) p.current->m_State->Finish(true);
    p.current.reset();
}

}  // namespace vanta::media
