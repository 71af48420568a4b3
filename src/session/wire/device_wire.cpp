/*
 * Encodes and decodes the device-session wire records: message heads, the size field of each head
 * kind, the legacy prefix, the sign block, the connection state report, command payloads and the
 * audio start reply. Writers zero their whole output first, so bytes no field covers go out as
 * zeros. Readers check the span length, and for heads the magic, before reading any byte.
 * cipherPayload keys a new RC4 state on every call, so no stream position carries over between
 * payloads.
 */
#include "session/wire/device_wire.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "session/wire/md5.h"
#include "session/wire/rc4.h"

namespace norvale::session::wire {

std::string_view connStatusName(int32_t status) {
  switch (status) {
    case E_CONN_STATUS_UNKNOWN:
      return "E_CONN_STATUS_UNKNOWN";
    case E_CONN_STATUS_CONNECTING:
      return "E_CONN_STATUS_CONNECTING";
    case E_CONN_STATUS_WRONG_TOKEN:
      return "E_CONN_STATUS_WRONG_TOKEN";
    case E_CONN_STATUS_EXCEED_MAX_USER:
      return "E_CONN_STATUS_EXCEED_MAX_USER";
    case E_CONN_STATUS_OFFLINE:
      return "E_CONN_STATUS_OFFLINE";
    case E_CONN_STATUS_TIMEOUT:
      return "E_CONN_STATUS_TIMEOUT";
    case E_CONN_STATUS_DISCONNECT:
      return "E_CONN_STATUS_DISCONNECT";
    case E_CONN_STATUS_CONNECTED:
      return "E_CONN_STATUS_CONNECTED";
    default:
      return "";
  }
}

// Zeroing first leaves every byte the fields below do not cover at zero, including bytes 31 to 47
// after the sub-device index.
void writeMsgHead(std::span<uint8_t, kHeadSize> out, const MsgHead& h) {
  std::fill(out.begin(), out.end(), 0);
  writeU32(out.data(), kMagicMsg);
  out[4] = h.msgEncryption;
  out[5] = h.avEncryption;
  writeU16(out.data() + 6, h.nMsgType);
  writeU32(out.data() + 8, h.nMsgSize);
  writeFixedText(out.data() + 12, kSubDevIdSize, h.subDevId);
  out[30] = h.subDevIndex;
}

std::optional<MsgHead> readMsgHead(std::span<const uint8_t> in) {
  if (in.size() < kHeadSize || readU32(in.data()) != kMagicMsg) return std::nullopt;
  MsgHead h;
  h.msgEncryption = in[4];
  h.avEncryption = in[5];
  h.nMsgType = readU16(in.data() + 6);
  h.nMsgSize = readU32(in.data() + 8);
  h.subDevId = readFixedText(in.data() + 12, kSubDevIdSize);
  h.subDevIndex = in[30];
  return h;
}

// The size sits at a different offset for each magic. The message size stays unsigned, while the
// other two pass through int32_t, so a field of 0xFFFFFFFF gives -1 for HH02 and HH03 but
// 4294967295 for HH01.
std::optional<int64_t> headPayloadSize(std::span<const uint8_t> head) {
  if (head.size() < kHeadSize) return std::nullopt;
  switch (readU32(head.data())) {
    case kMagicMsg:
      return static_cast<int64_t>(readU32(head.data() + 8));
    case kMagicAV:
      return static_cast<int32_t>(readU32(head.data() + 12));
    case kMagicPlayback:
      return static_cast<int32_t>(readU32(head.data() + 8));
    default:
      return std::nullopt;
  }
}

// Writes a 24-bit little-endian length and then the kind byte: length 0x012345 with kind 7 gives
// the bytes 45 23 01 07. A longer length returns false before any byte is written.
bool writeLegacyPrefix(std::span<uint8_t, kPrefixSize> out, LegacyPrefix p) {
  if (p.length > kMaxLegacyLength) return false;
  out[0] = static_cast<uint8_t>(p.length);
  out[1] = static_cast<uint8_t>(p.length >> 8);
  out[2] = static_cast<uint8_t>(p.length >> 16);
  out[3] = p.kind;
  return true;
}

LegacyPrefix readLegacyPrefix(std::span<const uint8_t, kPrefixSize> in) {
  return {uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16, in[3]};
}

// For times 100 and 101 and key "k", the hashed text is "100:101:k". Bytes 0 to 15 hold its
// digest, 16 to 23 the two times, 24 the flag, and 25 to 31 stay zero.
std::array<uint8_t, kSignBlockSize> makeSignBlock(uint32_t time1, uint32_t time2, std::string_view accessKey,
                                                  bool authenticate) {
  std::string text = std::to_string(time1) + ":" + std::to_string(time2) + ":";
  text.append(accessKey.data(), accessKey.size());
  std::array<uint8_t, kSignBlockSize> block{};
  MD5String(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned int>(text.size()),
            block.data());
  writeU32(block.data() + 16, time1);
  writeU32(block.data() + 20, time2);
  block[24] = authenticate ? 1 : 0;
  return block;
}

std::array<uint8_t, kConnStatusSize> makeConnStatus(int32_t status, uint8_t mode) {
  std::array<uint8_t, kConnStatusSize> out{};
  writeU32(out.data(), static_cast<uint32_t>(status));
  out[4] = mode;
  return out;
}

std::optional<ConnStatus> readConnStatus(std::span<const uint8_t> in) {
  if (in.size() < 5) return std::nullopt;
  return ConnStatus{static_cast<int32_t>(readU32(in.data())), in[4]};
}

std::array<uint8_t, 4> codePayload(uint8_t code) { return {code, 0, 0, 0}; }

std::array<uint8_t, 16> ptzPayload(uint8_t command, uint8_t parameter) {
  std::array<uint8_t, 16> out{};
  out[0] = command;
  out[1] = parameter;
  return out;
}

std::optional<AudioParams> readAudioStartReply(std::span<const uint8_t> in) {
  if (in.size() < 8) return std::nullopt;
  return AudioParams{readU16(in.data() + 4), in[6], in[7]};
}

// An empty key, a key over 256 bytes or an empty payload leaves the payload unchanged. Only the
// first min(size, limit) bytes are ciphered, so a 5000-byte frame with limit 2048 keeps bytes 2048
// onward as they were.
void cipherPayload(std::span<uint8_t> payload, std::span<const uint8_t> key, std::size_t limit) {
  if (key.empty() || key.size() > 256 || payload.empty()) return;
  rc4_state st;
  rc4_ks(&st, key.data(), static_cast<int>(key.size()));
  const auto n = static_cast<int>(std::min(payload.size(), limit));
  // The stream is symmetric; the encrypting half serves both directions.
  rc4_encrypt(&st, payload.data(), payload.data(), n);
}

}  // namespace norvale::session::wire
