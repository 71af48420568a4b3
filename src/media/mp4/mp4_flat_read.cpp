// The flat interface of the MP4 reader, the RTSP client, the TS conversion's
// service functions.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

#include "media/mp4/mp4_read.h"
#include "media/mp4/mp4_writer.h"
#include "media/mp4/rtsp_client.h"
#include "media/mp4/se_mp4.h"

using norvale::media::MP4;
using norvale::media::MP4Read;
using norvale::media::RTSP;

namespace {

// The handle must come from SEMP4Read_Create, because the cast does not check it.
MP4Read* reader(void* handle) { return static_cast<MP4Read*>(handle); }
RTSP* client(void* handle) { return static_cast<RTSP*>(handle); }

// The longest text between the quotes that is looked at.
constexpr std::size_t kScanWindow = 128;

}  // namespace

extern "C" {

int SEMP4Read_Create(void** handle) {
  if (!handle) return SEMP4_ERR_NO_HANDLE;
  // A failed allocation also reports SEMP4_ERR_NO_HANDLE and leaves *handle untouched.
  auto* r = new (std::nothrow) MP4Read();
  if (!r) return SEMP4_ERR_NO_HANDLE;
  *handle = r;
  return 0;
}

int SEMP4Read_Destroy(void** handle) {
  if (!handle || !*handle) return SEMP4_ERR_NO_HANDLE;
  // Clearing *handle makes a second Destroy with the same pointer return SEMP4_ERR_NO_HANDLE.
  delete reader(*handle);
  *handle = nullptr;
  return 0;
}

int SEMP4Read_OpenMp4File(void* handle, const char* path, MP4ReadInfo* info) {
  if (!handle) return SEMP4_ERR_NO_HANDLE;
  return reader(handle)->OpenMp4File(path, info);
}

int SEMP4Read_CloseMp4File(void* handle) {
  if (!handle) return SEMP4_ERR_NO_HANDLE;
  return reader(handle)->CloseMp4File();
}

int SEMP4Read_SetBeginPos(void* handle, int seconds) {
  if (!handle) return SEMP4_ERR_NO_HANDLE;
  return reader(handle)->SetBeginPos(seconds);
}

int SEMP4Read_ReadOneFrame(void* handle, uint8_t* buffer, int size) {
  if (!handle) return SEMP4_ERR_NO_HANDLE;
  return reader(handle)->ReadOneFrame(buffer, size);
}

int RTSP_Create(void** handle, RTSP_FrameCallback callback, void* user) {
  if (!handle) return SEMP4_ERR_NO_HANDLE;
  auto* c = new (std::nothrow) RTSP(callback, user);
  if (!c) return SEMP4_ERR_NO_HANDLE;
  *handle = c;
  return 0;
}

int RTSP_Destroy(void** handle) {
  if (!handle || !*handle) return SEMP4_ERR_NO_HANDLE;
  delete client(*handle);
  *handle = nullptr;
  return 0;
}

int RTSP_OpenUrl(void* handle, const char* url, const char* /*unused*/) {
  if (!handle) return SEMP4_ERR_NO_HANDLE;
  return client(handle)->RTSP_OpenUrl(url);
}

int RTSP_CloseUrl(void* handle) {
  if (!handle) return SEMP4_ERR_NO_HANDLE;
  return client(handle)->RTSP_CloseUrl();
}

int RTSP_ResetUrl(void* handle, const char* url) {
  if (!handle) return SEMP4_ERR_NO_HANDLE;
  return client(handle)->RTSP_ResetUrl(url);
}

int RTSP_GetSdkVer(char* buffer, int length) { return MP4::SEMP4_GetSdkVer(buffer, length); }

void mp4pub_Sleep(int ms) {
  // Zero or negative values return at once.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint32_t mp4pub_GetTickCount(void) {
  // Wall-clock milliseconds since the epoch cut to 32 bits: the value wraps about every 49.7 days
  // and follows changes to the system clock.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

int mp4pub_SscanfString(const char* text, const char* key, char* output, int output_size) {
  // Output is cleared first, so every 0 result leaves an empty string.
  if (output && output_size > 0) std::memset(output, 0, static_cast<std::size_t>(output_size));
  if (!text || !key || !output || output_size <= 0) return 0;
  const std::size_t key_len = std::strlen(key);
  for (const char* at = std::strstr(text, key); at; at = std::strstr(at + 1, key)) {
    // Only an occurrence followed directly by a quote counts, so key id= finds cam1 in id="cam1"
    // and skips other matches.
    if (at[key_len] != '"') continue;
    const char* begin = at + key_len + 1;
    // strnlen bounds memchr to the end of the string or 129 characters, whichever comes first.
    const void* close = std::memchr(begin, '"', strnlen(begin, kScanWindow + 1));
    // A quoted value with no closing quote in that window ends the search without trying later
    // occurrences.
    if (!close) return 0;
    const auto n = static_cast<std::size_t>(static_cast<const char*>(close) - begin);
    // The text and its terminator must fit: a longer one is not cut short.
    if (n > kScanWindow || n + 1 > static_cast<std::size_t>(output_size)) return 0;
    std::memcpy(output, begin, n);
    output[n] = '\0';
    return 1;
  }
  return 0;
}

int mp4pub_SscanfInt(const char* text, const char* key, int* output) {
  if (!text || !key || !output) return 0;
  const char* at = std::strstr(text, key);
  if (!at) return 0;
  *output = static_cast<int>(std::strtol(at + std::strlen(key), nullptr, 10));
  return 1;
}

void mp4pub_CloseSocket(int* socket) {
  // Negative descriptors count as already closed; after shutdown and close the descriptor is set
  // to -1, so a repeated call returns at once.
  if (!socket || *socket < 0) return;
  ::shutdown(*socket, SHUT_RDWR);
  ::close(*socket);
  *socket = -1;
}

}  // extern "C"
