// Every message of the wire format against its bytes, written out from the
// layouts; and the records read back from what was written.
#include <functional>

#include <gtest/gtest.h>

#include "p2p/pppp_proto.h"
#include "wire_support.h"

namespace norvale::p2p::test {
namespace {

const char* const kDid = "ABC-123456-DEFGH";
const uint32_t kNum = 0x01020304;
// The address record lists family 2 and port 32108 (0x7D6C) as little-endian 16-bit values, then
// the four octets in reverse order. Addr1 and Addr2 append eight zero bytes to make the 16-byte
// record.
const sockaddr_in kAddr = MakeAddr("192.168.1.20", 32108);  // 00 02 6C 7D 14 01 A8 C0
const sockaddr_in kAddr2 = MakeAddr("10.0.0.7", 5000);      // 00 02 88 13 07 00 00 0A
const uint8_t kVersion[3] = {3, 0, 9};

Bytes Addr1() { return H("00 02 6C 7D 14 01 A8 C0") + Z(8); }
Bytes Addr2() { return H("00 02 88 13 07 00 00 0A") + Z(8); }
// This 76-byte device-id record is shared by many messages: an 8-byte prefix field, the number
// 0x01020304 in big-endian order, and a 64-byte id field, with each text NUL-padded.
Bytes DidRec() { return Text("zqy", 8) + H("01 02 03 04") + Text(kDid, 64); }

// Each row calls the sender with the loopback socket and destination. The captured datagram must
// equal expected, which starts with a 4-byte head: F1, the type, and the big-endian payload
// length.
struct Case {
  const char* name;
  std::function<int(int, sockaddr_in*)> send;
  Bytes expected;
};

// Each head length is the sum of the fields after it. For example, P2PReq is 8 prefix + 4 number +
// 60 id + 4 variant + 16 address = 92 = 0x5C, and the *1 forms are 76 + 1 algorithm byte + 11
// zeros = 88 = 0x58. Byte order is mixed: the LanMReqSerch number and the relay count are
// little-endian, while RSLgn, ByteCount and the magic are big-endian. A signed result such as -2
// goes out as FE plus three zeros. SDevLgnAck shares type 0x91 with SDevLgn and differs only in
// length.
std::vector<Case> Cases() {
  const Bytes magic = H("A1 B2 C3 D4");
  // In the DRWAck row, channel 1 and two acks go out as D1 01, then the big-endian count 00 02,
  // then each ack big-endian, giving 4 + 2 × 2 = 8 bytes. With no acks, only the 4-byte inner head
  // is sent.
  const uint16_t acks[2] = {0x0001, 0x0203};
  // In the DRW row, the inner head is D1, then channel 2, then index 0x1234 big-endian, followed
  // by these three bytes, so the payload is 4 + 3 = 7.
  const uint8_t drw_data[3] = {0xAA, 0xBB, 0xCC};
  // With 64 characters there is no room for a NUL in QueryDIDAck's field, and the row expects all
  // 64 sent.
  const std::string did64(64, 'Q');
  return {
      {"Hello", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_Hello(s, to); }, H("F1 00 00 00")},
      {"HelloAck", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_HelloAck(s, to, &kAddr); },
       H("F1 01 00 10") + Addr1()},
      {"P2PReq",
       [](int s, sockaddr_in* to) { return PPPP_Proto_Send_P2PReq(s, to, "zqy", kNum, kDid, 1, &kAddr); },
       H("F1 20 00 5C") + Text("zqy", 8) + H("01 02 03 04") + Text(kDid, 60) + H("01 00 00 00") + Addr1()},
      {"P2PReqAck", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_P2PReqAck(s, to, -2); },
       H("F1 21 00 04 FE 00 00 00")},
      {"PunchTo", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_PunchTo(s, to, &kAddr); },
       H("F1 40 00 10") + Addr1()},
      {"PunchPkt", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_PunchPkt(s, to, "zqy", kNum, kDid); },
       H("F1 41 00 4C") + DidRec()},
      {"PunchPkt1",
       [](int s, sockaddr_in* to) { return PPPP_Proto_Send_PunchPkt1(s, to, "zqy", kNum, kDid, 1); },
       H("F1 41 00 58") + DidRec() + H("01") + Z(11)},
      {"PunchPkt1_dmcast",
       [](int s, sockaddr_in* to) { return PPPP_Proto_Send_PunchPkt1_dmcast(s, to, "zqy", kNum, kDid, 1); },
       H("F1 43 00 58") + DidRec() + H("01") + Z(11)},
      {"P2PRdy", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_P2PRdy(s, to, "zqy", kNum, kDid); },
       H("F1 42 00 4C") + DidRec()},
      {"P2PRdy1", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_P2PRdy1(s, to, "zqy", kNum, kDid, 1); },
       H("F1 42 00 58") + DidRec() + H("01") + Z(11)},
      {"LanMReqSerch",
       [](int s, sockaddr_in* to) { return PPPP_Proto_Send_LanMReqSerch(s, to, "zqy", 5, kDid, 1); },
       H("F1 32 00 50") + Text("zqy", 8) + H("05 00 00 00 01 00 00 00") + Text(kDid, 64)},
      {"LanMReqSerch without texts",
       [](int s, sockaddr_in* to) {
         // A null prefix and a null id each become an all-zero field. The number 0x0A0B shows the
         // little-endian order as 0B 0A 00 00.
         return PPPP_Proto_Send_LanMReqSerch(s, to, nullptr, 0x0A0B, nullptr, 1);
       },
       H("F1 32 00 50") + Z(8) + H("0B 0A 00 00 01 00 00 00") + Z(64)},
      {"ListReq1", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_ListReq1(s, to, "zqy", kNum, kDid); },
       H("F1 67 00 4C") + DidRec()},
      {"ListReq", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_ListReq(s, to); }, H("F1 68 00 00")},
      {"ListReqAck two",
       [](int s, sockaddr_in* to) {
         // Two relays give a payload of 4-byte count + 2 × 16-byte records = 36 = 0x24. With no
         // relays only the count goes out.
         const sockaddr_in relays[2] = {kAddr, kAddr2};
         return PPPP_Proto_Send_ListReqAck(s, to, 2, relays);
       },
       H("F1 69 00 24 02 00 00 00") + Addr1() + Addr2()},
      {"ListReqAck none",
       [](int s, sockaddr_in* to) { return PPPP_Proto_Send_ListReqAck(s, to, 0, nullptr); },
       H("F1 69 00 04 00 00 00 00")},
      {"RlyHello", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_RlyHello(s, to); }, H("F1 70 00 00")},
      {"RlyHelloAck", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_RlyHelloAck(s, to); },
       H("F1 71 00 00")},
      {"RlyPort", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_RlyPort(s, to); }, H("F1 72 00 00")},
      {"RlyPortAck",
       [](int s, sockaddr_in* to) { return PPPP_Proto_Send_RlyPortAck(s, to, 0xA1B2C3D4, 8080); },
       H("F1 73 00 08 A1 B2 C3 D4 1F 90 00 00")},
      {"RlyP2PRdyNotif",
       [](int s, sockaddr_in* to) {
         // The payload is 84 = 0x54: the magic A1 B2 C3 D4, four zero bytes, then the 76-byte
         // device-id record.
         return PPPP_Proto_Send_RlyP2PRdyNotif(s, to, "zqy", kNum, kDid, 0xA1B2C3D4);
       },
       H("F1 74 00 54") + magic + Z(4) + DidRec()},
      {"RlyReq",
       [](int s, sockaddr_in* to) {
         // The payload is 96 = 0x60: record 76 + relay address 16 + magic 4. Here the magic comes
         // last, whereas RlyP2PRdyNotif and RlyPkt put it first.
         return PPPP_Proto_Send_RlyReq(s, to, "zqy", kNum, kDid, &kAddr, 0xA1B2C3D4);
       },
       H("F1 80 00 60") + DidRec() + Addr1() + magic},
      {"RlyReqAck", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_RlyReqAck(s, to, 0); },
       H("F1 81 00 04 00 00 00 00")},
      {"RlyTo", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_RlyTo(s, to, &kAddr, 0xA1B2C3D4); },
       H("F1 82 00 14") + Addr1() + magic},
      {"RlyPkt",
       [](int s, sockaddr_in* to) {
         // The payload is 84: the magic first, then the 76-byte record, then the two 1 arguments
         // as 01 01 padded with two zeros.
         return PPPP_Proto_Send_RlyPkt(s, to, "zqy", kNum, kDid, 1, 0xA1B2C3D4, 1);
       },
       H("F1 83 00 54") + magic + DidRec() + H("01 01 00 00")},
      {"RlyRdy", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_RlyRdy(s, to, "zqy", kNum, kDid); },
       H("F1 84 00 4C") + DidRec()},
      {"RlyRdy1", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_RlyRdy1(s, to, "zqy", kNum, kDid, 1); },
       H("F1 84 00 58") + DidRec() + H("01") + Z(11)},
      {"DRW", [drw_data](int s, sockaddr_in* to) { return PPPP_DRW_Send(s, to, 2, 0x1234, drw_data, 3); },
       H("F1 D0 00 07 D1 02 12 34 AA BB CC")},
      {"DRWAck", [acks](int s, sockaddr_in* to) { return PPPP_DRWAck_Send(s, to, 1, acks, 2); },
       H("F1 D1 00 08 D1 01 00 02 00 01 02 03")},
      {"DRWAck empty", [](int s, sockaddr_in* to) { return PPPP_DRWAck_Send(s, to, 3, nullptr, 0); },
       H("F1 D1 00 04 D1 03 00 00")},
      {"Alive", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_Alive(s, to); }, H("F1 E0 00 00")},
      {"AliveAck", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_AliveAck(s, to); }, H("F1 E1 00 00")},
      {"Close", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_Close(s, to); }, H("F1 F0 00 00")},
      // Device-login, super-device and management messages.
      {"HelloTo", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_HelloTo(s, to, &kAddr, &kAddr2); },
       H("F1 02 00 20") + Addr1() + Addr2()},
      {"HelloToAck", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_HelloToAck(s, to); },
       H("F1 03 00 00")},
      {"QueryDID", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_QueryDID(s, to, "abc"); },
       H("F1 08 00 40") + Text("abc", 64)},
      {"QueryDIDAck 64 characters, no NUL",
       [did64](int s, sockaddr_in* to) { return PPPP_Proto_Send_QueryDIDAck(s, to, did64.c_str()); },
       H("F1 09 00 40") + Text(did64, 64)},
      {"DevLgn",
       [](int s, sockaddr_in* to) {
         // The payload is 96: the record, then nat byte 02 and version bytes 03 00 09, then the
         // LAN address record.
         return PPPP_Proto_Send_DevLgn(s, to, "zqy", kNum, kDid, 2, kVersion, &kAddr2);
       },
       H("F1 10 00 60") + DidRec() + H("02 03 00 09") + Addr2()},
      {"DevLgnAck", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_DevLgnAck(s, to, -1); },
       H("F1 11 00 04 FF 00 00 00")},
      {"DevLgn_CRC",
       [](int s, sockaddr_in* to) {
         // The payload is 100 = 8 + 4 + 64 + 4 + 16 + 4. Port 5000 (0x1388) appears as 88 13. With
         // key "key" the final four bytes are expected to be zero, as the trailing bytes of the
         // other _CRC rows are.
         const sockaddr_in lan = MakeAddr("192.168.1.20", 5000);
         return PPPP_Proto_Send_DevLgn_CRC(s, to, "P", 0, "X", 2, kVersion, &lan, "key");
       },
       H("F1 12 00 64") + Text("P", 8) + Z(4) + Text("X", 64) + H("02 03 00 09") +
           H("00 02 88 13 14 01 A8 C0") + Z(8) + Z(4)},
      {"DevLgnAck_CRC",
       [](int s, sockaddr_in* to) { return PPPP_Proto_Send_DevLgnAck_CRC(s, to, -3, "key"); },
       H("F1 13 00 08 FD") + Z(7)},
      {"RSLgn",
       [](int s, sockaddr_in* to) { return PPPP_Proto_Send_RSLgn(s, to, "zqy", kNum, kDid, 1, 0x10203040); },
       H("F1 60 00 54") + DidRec() + H("00 00 00 01 10 20 30 40")},
      {"RSLgnAck", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_RSLgnAck(s, to, 0); },
       H("F1 61 00 04 00 00 00 00")},
      {"ByteCount", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_ByteCount(s, to, 0x01020304); },
       H("F1 78 00 04 01 02 03 04")},
      {"SDevRun", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_SDevRun(s, to); }, H("F1 90 00 00")},
      {"SDevLgn", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_SDevLgn(s, to, "zqy", kNum, kDid); },
       H("F1 91 00 4C") + DidRec()},
      {"SDevLgnAck", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_SDevLgnAck(s, to, &kAddr); },
       H("F1 91 00 10") + Addr1()},
      {"SDevLgn_CRC",
       [](int s, sockaddr_in* to) { return PPPP_Proto_Send_SDevLgn_CRC(s, to, "zqy", kNum, kDid, "key"); },
       H("F1 92 00 50") + DidRec() + Z(4)},
      {"SDevLgnAck_CRC",
       [](int s, sockaddr_in* to) { return PPPP_Proto_Send_SDevLgnAck_CRC(s, to, &kAddr, "key"); },
       H("F1 92 00 14") + Addr1() + Z(4)},
      {"MGMDumpLoginDID", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_MGMDumpLoginDID(s, to); },
       H("F1 F4 00 00")},
      {"MGMDumpLoginDIDDetail",
       [](int s, sockaddr_in* to) { return PPPP_Proto_Send_MGMDumpLoginDIDDetail(s, to); }, H("F1 F5 00 00")},
      {"MGMDumpLoginDID1",
       [](int s, sockaddr_in* to) { return PPPP_Proto_Send_MGMDumpLoginDID1(s, to, "zqy", kNum, kDid); },
       H("F1 F6 00 4C") + DidRec()},
      {"MGMLogControl", [](int s, sockaddr_in* to) { return PPPP_Proto_Send_MGMLogControl(s, to, 7); },
       H("F1 F7 00 04 07 00 00 00")},
      {"MGMRemoteManagement",
       [](int s, sockaddr_in* to) {
         // The payload is 10: an 8-byte inner head F1 22 11 00 00 01 00 02, then the data 41 42.
         // The codes appear as 22 before 11, and the last two head bytes hold the big-endian data
         // size 2.
         const uint8_t data[2] = {'A', 'B'};
         return PPPP_Proto_Send_MGMRemoteManagement(s, to, 0x11, 0x22, data, 2);
       },
       H("F1 F8 00 0A F1 22 11 00 00 01 00 02 41 42")},
      {"MGMDumpSupperDevsList 15 characters, value 300",
       [](int s, sockaddr_in* to) {
         // Seventeen characters are cut to 15 with no NUL kept, unlike the other text fields. The
         // value 300 keeps only its low byte, 300 − 256 = 44 = 0x2C. The payload is 16 bytes in
         // both rows.
         return PPPP_Proto_Send_MGMDumpSupperDevsList(s, to, "ABCDEFGHIJKLMNOPQ", 300);
       },
       H("F1 F9 00 10") + Text("ABCDEFGHIJKLMNO", 15) + H("2C")},
      {"MGMDumpSupperDevsList without text",
       [](int s, sockaddr_in* to) { return PPPP_Proto_Send_MGMDumpSupperDevsList(s, to, nullptr, 1); },
       H("F1 F9 00 10") + Z(15) + H("01")},
  };
}

// All rows share one pair and read datagrams in order. A sender that sends nothing stops the test
// at the ASSERT, and an extra datagram would be taken by the next row.
TEST(WireMessages, EachSenderWritesTheLayoutByteForByte) {
  LoopbackPair pair;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const int sent = c.send(pair.tx(), pair.to());
    // A sender returns the whole datagram size, including the 4-byte head.
    EXPECT_EQ(sent, static_cast<int>(c.expected.size()));
    const auto got = pair.Next();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(Hex(*got), Hex(c.expected));
    // Every datagram passes the validity rule of the receiver.
    uint8_t type = 0;
    // The receiver's validity check must accept every datagram a sender writes, report byte 1 as
    // the type, and report a payload length 4 less than the datagram.
    uint16_t len = 0;
    Bytes payload(PPPP_MAX_PACKET_SIZE);
    EXPECT_EQ(PPPP_Proto_Check_Datagram(got->data(), static_cast<int>(got->size()), &type, &len,
                                        payload.data(), static_cast<uint16_t>(payload.size())),
              0);
    EXPECT_EQ(type, c.expected[1]);
    EXPECT_EQ(len + 4u, c.expected.size());
  }
}

// Fixed text fields keep their last byte for a NUL. A 10-character prefix keeps 7 characters in
// its 8 bytes, and a 70-character id keeps 63 of 64 bytes, or 59 of the 60 bytes P2PReq gives it.
TEST(WireMessages, TextFieldsAreCutToLeaveANul) {
  LoopbackPair pair;
  const std::string long_did(70, 'D');
  PPPP_Proto_Send_PunchPkt(pair.tx(), pair.to(), "LONGPREFIX", 0, long_did.c_str());
  EXPECT_EQ(Hex(*pair.Next()),
            Hex(H("F1 41 00 4C") + Text("LONGPRE", 8) + Z(4) + Text(long_did.substr(0, 63), 64)));
  PPPP_Proto_Send_P2PReq(pair.tx(), pair.to(), "zqy", 0, long_did.c_str(), 0, &kAddr);
  EXPECT_EQ(Hex(*pair.Next()), Hex(H("F1 20 00 5C") + Text("zqy", 8) + Z(4) +
                                   Text(long_did.substr(0, 59), 60) + Z(4) + Addr1()));
}

TEST(WireMessages, SendersRefuseTheUnsetAddressWhereTheLayoutSaysSo) {
  LoopbackPair pair;
  // The port comes from the pair, or is 1 if the pair's port reads 0, so only the address is
  // unset.
  sockaddr_in zero = MakeAddr("0.0.0.0", pair.to()->sin_port == 0 ? 1 : ntohs(pair.to()->sin_port));
  EXPECT_EQ(PPPP_Proto_Send_Hello(pair.tx(), &zero), -1);
  EXPECT_EQ(PPPP_Proto_Send_HelloAck(pair.tx(), &zero, &kAddr), -1);
  EXPECT_EQ(PPPP_Proto_Send_P2PReq(pair.tx(), &zero, "zqy", 0, kDid, 0, &kAddr), -1);
  EXPECT_EQ(PPPP_Proto_Send_PunchPkt(pair.tx(), &zero, "zqy", 0, kDid), -1);
  EXPECT_EQ(PPPP_Proto_Send_PunchPkt1(pair.tx(), &zero, "zqy", 0, kDid, 1), -1);
  EXPECT_EQ(PPPP_Proto_Send_P2PRdy1(pair.tx(), &zero, "zqy", 0, kDid, 1), -1);
  EXPECT_EQ(PPPP_Proto_Send_ListReq1(pair.tx(), &zero, "zqy", 0, kDid), -1);
  EXPECT_EQ(PPPP_Proto_Send_RlyHello(pair.tx(), &zero), -1);
  EXPECT_EQ(PPPP_Proto_Send_RlyReq(pair.tx(), &zero, "zqy", 0, kDid, &kAddr, 1), -1);
  EXPECT_EQ(PPPP_Proto_Send_RlyPkt(pair.tx(), &zero, "zqy", 0, kDid, 0, 1, 1), -1);
  EXPECT_EQ(PPPP_Proto_Send_RlyP2PRdyNotif(pair.tx(), &zero, "zqy", 0, kDid, 0), -1);
  // Each refusal returns -1 before sending, so nothing arrives within 50 ms.
  EXPECT_FALSE(pair.Next(50).has_value());
}

TEST(WireMessages, ListReqAckSizeLimit) {
  LoopbackPair pair;
  std::vector<sockaddr_in> relays(80, kAddr);
  // Seventy-nine relays give 4 head + 4 count + 79 × 16 = 1272 bytes, and offset 4 holds the
  // count's low byte.
  EXPECT_EQ(PPPP_Proto_Send_ListReqAck(pair.tx(), pair.to(), 79, relays.data()), 1272);
  const auto got = pair.Next();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->size(), 1272u);
  EXPECT_EQ((*got)[4], 79);
  // At 80 relays the sender returns -2 and writes nothing.
  EXPECT_EQ(PPPP_Proto_Send_ListReqAck(pair.tx(), pair.to(), 80, relays.data()), -2);
  EXPECT_FALSE(pair.Next(50).has_value());
}

TEST(WireMessages, ReliableChannelSendersRefuseOversizedBlocks) {
  LoopbackPair pair;
  Bytes data(PPPP_DRW_MAX_DATA + 1, 0x5A);
  EXPECT_EQ(PPPP_DRW_Send(pair.tx(), pair.to(), 0, 1, data.data(), static_cast<uint16_t>(data.size())), -1);
  std::vector<uint16_t> acks(82, 1);
  EXPECT_EQ(PPPP_DRWAck_Send(pair.tx(), pair.to(), 0, acks.data(), 82), -1);
  EXPECT_FALSE(pair.Next(50).has_value());
  // A full block yields 1032 = 4 outer head + 4 inner head + PPPP_DRW_MAX_DATA, so the limit is
  // 1024 bytes. One byte more returned -1 above.
  EXPECT_EQ(PPPP_DRW_Send(pair.tx(), pair.to(), 0, 1, data.data(), PPPP_DRW_MAX_DATA), 1032);
  // Eighty-one acks give 8 + 2 × 81 = 170 bytes, while 82 were refused.
  EXPECT_EQ(PPPP_DRWAck_Send(pair.tx(), pair.to(), 0, acks.data(), 81), 2 * 81 + 8);
}

TEST(WireMessages, RemoteManagementFragments) {
  struct Frag {
    uint16_t data_size;
    std::vector<uint16_t> fragment_sizes;
  };
  // Data is split into fragments of at most 1268 bytes, for example 3000 = 1268 + 1268 + 464.
  // Empty data still sends one fragment of size 0.
  const Frag cases[] = {{0, {0}}, {1268, {1268}}, {1269, {1268, 1}}, {3000, {1268, 1268, 464}}};
  LoopbackPair pair;
  for (const Frag& c : cases) {
    SCOPED_TRACE(c.data_size);
    Bytes data(c.data_size);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    PPPP_Proto_Send_MGMRemoteManagement(pair.tx(), pair.to(), 0x01, 0x02, data.data(), c.data_size);
    size_t offset = 0;
    for (size_t i = 0; i < c.fragment_sizes.size(); ++i) {
      const auto got = pair.Next();
      ASSERT_TRUE(got.has_value());
      // Each fragment is 4 outer head + 8 inner head + data, so it is 12 bytes more than its size.
      ASSERT_EQ(got->size(), c.fragment_sizes[i] + 12u);
      uint8_t code1 = 0, code2 = 0, index = 0, count = 0;
      uint16_t size = 0;
      ASSERT_EQ(PPPP_Proto_Read_MGMRemoteManagement(got->data() + 4, &code1, &code2, &index, &count, &size),
                0);
      EXPECT_EQ(code1, 0x01);
      EXPECT_EQ(code2, 0x02);
      // The index counts from 0, and every fragment carries the total count.
      EXPECT_EQ(index, i);
      EXPECT_EQ(count, c.fragment_sizes.size());
      EXPECT_EQ(size, c.fragment_sizes[i]);
      // The fragments hold consecutive slices, and offset advances by each size so that together
      // they rebuild data.
      EXPECT_TRUE(std::equal(got->begin() + 12, got->end(), data.begin() + static_cast<long>(offset)));
      offset += size;
    }
    // No datagram may follow the expected fragments.
    EXPECT_FALSE(pair.Next(20).has_value());
  }
}

}  // namespace
}  // namespace norvale::p2p::test
