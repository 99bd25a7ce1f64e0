/*
 * Creates audio clips from ready-made metadata and bytes, and derives such metadata from a
 * RIFF/WAVE file. ReadWaveInfo walks the chunks in file order, remembers the format chunk, and
 * returns as soon as it meets the data chunk. Malformed files raise FormatException, while bad
 * metadata passed to Create raises ArgumentException.
 */
#include "platform/engine/assets/audio_clip.h"

#include <cmath>
#include <cstring>

namespace vanta::engine {

AudioClip* AudioClip::Create(std::string name, AudioClipInfo info, std::vector<std::uint8_t> data) {
    if (!(info.length >= 0) || !std::isfinite(info.length)) throw ArgumentException("The clip length must not be negative.", "length");
    // Channels and frequency must be at least 1, whereas a length or sample count of 0 is
    // accepted.
    if (info.channels <= 0) throw ArgumentException("A clip needs at least one channel.", "channels");
    if (info.frequency <= 0) throw ArgumentException("The clip frequency must be positive.", "frequency");
    if (info.samples < 0) throw ArgumentException("The sample count must not be negative.", "samples");
    std::unique_ptr<AudioClip> c(new AudioClip());
    c->m_Info = std::move(info);
    c->m_Data = std::move(data);
    c->set_name(std::move(name));
    return Adopt(std::move(c));
}

namespace {
// Little-endian. The top byte is widened to unsigned first, as shifting a value of 0x80 or more by
// 24 would not fit an int.
std::uint32_t U32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

AudioClipInfo ReadWaveInfo(const std::vector<std::uint8_t>& wav) {
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 || std::memcmp(wav.data() + 8, "WAVE", 4) != 0)
        throw FormatException("Not a RIFF/WAVE file.");
    AudioClipInfo info;
    info.format = "wav";
    int bits = 0;
    bool haveFormat = false;
    std::size_t pos = 12;
    while (pos + 8 <= wav.size()) {
        const std::uint8_t* chunk = wav.data() + pos;
        std::uint32_t size = U32(chunk + 4);
        std::size_t body = pos + 8;
        // The loop condition guarantees body <= wav.size(), so this subtraction cannot wrap.
        if (size > wav.size() - body) throw FormatException("WAVE chunk runs past the end of the file.");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The bit depth read below occupies bytes 14 and 15 of the body.
            if (size < 16) throw FormatException("WAVE format chunk is too short.");
            info.channels = U16(wav.data() + body + 2);
            info.frequency = static_cast<int>(U32(wav.data() + body + 4));
            bits = U16(wav.data() + body + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Also keeps the divisions below from dividing by zero.
            if (!haveFormat || info.channels <= 0 || info.frequency <= 0 || bits <= 0)
                throw FormatException("WAVE data comes before a valid format chunk.");
            // Bits round up to whole bytes: 2 channels of 12 bits take 2 * 2 = 4 bytes per frame.
            // At 44100 Hz, 176400 data bytes then give 44100 samples and 1 second.
            std::uint64_t frame = static_cast<std::uint64_t>(info.channels) * ((bits + 7) / 8);
            info.samples = static_cast<int>(size / frame);
            info.length = static_cast<float>(static_cast<double>(info.samples) / info.frequency);
            return info;
        }
        // Chunks are padded to an even size: a body of 5 bytes advances by 6.
        pos = body + size + (size & 1);
    }
    throw FormatException("WAVE file has no data chunk.");
}

}  // namespace vanta::engine
