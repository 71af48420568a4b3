// Record readers and the receive-all validity rule.
#include <gtest/gtest.h>

#include "p2p/pppp_proto.h"
#include "wire_support.h"

namespace norvale::p2p::test {
namespace {

const char* const kDid = "ABC-123456-DEFGH";

// Builds the 76-byte record with num big-endian, matching the layout the senders write.
Bytes DidRec(const char* prefix, uint32_t num, const char* did) {
  Bytes num_bytes = {static_cast<uint8_t>(num >> 24), static_cast<uint8_t>(num >> 16),
                     static_cast<uint8_t>(num >> 8), static_cast<uint8_t>(num)};
  return Text(prefix, 8) + num_bytes + Text(did, 64);
}

TEST(WireReaders, AddressRecordWorkedExample) {
  const sockaddr_in addr = MakeAddr("192.168.1.20", 32108);
  uint8_t record[16];
  htonAddr(&addr, record);
  EXPECT_EQ(Hex(Bytes(record, record + 16)), Hex(H("00 02 6C 7D 14 01 A8 C0") + Z(8)));
  sockaddr_in back{};
  ASSERT_EQ(PPPP_Proto_Read_AddrRecord(record, 16, &back), 0);
  EXPECT_EQ(AddrText(back), "192.168.1.20");
  EXPECT_EQ(ntohs(back.sin_port), 32108);
  // Reading needs all 16 bytes, so 15 gives -1.
  EXPECT_EQ(PPPP_Proto_Read_AddrRecord(record, 15, &back), -1);
}

// The *1 readers accept either the 76-byte record, reporting algorithm 0, or the 88-byte form,
// reading byte 76 as the algorithm. algo starts at 9 to show that 0 is written rather than left as
// it was.
TEST(WireReaders, DeviceIdRecordsAndTheirAlgorithmByte) {
  const Bytes rec76 = DidRec("zqy", 7, kDid);
  Bytes rec88 = rec76 + Z(12);
  rec88[76] = 1;
  using Reader1 = int (*)(const uint8_t*, uint16_t, char*, uint32_t*, char*, uint8_t*);
  for (Reader1 read : {&PPPP_Proto_Read_PunchPkt1, &PPPP_Proto_Read_PunchPkt1_dmcast,
                       &PPPP_Proto_Read_P2PRdy1, &PPPP_Proto_Read_RlyRdy1}) {
    char prefix[8], did[64];
    uint32_t num = 0;
    uint8_t algo = 9;
    ASSERT_EQ(read(rec76.data(), 76, prefix, &num, did, &algo), 0);
    EXPECT_STREQ(prefix, "zqy");
    EXPECT_EQ(num, 7u);
    EXPECT_STREQ(did, kDid);
    EXPECT_EQ(algo, 0);
    ASSERT_EQ(read(rec88.data(), 88, prefix, &num, did, &algo), 0);
    EXPECT_EQ(algo, 1);
    // One byte short of the record is refused.
    EXPECT_EQ(read(rec76.data(), 75, prefix, &num, did, &algo), -1);
  }
  using Reader = int (*)(const uint8_t*, uint16_t, char*, uint32_t*, char*);
  // These readers take the 76-byte record alone and refuse a 10-byte payload.
  for (Reader read :
       {&PPPP_Proto_Read_PunchPkt, &PPPP_Proto_Read_P2PRdy, &PPPP_Proto_Read_RlyRdy,
        &PPPP_Proto_Read_ListReq1, &PPPP_Proto_Read_SDevLgn, &PPPP_Proto_Read_MGMDumpLoginDID1}) {
    char prefix[8], did[64];
    uint32_t num = 0;
    ASSERT_EQ(read(rec76.data(), 76, prefix, &num, did), 0);
    EXPECT_STREQ(did, kDid);
    EXPECT_EQ(read(rec76.data(), 10, prefix, &num, did), -1);
  }
}

// With no NUL in the input, the reader keeps 7 of the 8 prefix bytes and 63 of the 64 id bytes and
// terminates each.
TEST(WireReaders, UnterminatedTextFieldsAreReadTerminated) {
  Bytes rec(76, 'A');  // no NUL anywhere
  char prefix[8], did[64];
  uint32_t num = 0;
  ASSERT_EQ(PPPP_Proto_Read_PunchPkt(rec.data(), 76, prefix, &num, did), 0);
  EXPECT_EQ(std::string(prefix), std::string(7, 'A'));
  EXPECT_EQ(std::string(did), std::string(63, 'A'));
}

// Each Write_ fills buf, and the matching Read_, given that message's size constant, returns the
// same fields. AddrIsTheSame returns 0 for equal addresses.
TEST(WireReaders, RecordsReadBackWhatTheWritersWrote) {
  const sockaddr_in relay = MakeAddr("10.0.0.7", 5000);
  uint8_t buf[128];
  char prefix[8], did[64];
  uint32_t num = 0, magic = 0;

  PPPP_Proto_Write_P2PReq(buf, "zqy", 9, kDid, 1, &relay);
  uint8_t variant = 0;
  sockaddr_in local{};
  ASSERT_EQ(PPPP_Proto_Read_P2PReq(buf, PPPP_P2PREQ_SIZE, prefix, &num, did, &variant, &local), 0);
  EXPECT_EQ(std::string(prefix) + "/" + did, std::string("zqy/") + kDid);
  EXPECT_EQ(variant, 1);
  EXPECT_EQ(AddrIsTheSame(&local, &relay), 0);

  PPPP_Proto_Write_RlyReq(buf, "zqy", 9, kDid, &relay, 0xDEADBEEF);
  sockaddr_in got_relay{};
  ASSERT_EQ(PPPP_Proto_Read_RlyReq(buf, PPPP_RLY_REQ_SIZE, prefix, &num, did, &got_relay, &magic), 0);
  EXPECT_EQ(magic, 0xDEADBEEFu);
  EXPECT_EQ(AddrIsTheSame(&got_relay, &relay), 0);
  // 95 is one short of the 96-byte relay request.
  EXPECT_EQ(PPPP_Proto_Read_RlyReq(buf, 95, prefix, &num, did, &got_relay, &magic), -1);

  PPPP_Proto_Write_RlyTo(buf, &relay, 42);
  ASSERT_EQ(PPPP_Proto_Read_RlyTo(buf, PPPP_RLY_TO_SIZE, &got_relay, &magic), 0);
  EXPECT_EQ(magic, 42u);

  uint16_t port = 0;
  PPPP_Proto_Write_RlyPortAck(buf, 77, 40000);
  // The RlyPortAck payload is 8 bytes, giving the magic and then the port.
  ASSERT_EQ(PPPP_Proto_Read_RlyPortAck(buf, 8, &magic, &port), 0);
  EXPECT_EQ(magic, 77u);
  EXPECT_EQ(port, 40000);

  int8_t role = 0;
  uint8_t algo = 0;
  PPPP_Proto_Write_RlyPkt(buf, "zqy", 9, kDid, 1, 55, 1);
  ASSERT_EQ(PPPP_Proto_Read_RlyPkt(buf, PPPP_RLY_PKT_SIZE, prefix, &num, did, &role, &magic, &algo), 0);
  EXPECT_EQ(role, 1);
  EXPECT_EQ(magic, 55u);
  EXPECT_EQ(algo, 1);
  // The relay takes exactly 84 bytes.
  EXPECT_EQ(PPPP_Proto_Read_RlyPkt(buf, 83, prefix, &num, did, &role, &magic, &algo), -1);
  EXPECT_EQ(PPPP_Proto_Read_RlyPkt(buf, 85, prefix, &num, did, &role, &magic, &algo), -1);

  const uint8_t version[3] = {3, 0, 9};
  uint8_t got_version[3] = {};
  int8_t nat = 0;
  PPPP_Proto_Write_DevLgn(buf, "zqy", 9, kDid, 3, version, &relay);
  // Reads back nat 3, the three version bytes and the LAN address written above.
  ASSERT_EQ(PPPP_Proto_Read_DevLgn(buf, PPPP_DEV_LGN_SIZE, prefix, &num, did, &nat, got_version, &local), 0);
  EXPECT_EQ(nat, 3);
  EXPECT_EQ(got_version[2], 9);
  EXPECT_EQ(AddrIsTheSame(&local, &relay), 0);

  uint32_t v1 = 0, v2 = 0;
  PPPP_Proto_Write_RSLgn(buf, "zqy", 9, kDid, 11, 22);
  ASSERT_EQ(PPPP_Proto_Read_RSLgn(buf, PPPP_RS_LGN_SIZE, prefix, &num, did, &v1, &v2), 0);
  EXPECT_EQ(v1 + v2, 33u);
}

TEST(WireReaders, RelayReadyNoticeAndResultByte) {
  // The notice holds the big-endian magic 0x2A = 42, four zero bytes, then the record. Result byte
  // FC reads as -4, and an empty payload gives -1.
  const Bytes notif = H("00 00 00 2A") + Z(4) + DidRec("zqy", 3, kDid);
  char prefix[8], did[64];
  uint32_t num = 0, magic = 0;
  ASSERT_EQ(PPPP_Proto_Read_RlyP2PRdyNotif(notif.data(), 84, prefix, &num, did, &magic), 0);
  EXPECT_EQ(magic, 42u);
  EXPECT_EQ(num, 3u);
  EXPECT_STREQ(did, kDid);
  int8_t result = 0;
  const Bytes ack = H("FC 00 00 00");
  ASSERT_EQ(PPPP_Proto_Read_Result(ack.data(), 4, &result), 0);
  EXPECT_EQ(result, -4);
  EXPECT_EQ(PPPP_Proto_Read_Result(ack.data(), 0, &result), -1);
}

TEST(WireReaders, RelayListTakesNoMoreThanThePayloadHolds) {
  const Bytes two =
      H("05 00 00 00") + H("00 02 6C 7D 14 01 A8 C0") + Z(8) + H("00 02 88 13 07 00 00 0A") + Z(8);
  sockaddr_in relays[8];
  // The count field says 5, but the 36-byte payload holds two records, so 2 are read. A limit of 1
  // caps the result at 1, a negative count FF yields 0, and a payload shorter than the 4-byte
  // count field gives -1.
  EXPECT_EQ(PPPP_Proto_Read_ListReqAck(two.data(), static_cast<uint16_t>(two.size()), relays, 8), 2);
  EXPECT_EQ(AddrText(relays[1]), "10.0.0.7");
  EXPECT_EQ(PPPP_Proto_Read_ListReqAck(two.data(), static_cast<uint16_t>(two.size()), relays, 1), 1);
  const Bytes negative = H("FF 00 00 00") + Z(16);
  EXPECT_EQ(PPPP_Proto_Read_ListReqAck(negative.data(), 20, relays, 8), 0);
  EXPECT_EQ(PPPP_Proto_Read_ListReqAck(two.data(), 3, relays, 8), -1);
}

TEST(WireReaders, LanMulticastSearchNeedsExactlyEightyBytes) {
  const Bytes p = Text("zqy", 8) + H("05 00 00 00 01 00 00 00") + Text(kDid, 64);
  uint8_t code[64];
  // The payload must be exactly 80 bytes, and code receives the 64-byte id field as raw bytes.
  ASSERT_EQ(PPPP_Proto_Read_LanMReqSerch(p.data(), 80, code), 0);
  EXPECT_EQ(Hex(Bytes(code, code + 64)), Hex(Text(kDid, 64)));
  const Bytes longer = p + Z(1);
  EXPECT_EQ(PPPP_Proto_Read_LanMReqSerch(longer.data(), 81, code), -1);
  EXPECT_EQ(PPPP_Proto_Read_LanMReqSerch(p.data(), 79, code), -1);
}

TEST(WireReaders, InnerHeadsOfTheReliableChannel) {
  uint8_t channel = 0;
  uint16_t value = 0;
  const Bytes drw = H("D1 02 12 34");
  // Both reliable-channel inner heads require D1 as the first byte, remote management requires F1,
  // and the outer head requires F1. Any other first byte gives -1.
  ASSERT_EQ(PPPP_DRW_Read_Header(drw.data(), &channel, &value), 0);
  EXPECT_EQ(channel, 2);
  EXPECT_EQ(value, 0x1234);
  const Bytes bad = H("D0 02 12 34");
  EXPECT_EQ(PPPP_DRW_Read_Header(bad.data(), &channel, &value), -1);
  EXPECT_EQ(PPPP_DRWAck_Read_Header(bad.data(), &channel, &value), -1);
  const Bytes mgm = H("F0 00 00 00 00 00 00 00");
  uint8_t a, b, c, d;
  EXPECT_EQ(PPPP_Proto_Read_MGMRemoteManagement(mgm.data(), &a, &b, &c, &d, &value), -1);
  const Bytes head = H("F2 00 00 00");
  uint8_t type = 0x55;
  EXPECT_EQ(PPPP_Proto_Read_Header(head.data(), &type, &value), -1);
  EXPECT_EQ(type, 0x55);  // outputs untouched
}

TEST(ReceiveAll, ValidityRule) {
  struct Case {
    const char* name;
    Bytes datagram;
    uint16_t buffer;
    int result;
    int type;  // -1: output untouched
    int length;
  };
  // The outcomes are as follows. 0 means accepted. -3 means bad magic or fewer than 4 bytes, with
  // type and len untouched. -4 means the head length differs from the bytes after it, with type
  // and len still filled. -5 means the payload outgrows the caller's buffer, which then holds its
  // first 64 bytes.
  const Case cases[] = {
      {"empty hello", H("F1 00 00 00"), 64, 0, 0x00, 0},
      {"payload one short", H("F1 01 00 10") + Z(15), 64, -4, 0x01, 16},
      {"payload one long", H("F1 01 00 10") + Z(17), 64, -4, 0x01, 16},
      {"bad magic", H("F2 01 00 10") + Z(16), 64, -3, -1, -1},
      {"shorter than a head", H("F1 01"), 64, -3, -1, -1},
      {"payload larger than the buffer", H("F1 D0 00 64") + Bytes(100, 0x33), 64, -5, 0xD0, 100},
      {"longer than the receive buffer", H("F1 D0 05 9D") + Bytes(1437, 0x33), 1600, -4, 0xD0, 1437},
      {"exactly the receive buffer", H("F1 D0 05 9C") + Bytes(1436, 0x33), 1600, 0, 0xD0, 1436},
  };
  // In the last two rows, 4 + 1436 = 1440 bytes pass, while 1441 bytes give -4 even though the
  // 1600-byte buf would hold the payload.
  LoopbackPair pair;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SendMessage(c.datagram.data(), c.datagram.size(), pair.tx(), pair.to()),
              static_cast<int>(c.datagram.size()));
    // The sentinels 0xEE and 0xEEEE show which cases leave type and len unwritten.
    uint8_t type = 0xEE;
    uint16_t len = 0xEEEE;
    Bytes buf(c.buffer, 0);
    sockaddr_in from{};
    EXPECT_EQ(PPPP_Proto_Recv_ALL(pair.rx(), &from, 1000, &type, &len, buf.data(), c.buffer), c.result);
    EXPECT_EQ(type, c.type < 0 ? 0xEE : c.type);
    EXPECT_EQ(len, c.length < 0 ? 0xEEEE : c.length);
    if (c.result == -5) {
      EXPECT_EQ(Hex(buf), Hex(Bytes(64, 0x33)));
    }
    if (c.result == 0) {
      // On success, from holds the sender's loopback address.
      EXPECT_EQ(AddrText(from), "127.0.0.1");
    }
  }
  // A zero-length datagram counts as nothing received, as does silence.
  ASSERT_EQ(SendMessage(nullptr, 0, pair.tx(), pair.to()), 0);
  uint8_t type = 0;
  uint16_t len = 0;
  uint8_t buf[8];
  EXPECT_EQ(PPPP_Proto_Recv_ALL(pair.rx(), nullptr, 200, &type, &len, buf, sizeof(buf)), -1);
  // A timeout of 0 with nothing queued also gives -1.
  EXPECT_EQ(PPPP_Proto_Recv_ALL(pair.rx(), nullptr, 0, &type, &len, buf, sizeof(buf)), -1);
}

// The middle socket slot is -1 and the wait still succeeds. chosen names b.rx(), which had the
// hello, and after a timeout chosen is set to -1.
TEST(ReceiveAll, FromThreeSocketsNamesTheSocketThatHadTheDatagram) {
  LoopbackPair a, b;
  const Bytes hello = H("F1 00 00 00");
  SendMessage(hello.data(), hello.size(), b.tx(), b.to());
  int chosen = -5;
  uint8_t type = 0xEE;
  uint16_t len = 0;
  uint8_t buf[16];
  ASSERT_EQ(PPPP_Proto_Recv_ALL_FromSkts(a.rx(), -1, b.rx(), &chosen, nullptr, 1000, &type, &len, buf, 16),
            0);
  EXPECT_EQ(chosen, b.rx());
  EXPECT_EQ(PPPP_Proto_Recv_ALL_FromSkts(a.rx(), -1, b.rx(), &chosen, nullptr, 0, &type, &len, buf, 16), -1);
  EXPECT_EQ(chosen, -1);
}

}  // namespace
}  // namespace norvale::p2p::test
