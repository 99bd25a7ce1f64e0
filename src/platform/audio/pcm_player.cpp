/*
 * Plays blocks of samples on one OpenAL source as they are queued and reports how many seconds
 * have been played. Queue fills a buffer and appends it, Update takes back the finished ones for
 * reuse, and played() adds the reclaimed frames to the source's offset. With no source or context
 * the same calls only keep a clock that Update advances. The constructor enters the player in the
 * shared state's list and the destructor takes it out.
 */
#include "platform/audio/pcm_player.h"

#include <algorithm>

#include "platform/audio/audio_internal.h"

namespace vanta::audio {

// Anything but two channels counts as mono, and a rate of 0 or less becomes 48000, which keeps the
// divisions by m_Frequency valid.
PcmPlayer::PcmPlayer(int channels, int frequency) : m_Channels(channels == 2 ? 2 : 1), m_Frequency(frequency > 0 ? frequency : 48000) {
    AudioSystemState& g = AudioSystemState::Get();
    g.Hook();
    g.players.push_back(this);
    if (g.context) {
        alGetError();
        alGenSources(1, &m_Source);
        if (alGetError() != AL_NO_ERROR) m_Source = 0;
        if (m_Source) {
            // Position zero relative to the listener, so moving the listener does not change the
            // sound.
            alSourcei(m_Source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(m_Source, AL_POSITION, 0, 0, 0);
        }
    }
}

PcmPlayer::~PcmPlayer() {
    AudioSystemState& g = AudioSystemState::Get();
    auto& list = g.players;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (m_Source && g.context) {
        alSourceStop(m_Source);
        // OpenAL refuses to delete a buffer that is still attached to a source, so the queue is
        // emptied first.
        alSourcei(m_Source, AL_BUFFER, 0);
        alDeleteSources(1, &m_Source);
        for (unsigned b : m_Chunks) alDeleteBuffers(1, &b);
        for (unsigned b : m_Free) alDeleteBuffers(1, &b);
    }
}

void PcmPlayer::Queue(const std::int16_t* samples, std::size_t frames) {
    if (m_Stopped || frames == 0) return;
    // Counted before the device check, so pending() also works silently.
    m_QueuedFrames += frames;
    if (!m_Source || !AudioSystemState::Get().context) return;
    ALuint b = 0;
    if (!m_Free.empty()) {
        b = m_Free.back();
        m_Free.pop_back();
    } else {
        alGenBuffers(1, &b);
    }
    alBufferData(b, m_Channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples,
                 static_cast<ALsizei>(frames * m_Channels * sizeof(std::int16_t)), m_Frequency);
    alSourceQueueBuffers(m_Source, 1, &b);
    m_Chunks.push_back(b);
    m_ChunkFrames.push_back(frames);
    ALint state = AL_STOPPED;
    alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && !AudioSystemState::Get().pause) alSourcePlay(m_Source);
}

double PcmPlayer::played() const {
    if (!m_Source || !AudioSystemState::Get().context)
        return std::min(m_SilentPlayed, static_cast<double>(m_QueuedFrames) / m_Frequency);
    ALint offset = 0;
    alGetSourcei(m_Source, AL_SAMPLE_OFFSET, &offset);
    ALint state = AL_STOPPED;
    alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
    // The offset counts from the oldest chunk still queued, so reclaimed frames are added: 2048
    // done and an offset of 500 give 2548 frames.
    std::uint64_t frames = m_DoneFrames + static_cast<std::uint64_t>(offset);
    // A source that ran dry has played everything it was given.
    if (state == AL_STOPPED) {
        frames = m_DoneFrames;
        for (std::size_t f : m_ChunkFrames) frames += f;
    }
    return static_cast<double>(frames) / m_Frequency;
}

// Makes OpenAL calls without checking for a context, so it has to run while the context is still
// current.
void PcmPlayer::Detach() {
    if (m_Source) {
        alSourceStop(m_Source);
        alSourcei(m_Source, AL_BUFFER, 0);
        alDeleteSources(1, &m_Source);
        for (unsigned b : m_Chunks) alDeleteBuffers(1, &b);
        for (unsigned b : m_Free) alDeleteBuffers(1, &b);
    }
    m_Source = 0;
    m_Chunks.clear();
    m_Free.clear();
    m_ChunkFrames.clear();
    // What was queued counts as played from here, at the frames' pace.
    m_SilentPlayed = static_cast<double>(m_DoneFrames) / m_Frequency;
}

void PcmPlayer::Stop() {
    m_Stopped = true;
    if (m_Source && AudioSystemState::Get().context) alSourceStop(m_Source);
}

void PcmPlayer::Update(float dt) {
    if (!m_Source || !AudioSystemState::Get().context) {
        if (!AudioSystemState::Get().pause && !m_Stopped) m_SilentPlayed += dt;
        return;
    }
    ALint processed = 0;
    alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed && !m_Chunks.empty(); ++i) {
        ALuint b = 0;
        alSourceUnqueueBuffers(m_Source, 1, &b);
        m_Chunks.pop_front();
        // Moving the frames over keeps played() steady: an offset of 1500 with a finished
        // 1024-frame chunk becomes 1024 plus 476.
        m_DoneFrames += m_ChunkFrames.front();
        m_ChunkFrames.pop_front();
        m_Free.push_back(b);
    }
}

}  // namespace vanta::audio
