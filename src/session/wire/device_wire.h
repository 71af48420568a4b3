#pragma once
// The device-session wire format spoken on a P2P session's channels:
// 48-byte message ("HH01") and playback ("HH03") heads beside the media
// layer's audio/video head ("HH02"), the legacy 4-byte prefix, the 32-byte
// sign block, the connection state report and the small command payloads.
// Every number is little-endian; fixed-size texts are NUL-padded and read to
// at most their field size.
//
// Writers fill caller buffers of the stated size; readers take a span and
// answer std::nullopt when it is too short or carries the wrong magic.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "media/pipeline/av_head.h"
#include "media/pipeline/dev_param.h"
#include "media/pipeline/wire_fields.h"

namespace norvale::session::wire {

// The frame head, the device-parameter record, the codec numbers and the
// field helpers are the media layer's; the session frames and sends them.
using media::AVHead;
using media::kClientMark;
using media::kMagicAV;
using media::kMagicPlayback;
using media::kSubDevIdSize;
using media::readAVHead;
using media::writeAVHead;
using enum media::CameraCodec;
using media::kDevParamSize;
using media::readDevParam;
using media::readFixedText;
using media::readU16;
using media::readU32;
using media::readU64;
using media::tagMSG_DEV_PARAM_SET;
using media::writeDevParam;
using media::writeFixedText;
using media::writeU16;
using media::writeU32;
using media::writeU64;

// Every head of the protocol is as long as the frame head.
inline constexpr std::size_t kHeadSize = media::kAVHeadSize;
inline constexpr std::size_t kPrefixSize = 4;
inline constexpr std::size_t kSignBlockSize = 32;
inline constexpr std::size_t kConnStatusSize = 56;
inline constexpr uint32_t kMagicMsg = 0x31304848;  // "HH01"
inline constexpr uint32_t kMaxLegacyLength = 0xFFFFFF;
inline constexpr std::size_t kEncryptedPrefixBytes = 2048;

enum MsgType : uint16_t {
  E_MSG_WAKEUP = 144,
  E_MSG_WAKEUP_RESP = 145,
  E_MSG_SLEEP = 146,
  E_MSG_DEV_PARAM = 149,
  E_MSG_AUTH = 150,
  MSG_AUTH_RESP = 151,
  E_MSG_CONN_STATUS = 153,
  E_MSG_VIDEO_START = 256,
  E_MSG_VIDEO_START_RESP = 257,
  E_MSG_VIDEO_STOP = 258,
  E_MSG_AUDIO_START = 260,
  E_MSG_AUDIO_START_RESP = 261,
  E_MSG_AUDIO_STOP = 262,
  E_MSG_TALK_START = 264,
  E_MSG_TALK_START_RESP = 265,
  E_MSG_TALK_DATA = 266,
  E_MSG_TALK_STOP = 268,
  E_MSG_VIDEO_QUALITY = 270,
  E_MSG_PTZ = 272,
  E_MSG_TF_CARD = 294,
  E_MSG_BATTERY_UPGRADE = 514,
  E_MSG_BATTERY_REFACTORY = 516,
  E_MSG_BATTERY_SNAPSHOT = 518,
};

enum TunnelCommand : uint8_t { E_MSG_TF_TCP_CLOSE = 15, E_MSG_TF_TCP_OPEN = 31 };

enum E_CONN_STATUS : int32_t {
  E_CONN_STATUS_UNKNOWN = 0,
  E_CONN_STATUS_CONNECTING = 1,
  E_CONN_STATUS_WRONG_TOKEN = 2,
  E_CONN_STATUS_EXCEED_MAX_USER = 3,
  E_CONN_STATUS_OFFLINE = 4,
  E_CONN_STATUS_TIMEOUT = 5,
  E_CONN_STATUS_DISCONNECT = 6,
  E_CONN_STATUS_CONNECTED = 10,
};

// The log name of a state code, or "" for codes without one.
std::string_view connStatusName(int32_t status);

struct MsgHead {  // tagMSGHead
  uint8_t msgEncryption = 0;
  uint8_t avEncryption = 0;
  uint16_t nMsgType = 0;
  uint32_t nMsgSize = 0;
  std::string subDevId;
  uint8_t subDevIndex = kClientMark;
};
void writeMsgHead(std::span<uint8_t, kHeadSize> out, const MsgHead& head);
std::optional<MsgHead> readMsgHead(std::span<const uint8_t> in);

// The payload size a packet head announces ("HH02" at offset 12, "HH03" at
// offset 8, "HH01" at offset 8 unsigned), or none for other magics. Signed so
// a receiver can refuse negative sizes.
std::optional<int64_t> headPayloadSize(std::span<const uint8_t> head);

struct LegacyPrefix {
  uint32_t length = 0;  // 24 bits
  uint8_t kind = 0;
};
// False when the length does not fit in 24 bits.
bool writeLegacyPrefix(std::span<uint8_t, kPrefixSize> out, LegacyPrefix prefix);
LegacyPrefix readLegacyPrefix(std::span<const uint8_t, kPrefixSize> in);

// The sign block: MD5 of "%u:%u:%s" (time 1, time 2, access key), the two
// times and the authentication flag.
std::array<uint8_t, kSignBlockSize> makeSignBlock(uint32_t time1, uint32_t time2, std::string_view accessKey,
                                                  bool authenticate);
inline bool signBlockAuthenticates(std::span<const uint8_t, kSignBlockSize> block) { return block[24] != 0; }

std::array<uint8_t, kConnStatusSize> makeConnStatus(int32_t status, uint8_t mode);
struct ConnStatus {
  int32_t status = 0;
  uint8_t mode = 0;
};
std::optional<ConnStatus> readConnStatus(std::span<const uint8_t> in);

// Command payloads the client sends.
std::array<uint8_t, 4> codePayload(uint8_t code);  // video start (resolution), quality
std::array<uint8_t, 16> ptzPayload(uint8_t command, uint8_t parameter);

// The audio parameters of an audio start reply (bytes 4 to 7).
struct AudioParams {
  uint16_t sampleRate = 0;
  uint8_t dataBits = 0;
  uint8_t channels = 0;
};
std::optional<AudioParams> readAudioStartReply(std::span<const uint8_t> in);

// RC4 over a payload with a freshly keyed stream; `limit` bytes at most
// (messages: the whole payload; frames and tunnel packets: 2048).
void cipherPayload(std::span<uint8_t> payload, std::span<const uint8_t> key, std::size_t limit);

}  // namespace norvale::session::wire
