/*
 * Writes 16-bit PCM WAVE files, to disk as samples arrive or to memory in one go, and reads such
 * files back. WavWriter puts down a header with zero sizes, appends samples while counting frames,
 * and Close goes back to write the header again with the real sizes. EncodeWav shares the header
 * and sample helpers but knows its size from the start. ReadWav16 walks the chunks instead of
 * relying on the 44-byte layout, so other chunks may stand before the data.
 */
#include "platform/audio/wav_writer.h"

#include <cstring>
#include <fstream>
#include <limits>

#include "platform/core/exceptions.h"

namespace vanta::audio {

namespace {

constexpr std::size_t kHeader = 44;

// Stores byte by byte, so the output is little-endian whatever the host's byte order.
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}
std::uint32_t Get32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The RIFF sizes are 32-bit: a longer run keeps the largest size that fits.
std::uint32_t DataBytes(std::uint64_t frames, int channels) {
    std::uint64_t bytes = frames * channels * 2;
    // Leaving room for the header also keeps the RIFF size, which is 36 more than this, inside 32
    // bits.
    const std::uint64_t cap = std::numeric_limits<std::uint32_t>::max() - kHeader;
    return static_cast<std::uint32_t>(bytes < cap ? bytes : cap);
}

void Header(std::uint8_t* h, std::uint32_t dataBytes, int channels, int frequency) {
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 44 + dataBytes - 8.
    Put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);  // PCM
    Put16(h + 22, static_cast<std::uint32_t>(channels));
    Put32(h + 24, static_cast<std::uint32_t>(frequency));
    // Bytes per second, then bytes per frame: 48000 Hz stereo gives 192000 and 4.
    Put32(h + 28, static_cast<std::uint32_t>(frequency * channels * 2));
    Put16(h + 32, static_cast<std::uint32_t>(channels * 2));
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, dataBytes);
}

void PutSamples(std::uint8_t* out, const std::int16_t* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) Put16(out + 2 * i, static_cast<std::uint16_t>(s[i]));
}

}  // namespace

WavWriter::WavWriter(const std::filesystem::path& path, int channels, int frequency)
    : m_Path(path), m_Channels(channels), m_Frequency(frequency) {
    if (channels < 1 || frequency < 1) throw ArgumentException("A WAVE file needs channels and a frequency.", "channels");
    m_File = std::fopen(path.c_str(), "wb");
    if (!m_File) throw IOException("cannot create the audio file " + path.string() + ": " + std::strerror(errno));
    std::uint8_t h[kHeader];
    Header(h, 0, channels, frequency);
    if (std::fwrite(h, 1, kHeader, m_File) != kHeader) {
        // The destructor does not run when a constructor throws, so the file is closed here.
        std::fclose(m_File);
        m_File = nullptr;
        throw IOException("cannot write the audio file " + path.string());
    }
}

WavWriter::~WavWriter() {
    try {
        Close();
    } catch (...) {
    }
}

void WavWriter::Write(const std::int16_t* samples, std::size_t frames) {
    if (!m_File) throw IOException("the audio file " + m_Path.string() + " is closed");
    std::uint8_t buf[4096];
    std::size_t total = frames * m_Channels;
    for (std::size_t i = 0; i < total;) {
        // The buffer holds 2048 samples, so 5000 samples go out as 2048, 2048 and 904.
        std::size_t n = std::min(total - i, sizeof buf / 2);
        PutSamples(buf, samples + i, n);
        if (std::fwrite(buf, 2, n, m_File) != n) throw IOException("cannot write the audio file " + m_Path.string());
        i += n;
    }
    // Reached only when every block was written; a failed call adds nothing to the count.
    m_Frames += frames;
}

void WavWriter::Close() {
    if (!m_File) return;
    std::FILE* f = m_File;
    // Cleared before anything can fail, so neither the destructor nor a later call tries a failed
    // Close again.
    m_File = nullptr;
    std::uint8_t h[kHeader];
    Header(h, DataBytes(m_Frames, m_Channels), m_Channels, m_Frequency);
    bool ok = std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(h, 1, kHeader, f) == kHeader;
    // fclose stands first in the test so that it runs even after a failed header write; it also
    // reports errors from flushing buffered samples.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) throw IOException("cannot finish the audio file " + m_Path.string());
}

std::vector<std::uint8_t> EncodeWav(const std::int16_t* samples, std::size_t frames, int channels, int frequency) {
    std::vector<std::uint8_t> out(kHeader + frames * channels * 2);
    Header(out.data(), DataBytes(frames, channels), channels, frequency);
    PutSamples(out.data() + kHeader, samples, frames * channels);
    return out;
}

WavContents ReadWav16(const std::vector<std::uint8_t>& b) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        throw FormatException("Not a RIFF/WAVE file.");
    WavContents w;
    int bits = 0;
    for (std::size_t pos = 12; pos + 8 <= b.size();) {
        std::uint32_t size = Get32(b.data() + pos + 4);
        std::size_t body = pos + 8;
        // The loop condition keeps body within b.size(), so this subtraction cannot wrap.
        if (size > b.size() - body) throw FormatException("WAVE chunk runs past the end of the file.");
        if (std::memcmp(b.data() + pos, "fmt ", 4) == 0 && size >= 16) {
            if (Get16(b.data() + body) != 1) throw FormatException("WAVE file is not PCM.");
            w.channels = Get16(b.data() + body + 2);
            w.frequency = static_cast<int>(Get32(b.data() + body + 4));
            bits = Get16(b.data() + body + 14);
        } else if (std::memcmp(b.data() + pos, "data", 4) == 0) {
            // bits is still 0 if no fmt chunk came earlier, so a file with its data first is
            // refused here too.
            if (bits != 16 || w.channels < 1) throw FormatException("WAVE file is not 16-bit PCM.");
            w.samples.resize(size / 2);
            for (std::size_t i = 0; i < w.samples.size(); ++i)
                w.samples[i] = static_cast<std::int16_t>(Get16(b.data() + body + 2 * i));
            return w;
        }
        // Chunks are padded to an even length: a 5-byte chunk whose body starts at 20 is followed
        // by one at 26.
        pos = body + size + (size & 1);
    }
    throw FormatException("WAVE file has no data chunk.");
}

}  // namespace vanta::audio
