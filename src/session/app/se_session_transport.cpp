/*
 * Adapts SessionTransport to the SE_ interface. Each override makes one SE_ call, casting byte
 * pointers to the char pointers SE_ takes and filling in fixed arguments. It returns the SE_
 * result code, except that sessionMode returns the session's mode on success.
 */
#include "session/app/se_session_transport.h"

#include "p2p/SE_API.h"

namespace norvale::session {

namespace {
// The transport's own attempt loop bounds a connect; this has no further effect.
constexpr uint32_t kConnectTimeout = 15;
// SE_ buffers are char pointers; these casts change only the pointer type, not the bytes.
char* chars(uint8_t* p) { return reinterpret_cast<char*>(p); }
const char* chars(const uint8_t* p) { return reinterpret_cast<const char*>(p); }
}  // namespace

int SeSessionTransport::initialize() { return SE_Initialize(); }
int SeSessionTransport::deinitialize() { return SE_DeInitialize(); }
uint32_t SeSessionTransport::apiVersion() { return static_cast<uint32_t>(SE_GetAPIVersion()); }
int SeSessionTransport::setServInfo(const char* deviceId, const char* serverList) {
  return SE_SetServInfo(deviceId, serverList, 0);
}
int SeSessionTransport::connect(const char* deviceId, uint32_t flags, const char* lanAddress) {
  // Only flags and lanAddress come from the caller; the remaining arguments are fixed, with
  // kConnectTimeout as the timeout.
  return SE_Connect(deviceId, 0, kConnectTimeout, static_cast<int>(flags), lanAddress);
}
int SeSessionTransport::connectBreakBy(const char* deviceId) { return SE_Connect_Break_By(deviceId); }
int SeSessionTransport::sessionMode(int handle) {
  // Zero-initialised so no field holds stray values if the call fails.
  st_SE_SessionInfo info{};
  const int rc = SE_CheckSessionInfo(handle, &info);
  // A negative rc is returned before bMode is read, so failure codes never come back as modes.
  return rc < 0 ? rc : info.bMode;
}
int SeSessionTransport::readable(int handle, uint8_t channel) {
  // Channel 0 has its own SE_ call; every other channel goes through the channel-aware variant.
  return channel == 0 ? SE_GetP2PBufSizeUsed(handle, 1) : SE_GetP2PBufSizeUsedWithChannel(handle, channel, 1);
}
int SeSessionTransport::read(int handle, uint8_t* buffer, int* size) {
  // Returns whatever SE_Recv2 reports; *size carries the buffer capacity in and the count out, as
  // the interface describes.
  return SE_Recv2(handle, chars(buffer), size, 0);
}
int SeSessionTransport::send(int handle, const uint8_t* data, int size, uint8_t kind) {
  // kind reaches SE_Send unchanged, so the prefixing rule for kinds 0 and 1 is the session
  // interface's.
  return SE_Send(handle, chars(data), size, kind);
}
int SeSessionTransport::sendWithChannel(int handle, uint8_t channel, const uint8_t* data, int size) {
  return SE_SendWithChannel(handle, channel, chars(data), size);
}
int SeSessionTransport::recvWithChannel(int handle, uint8_t channel, uint8_t* buffer, int* size,
                                        int timeout_ms, uint8_t* kind) {
  // The millisecond timeout is cast to the unsigned type SE_RecvWithChannel takes.
  return SE_RecvWithChannel(handle, channel, chars(buffer), size, static_cast<uint32_t>(timeout_ms), kind);
}
int SeSessionTransport::close(int handle) { return SE_Close(handle); }
int SeSessionTransport::testStart(void* serverList, void* logPath) {
  // Both arguments are read as C strings, so callers must pass pointers to text.
  return SE_testStart(static_cast<const char*>(serverList), static_cast<const char*>(logPath));
}
int SeSessionTransport::testStop() { return SE_testStop(); }

}  // namespace norvale::session
