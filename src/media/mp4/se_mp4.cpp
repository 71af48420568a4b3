/*
 * C entry points of the writer. Each handle call checks for NULL, then forwards to the MP4 method,
 * which takes that writer's lock. Create and Destroy own the object through new and delete. Init
 * keeps its text in one static buffer under a global mutex. AppendAACHead works without a handle.
 */
#include "media/mp4/se_mp4.h"

#include <cstring>
#include <mutex>
#include <new>
#include <span>

#include "media/audio/adts.h"
#include "media/mp4/mp4_writer.h"

using norvale::media::MP4;

namespace {

// Keeps concurrent Init calls from interleaving their copies.
std::mutex g_init_mutex;
char g_init_text[200];

MP4* writer(void* handle) { return static_cast<MP4*>(handle); }

}  // namespace

extern "C" {

int SEMP4_GetSdkVer(char* buffer, int length) { return MP4::SEMP4_GetSdkVer(buffer, length); }

int SEMP4_Init(const char* text) {
  std::lock_guard lock(g_init_mutex);
  // Clearing first and copying at most 199 bytes leaves the last byte a terminator.
  std::memset(g_init_text, 0, sizeof g_init_text);
  if (text) std::strncpy(g_init_text, text, sizeof g_init_text - 1);
  return 0;
}

int SEMP4_Uninit(void) { return 0; }

int SEMP4_PreGetWHFromIFrame(const uint8_t* bytes, int length, int* size, int count) {
  return MP4::PreGetWHFromIFrame(bytes, length, size, count);
}

int SEMP4_Create(void** handle) {
  if (!handle) return SEMP4_ERR_NO_HANDLE;
  // nothrow, so a shortage of memory gives an error code rather than an exception crossing into C.
  auto* w = new (std::nothrow) MP4();
  if (!w) return SEMP4_ERR_NO_HANDLE;
  *handle = w;
  return 0;
}

int SEMP4_Destroy(void** handle) {
  if (!handle || !*handle) return SEMP4_ERR_NO_HANDLE;
  delete writer(*handle);
  *handle = nullptr;
  return 0;
}

int SEMP4_OpenMp4File(void* handle, const char* path, int width, int height, int video_type, int sample_rate,
                      int channels, int audio_type, int rotation) {
  if (!handle) return SEMP4_ERR_NO_HANDLE;
  return writer(handle)->OpenMp4File(path, width, height, video_type, sample_rate, channels, audio_type,
                                     rotation);
}

int SEMP4_AddVideoFrame(void* handle, const uint8_t* data, int offset, int length, uint32_t time_stamp_ms,
                        int key_flag) {
  if (!handle) return SEMP4_ERR_NO_HANDLE;
  return writer(handle)->AddVideoFrame(data, offset, length, time_stamp_ms, key_flag);
}

int SEMP4_AddAudioFrame(void* handle, const uint8_t* data, int offset, int length, uint32_t time_stamp_ms) {
  if (!handle) return SEMP4_ERR_NO_HANDLE;
  return writer(handle)->AddAudioFrame(data, offset, length, time_stamp_ms);
}

int SEMP4_AddAudioFrame_ts(void* handle, const uint8_t* data, int offset, int length,
                           uint32_t time_stamp_ms) {
  if (!handle) return SEMP4_ERR_NO_HANDLE;
  return writer(handle)->AddAudioFrame_ts(data, offset, length, time_stamp_ms);
}

int SEMP4_CloseMp4File(void* handle) {
  if (!handle) return SEMP4_ERR_NO_HANDLE;
  return writer(handle)->CloseMp4File();
}

int SEMP4_AppendAACHead(int* rate_index, uint8_t* output, int sample_rate, const uint8_t* input,
                        int input_offset, int length) {
  if (!rate_index) return SEMP4_ERR_NO_RATE_INDEX;
  // The looked-up index is stored back through rate_index, so later calls with the same variable
  // skip the lookup.
  if (*rate_index < 0) *rate_index = norvale::media::adts_sampling_index(sample_rate);
  if (*rate_index < 0) return SEMP4_ERR_RATE_WITHOUT_INDEX;
  // The limit keeps head plus payload within what the ADTS frame-length field can state.
  if (!output || !input || input_offset < 0 || length < 0 ||
      length > norvale::media::kAdtsMaxFrameLength - static_cast<int>(norvale::media::kAdtsHeadSize))
    return SEMP4_ERR_AAC_LENGTH;
  std::span<std::uint8_t, norvale::media::kAdtsHeadSize> head(output, norvale::media::kAdtsHeadSize);
  // The frame length counts the 7-byte head: length 100 gives 107.
  if (!norvale::media::write_adts_head(head, norvale::media::kAacObjectTypeLc, *rate_index, 1, length + 7))
    return SEMP4_ERR_RATE_WITHOUT_INDEX;
  std::memmove(output + 7, input + input_offset, static_cast<std::size_t>(length));
  // The number of bytes now in output.
  return length + 7;
}

}  // extern "C"
