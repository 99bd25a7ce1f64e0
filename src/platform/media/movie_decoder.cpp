/*
 * Demuxes one movie file and turns its packets into timed items for another thread. The
 * constructor opens the container, one decoder per chosen stream and the converters, so an
 * unusable file throws before a worker exists. Start then launches Run, which reads packets,
 * decodes and converts them, and pushes the results into the bounded queue that Next empties.
 * After Start the FFmpeg objects belong to the worker; the two sides share the queue and the stop
 * flag, plus sizes that no longer change. Stop has to join the worker before those objects are
 * freed.
 */
#include "platform/media/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <filesystem>

#include "platform/core/exceptions.h"

namespace vanta::media {

namespace {

std::string Error(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;

// The stream's parameters must be copied before avcodec_open2, because decoders set themselves up
// from them. A failure in either step throws, and CodecPtr then frees the half-built context.
CodecPtr OpenCodec(AVStream* st, const std::string& path) {
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) throw FormatException("The movie " + path + " uses a codec this build cannot decode.");
    CodecPtr c(avcodec_alloc_context3(codec));
    int r = avcodec_parameters_to_context(c.get(), st->codecpar);
    if (r >= 0) r = avcodec_open2(c.get(), codec, nullptr);
    if (r < 0) throw FormatException("The movie " + path + " cannot be decoded: " + Error(r) + ".");
    return c;
}

}  // namespace

struct MovieDecoder::Impl {
    std::string path;
    AVFormatContext* format = nullptr;
    CodecPtr video, audio;
    int videoIndex = -1, audioIndex = -1;
    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    double videoBase = 0, audioBase = 0;
    double startTime = 0;

    // Also runs when the MovieDecoder constructor throws halfway, so each handle may still be
    // null. The codec contexts go after this body, through their CodecPtr members.
    ~Impl() {
        sws_freeContext(sws);
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (format) avformat_close_input(&format);
    }
};

MovieDecoder::MovieDecoder(const std::string& path, int soundFrequency) : m_Impl(std::make_unique<Impl>()) {
    Impl& m = *m_Impl;
    m.path = path;
    std::error_code ec;
    // The error_code overload keeps the filesystem call from throwing its own exception type; a
    // directory is reported as not found too.
    if (!std::filesystem::is_regular_file(path, ec)) throw FileNotFoundException("There is no movie at " + path + ".");
    av_log_set_level(AV_LOG_FATAL);
    int r = avformat_open_input(&m.format, path.c_str(), nullptr, nullptr);
    if (r < 0) throw FormatException("The movie " + path + " cannot be opened: " + Error(r) + ".");
    r = avformat_find_stream_info(m.format, nullptr);
    if (r < 0) throw FormatException("The movie " + path + " has no readable streams: " + Error(r) + ".");
    m.videoIndex = av_find_best_stream(m.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // An index of -1 matches no packet later, so a skipped or absent stream is ignored without
    // further checks.
    m.audioIndex = soundFrequency > 0 ? av_find_best_stream(m.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1;
    if (m.videoIndex < 0 && m.audioIndex < 0)
        throw FormatException("The movie " + path + " has neither pictures nor sound.");
    // The container's start is in units of 1/AV_TIME_BASE second: 1400000 gives 1.4. Run subtracts
    // it, so with a time base of 1/90000 a pts of 216000 becomes 2.4 - 1.4 = 1.0 s.
    if (m.format->start_time != AV_NOPTS_VALUE) m.startTime = double(m.format->start_time) / AV_TIME_BASE;
    if (m.videoIndex >= 0) {
        AVStream* st = m.format->streams[m.videoIndex];
        m.video = OpenCodec(st, path);
        // Bounds the memory of one picture: at 8192x8192 an RGBA buffer already takes 256 MiB.
        if (m.video->width <= 0 || m.video->height <= 0 || m.video->width > 8192 || m.video->height > 8192)
            throw FormatException("The movie " + path + " has a picture size of " + std::to_string(m.video->width) + "x" +
                                  std::to_string(m.video->height) + ".");
        m_Width = m.video->width;
        m_Height = m.video->height;
        m.videoBase = av_q2d(st->time_base);
        AVRational rate = av_guess_frame_rate(m.format, st, nullptr);
        // The duration is the inverse of the rate: 30000/1001 pictures per second gives about
        // 0.0334 s. Without a usable rate the default of 1/30 s stays.
        if (rate.num > 0 && rate.den > 0) m_FrameDuration = av_q2d(av_inv_q(rate));
        // Source and target sizes are equal, so this converts the pixel format and does not scale.
        m.sws = sws_getContext(m_Width, m_Height, m.video->pix_fmt, m_Width, m_Height, AV_PIX_FMT_RGBA, SWS_BILINEAR,
                               nullptr, nullptr, nullptr);
        if (!m.sws) throw FormatException("The movie " + path + " has a picture format this build cannot convert.");
    }
    if (m.audioIndex >= 0) {
        AVStream* st = m.format->streams[m.audioIndex];
        m.audio = OpenCodec(st, path);
        m.audioBase = av_q2d(st->time_base);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        r = swr_alloc_set_opts2(&m.swr, &stereo, AV_SAMPLE_FMT_S16, soundFrequency, &m.audio->ch_layout,
                                m.audio->sample_fmt, m.audio->sample_rate, 0, nullptr);
        if (r < 0 || swr_init(m.swr) < 0) throw FormatException("The movie " + path + " has sound this build cannot convert.");
        m_SoundFrequency = soundFrequency;
    }
}

MovieDecoder::~MovieDecoder() { Stop(); }

void MovieDecoder::Start() {
    // A worker that has finished stays joinable until Stop, so a second call never starts another
    // one; after Stop the flag prevents a restart.
    if (m_Worker.joinable() || m_StopFlag) return;
    m_Worker = std::thread([this] { Run(); });
}

// The queue must be closed before the join: a worker waiting in Push on a full queue would not see
// the flag and the join would hang. Repeated calls are harmless.
void MovieDecoder::Stop() {
    m_StopFlag = true;
    m_Queue.Close();
    if (m_Worker.joinable()) m_Worker.join();
}

// Blocks until the worker delivers something, so Start has to come first. Once End was taken,
// m_Ended answers without the queue, because the worker pushes nothing more and Pop would wait
// forever. A queue closed by Stop first gives out what it still holds, then a default item, whose
// kind is End.
MovieItem MovieDecoder::Next() {
    if (m_Ended) return MovieItem{};
    std::optional<MovieItem> item = m_Queue.Pop();
    if (!item || item->kind == MovieItem::Kind::End) {
        m_Ended = true;
        return item ? std::move(*item) : MovieItem{};
    }
    return std::move(*item);
}

// The worker's body: one packet at a time goes to its codec, and the codec is emptied before the
// next packet is read. It ends at the end of the file, on an error or when stopped.
void MovieDecoder::Run() {
    Impl& m = *m_Impl;
    std::string error;
    // Everything the codec has for us now, as items; false once the queue closed.
    auto drain = [&](AVCodecContext* c, bool video) -> bool {
        for (;;) {
            int r = avcodec_receive_frame(c, m.frame);
            // EAGAIN means the codec needs another packet, EOF that it has been flushed
            // completely; neither is an error.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            // False here means a decoding error, told apart from a closed queue by the text left
            // in `error`.
            if (r < 0) {
                error = "decoding failed: " + Error(r);
                return false;
            }
            MovieItem item;
            std::int64_t pts = m.frame->best_effort_timestamp;
            if (video) {
                item.kind = MovieItem::Kind::Picture;
                // A frame without a timestamp counts as time 0, so it is due at once.
                item.time = pts == AV_NOPTS_VALUE ? 0 : pts * m.videoBase - m.startTime;
                item.rgba.resize(std::size_t(m_Width) * m_Height * 4);
                std::uint8_t* dst[4] = {item.rgba.data(), nullptr, nullptr, nullptr};
                int stride[4] = {m_Width * 4, 0, 0, 0};
                sws_scale(m.sws, m.frame->data, m.frame->linesize, 0, m_Height, dst, stride);
            } else {
                item.kind = MovieItem::Kind::Sound;
                item.time = pts == AV_NOPTS_VALUE ? 0 : pts * m.audioBase - m.startTime;
                // An upper bound that includes samples the resampler still buffers. The vector is
                // sized for it, two values per stereo frame, and cut to the real count after the
                // conversion; a negative result leaves it empty.
                int room = swr_get_out_samples(m.swr, m.frame->nb_samples);
                item.samples.resize(std::size_t(std::max(room, 0)) * 2);
                std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(item.samples.data())};
                int n = swr_convert(m.swr, out, room, const_cast<const std::uint8_t**>(m.frame->extended_data),
                                    m.frame->nb_samples);
                item.samples.resize(std::size_t(std::max(n, 0)) * 2);
            }
            // Released before Push, which may wait long, so the codec's buffers are not held
            // meanwhile.
            av_frame_unref(m.frame);
            if (!m_Queue.Push(std::move(item))) return false;
        }
    };
    bool ok = true;
    while (ok && !m_StopFlag) {
        int r = av_read_frame(m.format, m.packet);
        if (r == AVERROR_EOF) break;
        if (r < 0) {
            error = "reading failed: " + Error(r);
            break;
        }
        AVCodecContext* c = m.packet->stream_index == m.videoIndex ? m.video.get()
                            : m.packet->stream_index == m.audioIndex ? m.audio.get()
                                                                     : nullptr;
        if (c) {
            r = avcodec_send_packet(c, m.packet);
            if (r < 0 && r != AVERROR(EAGAIN)) {
                error = "decoding failed: " + Error(r);
                ok = false;
            } else {
                ok = drain(c, c == m.video.get());
            }
        }
        av_packet_unref(m.packet);
    }
    // The frames the codecs still hold.
    if (ok && !m_StopFlag) {
        for (AVCodecContext* c : {m.video.get(), m.audio.get()}) {
            if (!c) continue;
            // A null packet switches the codec to flushing: it gives out the frames it held back,
            // for example for reordering, and then EOF.
            avcodec_send_packet(c, nullptr);
            if (!drain(c, c == m.video.get())) break;
        }
    }
    // Sent after errors as well, so the consumer gets the items decoded before the failure and
    // then the reason. If Stop closed the queue, Push drops it.
    MovieItem end;
    end.error = error;
    m_Queue.Push(std::move(end));
}

}  // namespace vanta::media
