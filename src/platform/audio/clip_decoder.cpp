/*
 * Decodes sound files held in memory through libsndfile, either whole or in chunks. MemoryFile
 * serves the bytes to the library through the callbacks in g_Io, and Open gives both paths the
 * same format check. DecodeClip opens, reads to the end and closes in one call, while SoundStream
 * keeps its handle and its MemoryFile between reads. The caller's bytes are borrowed, so they have
 * to stay alive as long as a handle reads them.
 */
#include "platform/audio/clip_decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "platform/core/exceptions.h"

namespace vanta::audio {

namespace {

struct MemoryFile {
    const std::uint8_t* data;
    sf_count_t size;
    sf_count_t pos;
};

sf_count_t Length(void* u) { return static_cast<MemoryFile*>(u)->size; }
sf_count_t Tell(void* u) { return static_cast<MemoryFile*>(u)->pos; }
sf_count_t Seek(sf_count_t offset, int whence, void* u) {
    auto* m = static_cast<MemoryFile*>(u);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->size;
    sf_count_t to = base + offset;
    // Landing exactly on the end is allowed; a refused seek leaves the position where it was.
    if (to < 0 || to > m->size) return -1;
    m->pos = to;
    return m->pos;
}
sf_count_t Read(void* out, sf_count_t n, void* u) {
    auto* m = static_cast<MemoryFile*>(u);
    sf_count_t k = std::min(n, m->size - m->pos);
    if (k <= 0) return 0;
    std::memcpy(out, m->data + m->pos, static_cast<std::size_t>(k));
    m->pos += k;
    return k;
}
sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

SF_VIRTUAL_IO g_Io{&Length, &Seek, &Read, &Write, &Tell};

SNDFILE* Open(MemoryFile& m, SF_INFO& info, const std::string& name) {
    std::memset(&info, 0, sizeof info);
    // libsndfile keeps the address of m for its callbacks, so m has to outlive the handle.
    SNDFILE* f = sf_open_virtual(&g_Io, SFM_READ, &info, &m);
    if (!f) throw FormatException("The audio clip '" + name + "' cannot be decoded: " + sf_strerror(nullptr) + ".");
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0) {
        sf_close(f);
        throw FormatException("The audio clip '" + name + "' has " + std::to_string(info.channels) +
                              " channels; mono and stereo clips play.");
    }
    return f;
}

}  // namespace

PcmData DecodeClip(const std::uint8_t* data, std::size_t size, const std::string& name) {
    MemoryFile m{data, static_cast<sf_count_t>(size), 0};
    SF_INFO info;
    SNDFILE* f = Open(m, info, name);
    PcmData pcm;
    pcm.channels = info.channels;
    pcm.frequency = info.samplerate;
    // The header's frame count is a hint: a truncated file gives fewer.
    sf_count_t hint = info.frames > 0 && info.frames < (sf_count_t(1) << 31) ? info.frames : 0;
    // The spare 4096 frames let a correct hint finish without regrowth: a mono clip of 10000
    // frames gets 14096 samples, the first read takes 10000 and the next returns 0. With no usable
    // hint it starts at 4096 frames and doubles.
    pcm.samples.resize(static_cast<std::size_t>(hint + 4096) * info.channels);
    sf_count_t got = 0;
    for (;;) {
        sf_count_t room = static_cast<sf_count_t>(pcm.samples.size() / info.channels) - got;
        if (room == 0) {
            pcm.samples.resize(pcm.samples.size() * 2);
            continue;
        }
        sf_count_t n = sf_readf_short(f, pcm.samples.data() + got * info.channels, room);
        if (n <= 0) break;
        got += n;
    }
    // The loop ends the same way at the end of the data and on an error, so the error state tells
    // them apart. Its text is taken while the handle is still open.
    int err = sf_error(f);
    std::string text = err ? sf_strerror(f) : "";
    sf_close(f);
    if (err) throw FormatException("The audio clip '" + name + "' is damaged: " + text + ".");
    pcm.samples.resize(static_cast<std::size_t>(got) * info.channels);
    return pcm;
}

struct SoundStream::Memory {
    MemoryFile file;
};

SoundStream::SoundStream(const std::uint8_t* data, std::size_t size, const std::string& name)
    : m_Memory(new Memory{{data, static_cast<sf_count_t>(size), 0}}), m_Name(name) {
    SF_INFO info;
    m_File = Open(m_Memory->file, info, name);
    m_Channels = info.channels;
    m_Frequency = info.samplerate;
    m_Frames = info.frames;
}

SoundStream::~SoundStream() {
    // The body runs before m_Memory is freed, so the callbacks still have their MemoryFile during
    // the close.
    if (m_File) sf_close(static_cast<SNDFILE*>(m_File));
}

std::size_t SoundStream::Read(std::int16_t* out, std::size_t frames, bool loop) {
    auto* f = static_cast<SNDFILE*>(m_File);
    std::size_t got = 0;
    bool wrapped = false;
    while (got < frames) {
        sf_count_t n = sf_readf_short(f, out + got * m_Channels, static_cast<sf_count_t>(frames - got));
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            // Any progress clears the flag, so only two empty reads in a row end a looping read.
            // For 250 frames from a 100-frame file it gets 100, rewinds, gets 100, rewinds and
            // gets 50.
            wrapped = false;
            continue;
        }
        // An empty or unreadable file would wrap for ever.
        if (!loop || wrapped) break;
        Rewind();
        wrapped = true;
    }
    return got;
}

void SoundStream::Rewind() { sf_seek(static_cast<SNDFILE*>(m_File), 0, SEEK_SET); }

}  // namespace vanta::audio
