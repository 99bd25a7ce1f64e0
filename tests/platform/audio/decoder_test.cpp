// Clip decoding from memory, streaming in chunks and our WAV files.
#include "audio_fixture.h"
#include "platform/audio/clip_decoder.h"
#include "platform/core/exceptions.h"

namespace vanta::audio::test {
namespace {

// 22050 differs from the helpers' default of 48000, so a decoder that ignored the rate in the
// header would fail. The samples are 16-bit PCM on both sides, hence exact equality.
TEST(ClipDecoder, WavDecodesToTheSamplesItHolds) {
    for (int channels : {1, 2}) {
        std::vector<std::int16_t> s = Sine(440, 0.1, 22050, 0.5, channels);
        PcmData pcm = DecodeClip(Wav(s, channels, 22050), "w");
        EXPECT_EQ(pcm.channels, channels);
        EXPECT_EQ(pcm.frequency, 22050);
        EXPECT_EQ(pcm.samples, s);
    }
}

TEST(ClipDecoder, OggDecodesCloseToItsSource) {
    std::vector<std::int16_t> s = Sine(440, 0.5, 44100, 0.5, 2);
    PcmData pcm = DecodeClip(Ogg(s, 2, 44100), "o");
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.frequency, 44100);
    // The loop below indexes both vectors by the source's size, so a mismatch has to end the test
    // here.
    ASSERT_EQ(pcm.samples.size(), s.size());
    // Lossy: the error stays small against a half-scale tone.
    double err = 0;
    for (std::size_t i = 0; i < s.size(); ++i) err = std::max(err, std::abs(double(pcm.samples[i]) - s[i]));
    // The tone peaks near 16384, so 2000 allows an error of about 12 percent on the worst sample.
    EXPECT_LT(err, 2000);
}

// Each bad input goes through both ways in, the whole decode and the stream, and both must throw
// the same exception type.
TEST(ClipDecoder, BadFilesAreFormatErrorsNamingTheClip) {
    std::vector<std::uint8_t> wav = Wav(Sine(440, 0.1));
    std::vector<std::uint8_t> ogg = Ogg(Sine(440, 0.5));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"garbage", std::vector<std::uint8_t>(300, 0x5a)},
        {"riff_header_only", std::vector<std::uint8_t>(wav.begin(), wav.begin() + 12)},
        {"ogg_magic_only", {'O', 'g', 'g', 'S', 0, 2}},
        {"ogg_cut_in_headers", std::vector<std::uint8_t>(ogg.begin(), ogg.begin() + 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DecodeClip(c.bytes, c.name);
            // Reached only when decoding returns normally. An exception of another type passes the
            // catch and gtest fails the test for it.
            ADD_FAILURE() << "decoded";
        } catch (const FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        }
        // The throw must come from the constructor, as no Read is made.
        EXPECT_THROW(SoundStream(c.bytes.data(), c.bytes.size(), c.name), FormatException);
    }
}

TEST(ClipDecoder, MoreThanTwoChannelsIsRefused) {
    // 400 zeros make 100 well-formed frames of four channels, so the channel count is the only
    // thing to refuse.
    std::vector<std::int16_t> s(4 * 100);
    EXPECT_THROW(DecodeClip(Wav(s, 4), "quad"), FormatException);
}

TEST(SoundStream, ChunksGiveWhatTheWholeDecodeGives) {
    std::vector<std::uint8_t> ogg = Ogg(Sine(300, 1.0, 48000, 0.4, 2), 2);
    PcmData whole = DecodeClip(ogg, "o");
    SoundStream st(ogg.data(), ogg.size(), "o");
    EXPECT_EQ(st.frames(), static_cast<std::int64_t>(whole.frames()));
    std::vector<std::int16_t> got, chunk(1000 * 2);
    // Read counts frames, so n frames add n * 2 values. It returns 0 at the end, which stops the
    // loop.
    for (std::size_t n; (n = st.Read(chunk.data(), 1000)) > 0;) got.insert(got.end(), chunk.begin(), chunk.begin() + n * 2);
    EXPECT_EQ(got, whole.samples);
}

TEST(SoundStream, LoopingWrapsToTheStart) {
    std::vector<std::int16_t> s = Sine(500, 0.01, 48000);  // 480 frames
    std::vector<std::uint8_t> wav = Wav(s);
    SoundStream st(wav.data(), wav.size(), "w");
    std::vector<std::int16_t> out(1000);
    // The request is filled by two whole passes (960 frames) and the first 40 frames of a third,
    // so out[960] must equal s[0].
    ASSERT_EQ(st.Read(out.data(), 1000, true), 1000u);
    for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(out[i], s[i % 480]) << i;
    // Without loop, the end is the end.
    st.Rewind();
    // The looping read stopped 40 frames into the clip. After Rewind all 480 are there again, and
    // the read after that gives 0 instead of starting over.
    EXPECT_EQ(st.Read(out.data(), 1000, false), 480u);
    EXPECT_EQ(st.Read(out.data(), 1000, false), 0u);
}

TEST(SoundStream, AnEmptyFileDoesNotLoopForEver) {
    std::vector<std::uint8_t> wav = Wav({});
    SoundStream st(wav.data(), wav.size(), "empty");
    std::int16_t out[16];
    // Rewinding an empty sound yields no frames, so a looping Read has to give up with 0 instead
    // of trying on until 8 are filled.
    EXPECT_EQ(st.Read(out, 8, true), 0u);
}

TEST(WavWriter, WritesAFileWithTheHeaderFilledIn) {
    auto path = std::filesystem::temp_directory_path() / ("vanta-wav-" + std::to_string(::getpid()) + ".wav");
    std::vector<std::int16_t> s = Sine(440, 0.05, 8000, 0.5, 2);
    {
        WavWriter w(path, 2, 8000);
        // The 400 frames go in as 100 and then 300. The second pointer skips 200 values because a
        // frame is two of them.
        w.Write(s.data(), 100);
        w.Write(s.data() + 200, s.size() / 2 - 100);
        EXPECT_EQ(w.frames(), s.size() / 2);
        w.Close();
        w.Close();  // again: nothing
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    // Equal bytes mean equal headers too: the sizes written piece by piece must match those
    // EncodeWav works out from the full length.
    EXPECT_EQ(bytes, Wav(s, 2, 8000));
    WavContents back = ReadWav16(bytes);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.frequency, 8000);
    EXPECT_EQ(back.samples, s);
    // libsndfile reads it as it is.
    EXPECT_EQ(DecodeClip(bytes, "w").samples, s);
}

TEST(WavWriter, AFileThatCannotBeCreatedIsAnIOError) {
    EXPECT_THROW(WavWriter("/nonexistent-dir/x/out.wav", 2, 48000), IOException);
}

TEST(WavWriter, ReadWav16RefusesOtherFiles) {
    std::vector<std::uint8_t> good = Wav(Sine(440, 0.01));
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + 50);  // data chunk runs past the end
    std::vector<std::uint8_t> eightBit = good;
    // Byte 34 of a plain WAV header is the low byte of the bits per sample, so this turns 16 into
    // 8 and leaves the rest intact.
    eightBit[34] = 8;
    for (const auto& b : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(good.begin(), good.begin() + 12), cut, eightBit})
        EXPECT_THROW(ReadWav16(b), FormatException);
}

}  // namespace
}  // namespace vanta::audio::test
