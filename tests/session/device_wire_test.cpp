/*
 * Checks the device wire helpers byte by byte: the 48-byte message head, the AV head and
 * headPayloadSize for its variants, the 4-byte legacy prefix, command payloads, the sign block,
 * the connection state report, device parameters, the audio start reply and payload encryption.
 * Most tests write with one helper and read back with its partner. They pin fixed offsets and
 * little-endian integers, and check that short or unknown input is refused.
 */
#include "session/wire/device_wire.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "session/wire/md5.h"

namespace norvale::session::wire {
namespace {

// Narrows each int to one byte to build expected byte lists.
std::vector<uint8_t> bytes(std::initializer_list<int> b) { return std::vector<uint8_t>(b.begin(), b.end()); }

TEST(DeviceWire, MessageHeadIsByteExact) {
  std::array<uint8_t, kHeadSize> head{};
  writeMsgHead(head, MsgHead{0, 0, E_MSG_AUDIO_START, 0, "", kClientMark});
  std::vector<uint8_t> expect(48, 0);
  // "HH01" marks a message head. The type 260 sits little-endian at bytes 6 and 7 (0x0104),
  // kClientMark puts 127 at byte 30, and every other byte stays zero.
  expect[0] = 'H', expect[1] = 'H', expect[2] = '0', expect[3] = '1';
  expect[6] = 0x04, expect[7] = 0x01;  // 260
  expect[30] = 127;
  EXPECT_EQ(std::vector<uint8_t>(head.begin(), head.end()), expect);

  // A 22-character id is cut to the 18 bytes from offset 12 to 29, so a full-length id has no
  // terminator.
  writeMsgHead(head, MsgHead{1, 0, E_MSG_PTZ, 16, "ABCDEFGHIJKLMNOPQRSTUV", 127});
  EXPECT_EQ(std::string(head.begin() + 12, head.begin() + 30), "ABCDEFGHIJKLMNOPQR")
      << "18 bytes, no terminator";
  EXPECT_EQ(head[30], 127);
  auto back = readMsgHead(head);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->nMsgType, E_MSG_PTZ);
  EXPECT_EQ(back->nMsgSize, 16u);
  EXPECT_EQ(back->subDevId, "ABCDEFGHIJKLMNOPQR");
  // The first MsgHead field is read back as msgEncryption.
  EXPECT_EQ(back->msgEncryption, 1);
  // A head one byte short is refused.
  EXPECT_FALSE(readMsgHead(std::span<const uint8_t>(head.data(), 47)));
}

TEST(DeviceWire, AVHeadRoundTripsAndReadsSignedSize) {
  AVHead h;
  h.codec = kAVCodecG711A;
  h.sampleRate = 8000;
  h.channels = 1;
  h.payloadSize = 320;
  h.timestamp_ms = 0x0102030405060708ull;
  h.frameRate = 25;
  h.subDevId = "SUB1";
  std::array<uint8_t, kHeadSize> head{};
  writeAVHead(head, h);
  // "HH02" marks an AV head. The codec is little-endian at 6, the sample rate 8000 = 0x1F40 at 8,
  // the channel count at 11 and the payload size 320 = 0x0140 at 12. The timestamp follows at 16
  // in little-endian order, then the frame rate at 25 and the id from 26.
  EXPECT_EQ(std::vector<uint8_t>(head.begin(), head.begin() + 28),
            bytes({'H', 'H', '0', '2', 127, 0, 0x02, 0x01, 0x40, 0x1f, 0, 1,  0x40, 0x01,
                   0,   0,   8,   7,   6,   5, 4,    3,    2,    1,    0, 25, 'S',  'U'}));
  auto back = readAVHead(head);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->timestamp_ms, h.timestamp_ms);
  EXPECT_EQ(back->subDevId, "SUB1");
  EXPECT_EQ(headPayloadSize(head), 320);
  // 0xFFFFFFF0 read back as a signed 32-bit value is -16.
  writeU32(head.data() + 12, 0xFFFFFFF0u);
  EXPECT_EQ(headPayloadSize(head), -16) << "negative sizes stay visible to the receiver";
  head[3] = '3';
  writeU32(head.data() + 8, 77);
  EXPECT_EQ(headPayloadSize(head), 77) << "playback head carries its size at offset 8";
  // Any other variant character gives no size.
  head[3] = 'X';
  EXPECT_FALSE(headPayloadSize(head));
}

TEST(DeviceWire, LegacyPrefixAndCommandPayloads) {
  std::array<uint8_t, 4> p{};
  ASSERT_TRUE(writeLegacyPrefix(p, {16, 1}));
  // The length is written little-endian in bytes 0 to 2 and the kind in byte 3, so 16 gives 10 00
  // 00 followed by 01.
  EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.end()), bytes({0x10, 0, 0, 1}));
  ASSERT_TRUE(writeLegacyPrefix(p, {0, E_MSG_TF_TCP_OPEN}));
  EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.end()), bytes({0, 0, 0, 0x1F}));
  EXPECT_FALSE(writeLegacyPrefix(p, {1u << 24, 0})) << "lengths past 24 bits are refused, never cut";
  // The largest 24-bit length, 0xFFFFFF, reads back whole.
  auto r = readLegacyPrefix(std::span<const uint8_t, 4>(bytes({0xFF, 0xFF, 0xFF, 9}).data(), 4));
  EXPECT_EQ(r.length, 0xFFFFFFu);
  EXPECT_EQ(r.kind, 9);
  auto v = codePayload(3);
  // Command codes go out as 4-byte little-endian values.
  EXPECT_EQ(std::vector<uint8_t>(v.begin(), v.end()), bytes({3, 0, 0, 0}));
  // A PTZ payload is 16 bytes, with its two arguments in bytes 0 and 1.
  auto ptz = ptzPayload(4, 1);
  EXPECT_EQ(ptz[0], 4);
  EXPECT_EQ(ptz[1], 1);
  EXPECT_EQ(ptz.size(), 16u);
}

TEST(DeviceWire, SignBlockAndStateReport) {
  // The block starts with the MD5 of the two times and the key joined by colons, in decimal. Both
  // times follow as little-endian u32 values at 16 and 20.
  auto block = makeSignBlock(1700000000, 1700000001, "key123", true);
  unsigned char digest[16];
  const std::string text = "1700000000:1700000001:key123";
  MD5String(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned>(text.size()), digest);
  EXPECT_EQ(0, std::memcmp(block.data(), digest, 16));
  EXPECT_EQ(readU32(block.data() + 16), 1700000000u);
  EXPECT_EQ(readU32(block.data() + 20), 1700000001u);
  EXPECT_TRUE(signBlockAuthenticates(block));
  for (int i = 25; i < 32; ++i) EXPECT_EQ(block[i], 0);
  // With authenticate false, the block does not authenticate.
  EXPECT_FALSE(signBlockAuthenticates(makeSignBlock(1, 2, "", false)));

  auto report = makeConnStatus(E_CONN_STATUS_CONNECTED, 2);
  auto back = readConnStatus(report);
  ASSERT_TRUE(back);
  // E_CONN_STATUS_CONNECTED is reported as 10, and the mode 2 comes back with it.
  EXPECT_EQ(back->status, 10);
  EXPECT_EQ(back->mode, 2);
  EXPECT_EQ(readU32(report.data() + 4), 2u) << "bytes 4 to 7 also read as the mode";
  EXPECT_EQ(connStatusName(6), "E_CONN_STATUS_DISCONNECT");
  // Status 7 has no name and gives an empty string.
  EXPECT_EQ(connStatusName(7), "");
}

TEST(DeviceWire, DeviceParametersAndAudioReply) {
  // Three widths come first, then three heights, then the sample rate, each 16 bits. Heights start
  // at 6 and the sample rate at 12.
  tagMSG_DEV_PARAM_SET p{{1920, 640, 320}, {1080, 360, 180}, 16000, 16, 1, {}};
  auto raw = writeDevParam(p);
  EXPECT_EQ(readU16(raw.data()), 1920);
  EXPECT_EQ(readU16(raw.data() + 6), 1080);
  EXPECT_EQ(readU16(raw.data() + 12), 16000);
  auto back = readDevParam(raw);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->v_nHeight[2], 180);
  EXPECT_EQ(back->a_nChn, 1);
  // Ten bytes are too few for the parameters.
  EXPECT_FALSE(readDevParam(std::span<const uint8_t>(raw.data(), 10)));
  // The sample rate is read little-endian from bytes 4 and 5: 0x3E80 = 16000.
  auto audio = readAudioStartReply(bytes({0, 0, 0, 0, 0x80, 0x3e, 16, 1}));
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->sampleRate, 16000);
  // Three bytes are too short for a reply.
  EXPECT_FALSE(readAudioStartReply(bytes({0, 0, 0})));
}

TEST(DeviceWire, FrameEncryptionCoversTheFirst2048BytesWithAFreshStream) {
  const std::vector<uint8_t> key = {'k', 'e', 'y'};
  std::vector<uint8_t> a(5000, 0x5A), b(5000, 0x5A);
  cipherPayload(a, key, kEncryptedPrefixBytes);
  cipherPayload(b, key, kEncryptedPrefixBytes);
  EXPECT_EQ(a, b) << "each payload starts a fresh key stream";
  size_t changed = 0;
  for (size_t i = 0; i < 2048; ++i) changed += a[i] != 0x5A;
  // Most of the first 2048 bytes change, and from 2048 on the bytes are untouched.
  EXPECT_GT(changed, 2000u);
  for (size_t i = 2048; i < 5000; ++i) ASSERT_EQ(a[i], 0x5A) << i;
  // A second pass with the same key restores the original bytes.
  cipherPayload(a, key, kEncryptedPrefixBytes);
  EXPECT_EQ(a, std::vector<uint8_t>(5000, 0x5A));
  std::vector<uint8_t> small(600, 1);
  // A payload shorter than the prefix is covered whole.
  cipherPayload(small, key, kEncryptedPrefixBytes);
  size_t smallChanged = 0;
  for (auto x : small) smallChanged += x != 1;
  EXPECT_GT(smallChanged, 590u) << "a 600-byte payload is encrypted whole";
  std::vector<uint8_t> clear(10, 3);
  cipherPayload(clear, {}, kEncryptedPrefixBytes);
  EXPECT_EQ(clear, std::vector<uint8_t>(10, 3)) << "no key, no encryption";
}

}  // namespace
}  // namespace norvale::session::wire
