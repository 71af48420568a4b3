// deps: norvale::session
// Arbitrary bytes as a camera's channel-0 stream, arriving in pieces: the
// packet cutter must hand on only whole packets that lie inside its buffer
// and keep its count of held bytes within the buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "session/app/packet_cutter.h"

namespace {

using namespace norvale::session;

class CheckingSink final : public PacketSink {
 public:
  explicit CheckingSink(const ReceiveBuffer& rx) : rx_(rx) {}
  void onMessage(const wire::MsgHead& head, const uint8_t* payload) override {
    inside(payload, head.nMsgSize);
    touch(payload, head.nMsgSize);
  }
  void onFrame(const uint8_t* packet, uint32_t size, uint8_t) override {
    inside(packet, size);
    touch(packet, size);
  }
  bool keepCutting() override { return true; }
  uint32_t sum = 0;

 private:
  void inside(const uint8_t* p, size_t n) const {
    const uint8_t* begin = rx_.bytes.data();
    if (n > 0 && (p < begin || p + n > begin + rx_.bytes.size())) __builtin_trap();
  }
  void touch(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) sum += p[i];
  }
  const ReceiveBuffer& rx_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Byte 0: connection settings; byte 1: how the stream is cut into reads.
  static const uint8_t kKey[] = {'k', 'e', 'y'};
  CutSettings settings;
  settings.headedOnly = data[0] & 1;
  settings.decryptMessages = data[0] & 2;
  settings.decryptFrames = data[0] & 4;
  if (data[0] & 8) settings.key = kKey;
  const size_t piece = 1 + data[1];
  data += 2;
  size -= 2;

  ReceiveBuffer rx;
  CheckingSink sink(rx);
  for (size_t at = 0; at < size;) {
    const size_t room = rx.bytes.size() - static_cast<size_t>(rx.nBufAV_curPos);
    size_t n = size - at < piece ? size - at : piece;
    if (n > room) n = room;
    if (n == 0) break;  // a full buffer reads nothing
    std::memcpy(rx.bytes.data() + rx.nBufAV_curPos, data + at, n);
    rx.nBufAV_curPos += static_cast<int>(n);
    at += n;
    if (rx.nBufAV_curPos >= 4 && cutPackets(rx, settings, sink) == CutResult::kBroken) return 0;
    if (rx.nBufAV_curPos < 0 || static_cast<size_t>(rx.nBufAV_curPos) > rx.bytes.size()) __builtin_trap();
  }
  return 0;
}
