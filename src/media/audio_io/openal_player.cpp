#include "media/audio_io/openal_player.h"

#include <chrono>
#include <thread>

#include <AL/al.h>
#include <AL/alc.h>

namespace norvale::media {
namespace {

// The one output device and context of the process, kept while any player
// holds it. OpenAL's current context is process-wide, so players share it.
std::mutex g_output_mutex;

struct SharedOutput {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  ~SharedOutput() {
    // Under the lock, so a new output is never opened while this one closes.
    std::lock_guard lock(g_output_mutex);
    if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    if (context) alcDestroyContext(context);
    if (device) alcCloseDevice(device);
  }
};

std::weak_ptr<SharedOutput> g_output;

std::shared_ptr<SharedOutput> acquire_output() {
  std::lock_guard lock(g_output_mutex);
  if (auto out = g_output.lock()) return out;
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) return nullptr;
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return nullptr;
  }
  alSpeedOfSound(1.0f);
  alDopplerVelocity(1.0f);
  alDopplerFactor(1.0f);
  auto out = std::make_shared<SharedOutput>();
  out->device = device;
  out->context = context;
  g_output = out;
  return out;
}

}  // namespace

OpenALPlayer::~OpenALPlayer() { cleanOpenAL(); }

void OpenALPlayer::initOpenALWithParams(int format, int sample_rate) {
  m_audioFormat = format;
  m_sampleRate = sample_rate;
  std::lock_guard lock(m_lockPlay);
  if (source_open_) return;
  auto output = acquire_output();
  if (!output) return;
  alGetError();
  ALuint source = 0;
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) return;
  alSourcef(source, AL_PITCH, 1.0f);
  alSourcef(source, AL_GAIN, 1.0f);
  alSourcei(source, AL_LOOPING, AL_FALSE);
  alSourcei(source, AL_SOURCE_TYPE, AL_STREAMING);
  m_alHandle = source;
  m_nCountQueBuf = 0;
  device_ = std::move(output);
  source_open_ = true;
}

int OpenALPlayer::playAudioWithBuffer(const std::uint8_t* data, std::uint32_t length) {
  if (!data || length == 0) return m_nCountQueBuf;
  {
    std::lock_guard lock(m_lockPlay);
    // Mute: nothing can play, so nothing may wait.
    if (!source_open_) return 0;
    ALint state = 0;
    alGetSourcei(m_alHandle, AL_SOURCE_STATE, &state);
    // Restarting a stopped source plays its whole queue again from the
    // front: blocks that already played before it ran dry, or were stopped,
    // go first, so the queue is emptied of them.
    if (state == AL_STOPPED) takeBackPlayed();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, m_audioFormat, data, static_cast<ALsizei>(length), m_sampleRate);
    alSourceQueueBuffers(m_alHandle, 1, &buffer);
    if (state != AL_PLAYING) alSourcePlay(m_alHandle);
    ++m_nCountQueBuf;
  }
  if (m_nCountQueBuf > 3) {
    while (updateQueueBuffer() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return m_nCountQueBuf;
}

int OpenALPlayer::updateQueueBuffer() {
  if (!source_open_) return -1;
  ALint state = 0;
  alGetSourcei(m_alHandle, AL_SOURCE_STATE, &state);
  if (state == AL_STOPPED) return -1;
  return takeBackPlayed() > 0 ? 1 : 0;
}

int OpenALPlayer::takeBackPlayed() {
  ALint processed = 0;
  alGetSourcei(m_alHandle, AL_BUFFERS_PROCESSED, &processed);
  int taken = 0;
  while (processed-- > 0) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(m_alHandle, 1, &buffer);
    alDeleteBuffers(1, &buffer);
    --m_nCountQueBuf;
    ++taken;
  }
  return taken;
}

void OpenALPlayer::stopPlay() {
  std::lock_guard lock(m_lockPlay);
  if (source_open_) alSourceStop(m_alHandle);
}

void OpenALPlayer::cleanOpenAL() {
  std::lock_guard lock(m_lockPlay);
  if (!source_open_) return;
  alSourceStop(m_alHandle);
  // A stopped source counts every queued buffer as processed.
  takeBackPlayed();
  alDeleteSources(1, &m_alHandle);
  m_alHandle = 0;
  m_nCountQueBuf = 0;
  source_open_ = false;
  device_.reset();
}

}  // namespace norvale::media
