#pragma once
// Cuts the byte stream of a connection's channel 0 into device-session
// packets in place: "HH01" messages, "HH02"/"HH03" frames and, on
// connections that do not authenticate, legacy prefixed packets. Headed
// connections skip rubbish up to the next "HH0".
//
// Not thread-safe: one caller per buffer (the library's receive thread).

#include <cstdint>
#include <span>
#include <vector>

#include "session/wire/device_wire.h"

namespace norvale::session {

inline constexpr int kMaxAvBuf = 524288;  // initial receive buffer of a connection
// A 4K key frame can exceed the initial buffer, which then grows; heads
// announcing more than this are damage.
inline constexpr int64_t kMaxPacketPayload = 16 * 1024 * 1024;

struct ReceiveBuffer {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kMaxAvBuf);
  int nBufAV_curPos = 0;   // bytes held
  uint32_t nHeadFlag = 0;  // magic of the last head looked at
};

struct CutSettings {
  bool headedOnly = false;  // the sign block's authentication flag
  bool decryptMessages = false;
  bool decryptFrames = false;
  std::span<const uint8_t> key;
};

class PacketSink {
 public:
  virtual ~PacketSink() = default;
  // A message with its payload decrypted; the payload lives in the buffer.
  virtual void onMessage(const wire::MsgHead& head, const uint8_t* payload) = 0;
  // A headed frame with its head (kind 127), or a legacy payload and its kind.
  virtual void onFrame(const uint8_t* packet, uint32_t size, uint8_t kind) = 0;
  // False stops cutting (the library stops, or the session has gone).
  virtual bool keepCutting() = 0;
};

enum class CutResult {
  kOk,
  kBroken,  // a head announced a size no packet can have; the connection must end
};

// Hands every complete packet to the sink and keeps the rest at the front of the buffer.
CutResult cutPackets(ReceiveBuffer& rx, const CutSettings& settings, PacketSink& sink);

}  // namespace norvale::session
