/*
 * Walks the held bytes of a ReceiveBuffer from a cursor and reads a four-byte magic at each packet
 * start. Message and frame heads carry their payload size. On headed connections, rubbish is
 * skipped up to the next "HH0"; on other connections, anything else is read as a legacy prefix.
 * Each complete packet goes to the sink, decrypted first when the settings ask. An incomplete
 * packet stops the walk, and the unread tail moves to offset 0 so the next read can append to it.
 */
#include "session/app/packet_cutter.h"

#include <cstring>

#include "foundation/dlog.h"

namespace norvale::session {

using namespace wire;

namespace {
// Moves the bytes still to come to the front of a buffer large enough for a
// packet of `total` bytes, so that it can complete.
void growFor(ReceiveBuffer& rx, size_t cursor, size_t total) {
  // total exceeds bytes.size(), which is at least the held count, so copying the held bytes from
  // cursor fits; bytes already consumed before cursor are dropped.
  std::vector<uint8_t> bigger(total);
  std::memcpy(bigger.data(), rx.bytes.data() + cursor, static_cast<size_t>(rx.nBufAV_curPos));
  rx.bytes.swap(bigger);
}
}  // namespace

CutResult cutPackets(ReceiveBuffer& rx, const CutSettings& settings, PacketSink& sink) {
  size_t cursor = 0;
  bool moved = false;
  // A negative count is treated as an empty buffer.
  if (rx.nBufAV_curPos < 0) rx.nBufAV_curPos = 0;
  while (rx.nBufAV_curPos >= static_cast<int>(kHeadSize) && sink.keepCutting()) {
    uint8_t* p = rx.bytes.data() + cursor;
    const size_t avail = static_cast<size_t>(rx.nBufAV_curPos);
    // Kept in the buffer so the magic of the last head looked at stays visible after the call.
    rx.nHeadFlag = readU32(p);
    size_t total = 0;
    if (rx.nHeadFlag == kMagicMsg || rx.nHeadFlag == kMagicAV || rx.nHeadFlag == kMagicPlayback) {
      const int64_t size = *headPayloadSize({p, kHeadSize});
      if (size < 0 || size > kMaxPacketPayload) return CutResult::kBroken;
      total = kHeadSize + static_cast<size_t>(size);
      // For example, a 600000-byte packet in the initial 524288-byte buffer grows the buffer to
      // 600000 with the partial packet at its start, and cutting resumes on the next call once the
      // rest has arrived.
      if (total > rx.bytes.size()) {
        growFor(rx, cursor, total);
        return CutResult::kOk;
      }
      if (avail < total) break;
      uint8_t* payload = p + kHeadSize;
      if (rx.nHeadFlag == kMagicMsg) {
        const auto head = *readMsgHead({p, kHeadSize});
        // Connection-status messages stay unciphered; messages pass SIZE_MAX as the byte limit,
        // while frames pass kEncryptedPrefixBytes.
        if (settings.decryptMessages && head.nMsgType != E_MSG_CONN_STATUS && !settings.key.empty())
          cipherPayload({payload, static_cast<size_t>(size)}, settings.key, SIZE_MAX);
        sink.onMessage(head, payload);
      } else {
        if (settings.decryptFrames && !settings.key.empty())
          cipherPayload({payload, static_cast<size_t>(size)}, settings.key, kEncryptedPrefixBytes);
        sink.onFrame(p, static_cast<uint32_t>(total), kClientMark);
      }
    } else if (settings.headedOnly) {
      // Resynchronise on the next "HH0".
      size_t found = 0;
      for (size_t i = 1; i + 3 <= avail; ++i)
        if (p[i] == 'H' && p[i + 1] == 'H' && p[i + 2] == '0') {
          found = i;
          break;
        }
      DLOG_WARNING("must find HEAD of MSG_HEAD or AV_HEAD, nFound=", found);
      // No later "HH0" in the held bytes, so everything held is dropped.
      if (found == 0) {
        rx.nBufAV_curPos = 0;
        return CutResult::kOk;
      }
      // The bytes before the match are consumed like a packet, so the next pass starts at the
      // "HH0".
      total = found;
    } else {
      const auto prefix = readLegacyPrefix(std::span<const uint8_t, kPrefixSize>(p, kPrefixSize));
      total = kPrefixSize + prefix.length;
      if (total > rx.bytes.size()) {
        growFor(rx, cursor, total);
        return CutResult::kOk;
      }
      if (avail < total) break;
      sink.onFrame(p + kPrefixSize, prefix.length, prefix.kind);
    }
    cursor += total;
    rx.nBufAV_curPos -= static_cast<int>(total);
    moved = true;
  }
  // For example, with 180 bytes held and packets of 100 and 60, cursor ends at 160 and the 20
  // leftover bytes move to offset 0.
  if (moved && rx.nBufAV_curPos > 0)
    std::memmove(rx.bytes.data(), rx.bytes.data() + cursor, static_cast<size_t>(rx.nBufAV_curPos));
  return CutResult::kOk;
}

}  // namespace norvale::session
