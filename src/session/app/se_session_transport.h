/*
 * Declares the production SessionTransport, whose overrides call into the SE_ interface. The
 * library holds it only as a SessionTransport, so tests can install another implementation through
 * setSessionTransport.
 */
#pragma once
// The device-session library's transport over the P2P session interface
// (SE_ calls): what the library runs on outside tests.

#include "session/app/session_transport.h"

namespace norvale::session {

// Marked final, so variations belong in separate SessionTransport implementations rather than
// subclasses of this one.
class SeSessionTransport final : public SessionTransport {
 public:
  int initialize() override;
  int deinitialize() override;
  uint32_t apiVersion() override;
  int setServInfo(const char* deviceId, const char* serverList) override;
  int connect(const char* deviceId, uint32_t flags, const char* lanAddress) override;
  int connectBreakBy(const char* deviceId) override;
  int sessionMode(int handle) override;
  int readable(int handle, uint8_t channel) override;
  int read(int handle, uint8_t* buffer, int* size) override;
  int send(int handle, const uint8_t* data, int size, uint8_t kind) override;
  int sendWithChannel(int handle, uint8_t channel, const uint8_t* data, int size) override;
  int recvWithChannel(int handle, uint8_t channel, uint8_t* buffer, int* size, int timeout_ms,
                      uint8_t* kind) override;
  int close(int handle) override;
  int testStart(void* serverList, void* logPath) override;
  int testStop() override;
};

}  // namespace norvale::session
