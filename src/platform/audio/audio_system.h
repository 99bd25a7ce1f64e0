// The mixer: one OpenAL Soft context for the process.
//
// Headless runs open a loopback device (ALC_SOFT_loopback) that mixes exactly one
// engine frame's worth of samples at the end of each frame, so what is heard
// depends only on the frames stepped, never on the wall clock; those samples go
// to a WAV file (the player's --audio-out) and, for tests, to memory. A window
// opens the real output device instead. Without a device (or when it fails) one
// warning is logged and everything plays silently: sources still run their
// clips' length, so scripts see the same isPlaying.
//
// Each frame, after the frame's scripts ran (Engine::onEndOfFrame), the listener
// takes the place of the enabled AudioListener (else the main camera), sources
// pass on their settings and position and refill their streams, and the loopback
// device renders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vanta::audio {

class WavWriter;

enum class AudioOutput { Silent, Loopback, Device };

class AudioSystem {
public:
    static constexpr int kLoopbackFrequency = 48000;

    // Stereo 16-bit loopback mixing at `frequency`. False (after one warning) when
    // OpenAL Soft cannot open it; the game then plays silently.
    static bool OpenLoopback(int frequency = kLoopbackFrequency);
    // The default output device; false (after one warning) when there is none.
    static bool OpenDevice();
    // Stops every voice and closes the device; the output is Silent afterwards.
    static void Close();
    static AudioOutput output() noexcept;
    static int frequency() noexcept;  // of the loopback device; 0 otherwise

    // The loopback device's samples also go to this file (stereo, 16-bit); null stops.
    // The writer is closed when replaced, by Close and by CloseWavOutput.
    static void set_wavOutput(std::unique_ptr<WavWriter> writer);
    // Closes the WAV file; throws IOException when its header cannot be finished.
    static void CloseWavOutput();
    // Keep the loopback device's samples in memory (tests).
    static void set_capture(bool on);
    static const std::vector<std::int16_t>& captured() noexcept;
    static void ClearCaptured();
    // Sample frames the loopback device rendered since it opened.
    static std::uint64_t renderedFrames() noexcept;

    // Closed, silent, no capture, full master volume, not paused.
    static void ResetForTests();

    // One frame of dt seconds; the engine hook calls it. Public for tests that drive it.
    static void Update(float dt);
};

}  // namespace vanta::audio
