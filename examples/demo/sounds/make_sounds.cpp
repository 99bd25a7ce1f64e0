// Writes the demo's sounds as Ogg Vorbis files into the folder given: a short
// looping tune (Music/demo_theme.ogg), a chime (Sound/chime.ogg) and the button
// click (Sound/ui_button.ogg). Made at build time, so no binary is committed.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;

// A plucked note: a sine with a quick attack and an exponential decay.
void Note(std::vector<float>& out, double start, double seconds, double hz, double amp) {
    auto first = static_cast<std::size_t>(start * kRate);
    auto n = static_cast<std::size_t>(seconds * kRate);
    if (out.size() < first + n) out.resize(first + n);
    for (std::size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double env = std::min(1.0, t * 200) * std::exp(-t * 4 / seconds);
        out[first + i] += static_cast<float>(amp * env * std::sin(2 * M_PI * hz * t));
    }
}

bool Write(const std::filesystem::path& path, const std::vector<float>& samples) {
    std::filesystem::create_directories(path.parent_path());
    SF_INFO info{};
    info.channels = 1;
    info.samplerate = kRate;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        std::fprintf(stderr, "make_sounds: %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds <folder>\n");
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    // Four bars of a pentatonic line over a low drone, 4 s, looping cleanly.
    std::vector<float> theme(4 * kRate);
    const double line[] = {392, 440, 523.25, 587.33, 523.25, 440, 392, 329.63};
    for (int bar = 0; bar < 4; ++bar) {
        for (int i = 0; i < 8; ++i) Note(theme, bar + i * 0.125, 0.12, line[(i + bar * 3) % 8], 0.12);
        Note(theme, bar, 0.95, 98, 0.15);
    }
    theme.resize(4 * kRate);
    std::vector<float> chime;
    Note(chime, 0, 0.4, 1046.5, 0.3);
    Note(chime, 0.05, 0.35, 1568, 0.2);
    std::vector<float> click;
    Note(click, 0, 0.06, 1800, 0.25);
    bool ok = Write(dir / "Music/demo_theme.ogg", theme) && Write(dir / "Sound/chime.ogg", chime) &&
              Write(dir / "Sound/ui_button.ogg", click);
    return ok ? 0 : 1;
}
