// Record writers and readers of the P2P wire format.
#include <cstring>

#include "p2p/net_utils.h"
#include "p2p/pppp_proto.h"
#include "p2p/wire_bytes.h"

using namespace norvale::p2p;
using namespace norvale::p2p::wire;

namespace {

// Field widths minus the terminator: the prefix field is 8 bytes and the id field 64, matching the
// caller buffers of 8 and 64.
constexpr size_t kPrefixChars = 7;
constexpr size_t kDidChars = 63;

// Layout is bytes 0–7 prefix, 8–11 num big-endian, 12–75 device id. The buffer is zeroed first so
// that text padding and unused bytes go out as zero.
void WriteDidRecord(uint8_t* rec, const char* prefix, uint32_t num, const char* did) {
  std::memset(rec, 0, PPPP_DID_RECORD_SIZE);
  PutText(rec, prefix, kPrefixChars);
  PutBE32(rec + 8, num);
  PutText(rec + 12, did, kDidChars);
}

// Rejects a null payload or one under 76 bytes before writing any output. Longer payloads are
// accepted, and their extra bytes are ignored.
int ReadDidRecord(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did) {
  if (p == nullptr || len < PPPP_DID_RECORD_SIZE) return -1;
  GetText(prefix, p, kPrefixChars);
  if (num != nullptr) *num = GetBE32(p + 8);
  GetText(did, p + 12, kDidChars);
  return 0;
}

// The algo byte exists only when the payload is longer than 76 bytes. A 76-byte payload yields
// algo 0; an 88-byte one yields p[76].
int ReadDidRecord1(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did, uint8_t* algo) {
  if (ReadDidRecord(p, len, prefix, num, did) != 0) return -1;
  if (algo != nullptr) *algo = len > PPPP_DID_RECORD_SIZE ? p[76] : 0;
  return 0;
}

}  // namespace

extern "C" {

// The head is 4 bytes: magic 0xF1, message type, then the payload length as big-endian 16 bits.
// The caller's buffer must hold all 4.
void PPPP_Proto_Write_Header(uint8_t* head, uint8_t type, uint16_t payload_len) {
  head[0] = 0xF1;
  head[1] = type;
  PutBE16(head + 2, payload_len);
}

// No length is passed, so the caller must supply at least 4 readable bytes.
int PPPP_Proto_Read_Header(const uint8_t* head, uint8_t* type, uint16_t* payload_len) {
  if (head[0] != 0xF1) return -1;
  if (type != nullptr) *type = head[1];
  if (payload_len != nullptr) *payload_len = GetBE16(head + 2);
  return 0;
}

// These six writers share the 76-byte device-id layout and differ only by the message type the
// sender puts in the head. rec must hold 76 bytes.
void PPPP_Proto_Write_PunchPkt(uint8_t* rec, const char* prefix, uint32_t num, const char* did) {
  WriteDidRecord(rec, prefix, num, did);
}
void PPPP_Proto_Write_P2PRdy(uint8_t* rec, const char* prefix, uint32_t num, const char* did) {
  WriteDidRecord(rec, prefix, num, did);
}
void PPPP_Proto_Write_RlyRdy(uint8_t* rec, const char* prefix, uint32_t num, const char* did) {
  WriteDidRecord(rec, prefix, num, did);
}
void PPPP_Proto_Write_ListReq1(uint8_t* rec, const char* prefix, uint32_t num, const char* did) {
  WriteDidRecord(rec, prefix, num, did);
}
void PPPP_Proto_Write_SDevLgn(uint8_t* rec, const char* prefix, uint32_t num, const char* did) {
  WriteDidRecord(rec, prefix, num, did);
}
void PPPP_Proto_Write_MGMDumpLoginDID1(uint8_t* rec, const char* prefix, uint32_t num, const char* did) {
  WriteDidRecord(rec, prefix, num, did);
}

// Each of these readers accepts a payload of at least 76 bytes.
int PPPP_Proto_Read_PunchPkt(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did) {
  return ReadDidRecord(p, len, prefix, num, did);
}
int PPPP_Proto_Read_P2PRdy(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did) {
  return ReadDidRecord(p, len, prefix, num, did);
}
int PPPP_Proto_Read_RlyRdy(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did) {
  return ReadDidRecord(p, len, prefix, num, did);
}
int PPPP_Proto_Read_ListReq1(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did) {
  return ReadDidRecord(p, len, prefix, num, did);
}
int PPPP_Proto_Read_SDevLgn(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did) {
  return ReadDidRecord(p, len, prefix, num, did);
}
int PPPP_Proto_Read_MGMDumpLoginDID1(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did) {
  return ReadDidRecord(p, len, prefix, num, did);
}
// Each of these four readers adds the optional algo byte at offset 76.
int PPPP_Proto_Read_PunchPkt1(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                              uint8_t* algo) {
  return ReadDidRecord1(p, len, prefix, num, did, algo);
}
int PPPP_Proto_Read_PunchPkt1_dmcast(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                                     uint8_t* algo) {
  return ReadDidRecord1(p, len, prefix, num, did, algo);
}
int PPPP_Proto_Read_P2PRdy1(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                            uint8_t* algo) {
  return ReadDidRecord1(p, len, prefix, num, did, algo);
}
int PPPP_Proto_Read_RlyRdy1(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                            uint8_t* algo) {
  return ReadDidRecord1(p, len, prefix, num, did, algo);
}

// Here the id field is shorter, at most 59 characters in bytes 12–71. The variant byte is at 72,
// bytes 73–75 stay zero, and the local address record occupies 76–91, for 92 bytes in all.
void PPPP_Proto_Write_P2PReq(uint8_t* rec, const char* prefix, uint32_t num, const char* did, uint8_t variant,
                             const sockaddr_in* local) {
  std::memset(rec, 0, PPPP_P2PREQ_SIZE);
  PutText(rec, prefix, kPrefixChars);
  PutBE32(rec + 8, num);
  PutText(rec + 12, did, 59);
  rec[72] = variant;
  // A null local address leaves the record's address bytes zero.
  if (local != nullptr) htonAddr(local, rec + 76);
}

int PPPP_Proto_Read_P2PReq(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                           uint8_t* variant, sockaddr_in* local) {
  if (p == nullptr || len < PPPP_P2PREQ_SIZE) return -1;
  GetText(prefix, p, kPrefixChars);
  if (num != nullptr) *num = GetBE32(p + 8);
  // Reads at most 59 characters of the 60-byte id field into the usual 64-byte buffer, so the
  // output is always terminated.
  if (did != nullptr) {
    // Only 60 bytes of id travel here; the output buffer is the usual 64.
    std::memset(did, 0, 64);
    std::memcpy(did, p + 12, strnlen(reinterpret_cast<const char*>(p + 12), 59));
  }
  if (variant != nullptr) *variant = p[72];
  if (local != nullptr) ntohAddr(p + 76, local);
  return 0;
}

// The record is the device-id record, then the relay address at 76–91, then the magic big-endian
// at 92–95. The tail is zeroed separately because the shared writer clears only the first 76
// bytes.
void PPPP_Proto_Write_RlyReq(uint8_t* rec, const char* prefix, uint32_t num, const char* did,
                             const sockaddr_in* relay, uint32_t magic) {
  WriteDidRecord(rec, prefix, num, did);
  std::memset(rec + 76, 0, PPPP_RLY_REQ_SIZE - 76);
  if (relay != nullptr) htonAddr(relay, rec + 76);
  PutBE32(rec + 92, magic);
}

int PPPP_Proto_Read_RlyReq(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                           sockaddr_in* relay, uint32_t* magic) {
  // The 96-byte check runs first, so the address and magic reads below stay inside the payload.
  if (len < PPPP_RLY_REQ_SIZE || ReadDidRecord(p, len, prefix, num, did) != 0) return -1;
  if (relay != nullptr) ntohAddr(p + 76, relay);
  if (magic != nullptr) *magic = GetBE32(p + 92);
  return 0;
}

// The relay address record is at 0–15 and the magic big-endian at 16–19.
void PPPP_Proto_Write_RlyTo(uint8_t* rec, const sockaddr_in* relay, uint32_t magic) {
  std::memset(rec, 0, PPPP_RLY_TO_SIZE);
  if (relay != nullptr) htonAddr(relay, rec);
  PutBE32(rec + 16, magic);
}

int PPPP_Proto_Read_RlyTo(const uint8_t* p, uint16_t len, sockaddr_in* relay, uint32_t* magic) {
  if (p == nullptr || len < PPPP_RLY_TO_SIZE) return -1;
  if (relay != nullptr) ntohAddr(p, relay);
  if (magic != nullptr) *magic = GetBE32(p + 16);
  return 0;
}

// The magic is at 0–3 and the port big-endian at 4–5; bytes 6–7 stay zero.
void PPPP_Proto_Write_RlyPortAck(uint8_t* rec, uint32_t magic, uint16_t port) {
  std::memset(rec, 0, PPPP_RLY_PORT_ACK_SIZE);
  PutBE32(rec, magic);
  PutBE16(rec + 4, port);
}

int PPPP_Proto_Read_RlyPortAck(const uint8_t* p, uint16_t len, uint32_t* magic, uint16_t* port) {
  if (p == nullptr || len < PPPP_RLY_PORT_ACK_SIZE) return -1;
  if (magic != nullptr) *magic = GetBE32(p);
  if (port != nullptr) *port = GetBE16(p + 4);
  return 0;
}

// The magic comes first here, so every device-id field is shifted by 4: prefix at 4, num at 12, id
// at 16–79. The role byte is at 80, algo at 81, and 82–83 stay zero.
void PPPP_Proto_Write_RlyPkt(uint8_t* rec, const char* prefix, uint32_t num, const char* did, int8_t role,
                             uint32_t magic, uint8_t algo) {
  std::memset(rec, 0, PPPP_RLY_PKT_SIZE);
  PutBE32(rec, magic);
  PutText(rec + 4, prefix, kPrefixChars);
  PutBE32(rec + 12, num);
  PutText(rec + 16, did, kDidChars);
  rec[80] = static_cast<uint8_t>(role);
  rec[81] = algo;
}

int PPPP_Proto_Read_RlyPkt(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                           int8_t* role, uint32_t* magic, uint8_t* algo) {
  // Unlike the other readers, this one needs the length to be exactly 84; longer payloads are
  // refused as well.
  if (p == nullptr || len != PPPP_RLY_PKT_SIZE) return -1;
  if (magic != nullptr) *magic = GetBE32(p);
  GetText(prefix, p + 4, kPrefixChars);
  if (num != nullptr) *num = GetBE32(p + 12);
  GetText(did, p + 16, kDidChars);
  if (role != nullptr) *role = static_cast<int8_t>(p[80]);
  if (algo != nullptr) *algo = p[81];
  return 0;
}

// Bytes 4–7 are skipped. The prefix is at 8, num at 16 and the id at 20–83, for 84 bytes.
int PPPP_Proto_Read_RlyP2PRdyNotif(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                                   uint32_t* magic) {
  if (p == nullptr || len < PPPP_RLY_P2PRDY_NOTIF_SIZE) return -1;
  if (magic != nullptr) *magic = GetBE32(p);
  GetText(prefix, p + 8, kPrefixChars);
  if (num != nullptr) *num = GetBE32(p + 16);
  GetText(did, p + 20, kDidChars);
  return 0;
}

int PPPP_Proto_Read_AddrRecord(const uint8_t* p, uint16_t len, sockaddr_in* addr) {
  if (p == nullptr || len < kAddrRecordSize) return -1;
  if (addr != nullptr) ntohAddr(p, addr);
  return 0;
}

// The single result byte is read as signed, so values of 0x80 and above come out negative.
int PPPP_Proto_Read_Result(const uint8_t* p, uint16_t len, int8_t* result) {
  if (p == nullptr || len < 1) return -1;
  if (result != nullptr) *result = static_cast<int8_t>(p[0]);
  return 0;
}

// The count is in byte 0 and bytes 1–3 are skipped. Records start at byte 4, 16 bytes each.
int PPPP_Proto_Read_ListReqAck(const uint8_t* p, uint16_t len, sockaddr_in* relays, int capacity) {
  if (p == nullptr || len < 4) return -1;
  // The count travels as a signed byte; a negative count lists nothing.
  int count = static_cast<int8_t>(p[0]);
  if (count < 0) count = 0;
  // Example: a 52-byte payload with a count of 5 and a capacity of 10 holds (52-4)/16 = 3 records,
  // so 3 are taken.
  const int held = (len - 4) / static_cast<int>(kAddrRecordSize);
  if (count > held) count = held;
  if (count > capacity) count = capacity;
  for (int i = 0; i < count && relays != nullptr; ++i) ntohAddr(p + 4 + 16 * i, &relays[i]);
  // With no output array, the call only checks the length and returns 0.
  return relays == nullptr ? 0 : count;
}

int PPPP_Proto_Read_LanMReqSerch(const uint8_t* p, uint16_t len, uint8_t* check_code) {
  if (p == nullptr || len != PPPP_LAN_MREQ_SIZE) return -1;
  // Copies payload bytes 16–79 raw, without termination; check_code must hold 64 bytes.
  if (check_code != nullptr) std::memcpy(check_code, p + 16, 64);
  return 0;
}

// Two 16-byte address records back to back, hence at least 32 bytes.
int PPPP_Proto_Read_HelloTo(const uint8_t* p, uint16_t len, sockaddr_in* a1, sockaddr_in* a2) {
  if (p == nullptr || len < 32) return -1;
  if (a1 != nullptr) ntohAddr(p, a1);
  if (a2 != nullptr) ntohAddr(p + 16, a2);
  return 0;
}

// The data head is 0xD1, the channel, and the packet index big-endian. The ack head below has the
// same layout with a count in place of the index.
void PPPP_DRW_Write_Header(uint8_t* head, uint8_t channel, uint16_t index) {
  head[0] = 0xD1;
  head[1] = channel;
  PutBE16(head + 2, index);
}

int PPPP_DRW_Read_Header(const uint8_t* head, uint8_t* channel, uint16_t* index) {
  if (head[0] != 0xD1) return -1;
  if (channel != nullptr) *channel = head[1];
  if (index != nullptr) *index = GetBE16(head + 2);
  return 0;
}

void PPPP_DRWAck_Write_Header(uint8_t* head, uint8_t channel, uint16_t count) {
  head[0] = 0xD1;
  head[1] = channel;
  PutBE16(head + 2, count);
}

int PPPP_DRWAck_Read_Header(const uint8_t* head, uint8_t* channel, uint16_t* count) {
  if (head[0] != 0xD1) return -1;
  if (channel != nullptr) *channel = head[1];
  if (count != nullptr) *count = GetBE16(head + 2);
  return 0;
}

// Bytes 0–75 hold the device-id record, 76 the signed NAT type, 77–79 three version bytes, and
// 80–95 the local address record. A null version or address leaves those bytes zero.
void PPPP_Proto_Write_DevLgn(uint8_t* rec, const char* prefix, uint32_t num, const char* did, int8_t nat_type,
                             const uint8_t* version3, const sockaddr_in* local) {
  std::memset(rec, 0, PPPP_DEV_LGN_SIZE);
  WriteDidRecord(rec, prefix, num, did);
  rec[76] = static_cast<uint8_t>(nat_type);
  if (version3 != nullptr) std::memcpy(rec + 77, version3, 3);
  if (local != nullptr) htonAddr(local, rec + 80);
}

// Requires the full 96 bytes, so the local address at 80–95 is always inside the payload.
int PPPP_Proto_Read_DevLgn(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                           int8_t* nat_type, uint8_t* version3, sockaddr_in* local) {
  if (len < PPPP_DEV_LGN_SIZE || ReadDidRecord(p, len, prefix, num, did) != 0) return -1;
  if (nat_type != nullptr) *nat_type = static_cast<int8_t>(p[76]);
  if (version3 != nullptr) std::memcpy(version3, p + 77, 3);
  if (local != nullptr) ntohAddr(p + 80, local);
  return 0;
}

// v1 is written at 76–79 and v2 at 80–83 big-endian, so rec must hold 84 bytes.
void PPPP_Proto_Write_RSLgn(uint8_t* rec, const char* prefix, uint32_t num, const char* did, uint32_t v1,
                            uint32_t v2) {
  WriteDidRecord(rec, prefix, num, did);
  PutBE32(rec + 76, v1);
  PutBE32(rec + 80, v2);
}

int PPPP_Proto_Read_RSLgn(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                          uint32_t* v1, uint32_t* v2) {
  if (len < PPPP_RS_LGN_SIZE || ReadDidRecord(p, len, prefix, num, did) != 0) return -1;
  if (v1 != nullptr) *v1 = GetBE32(p + 76);
  if (v2 != nullptr) *v2 = GetBE32(p + 80);
  return 0;
}

// This 8-byte head puts code2 before code1: byte 1 is code2, byte 2 code1, and byte 3 zero. Byte 4
// is the fragment index, byte 5 the fragment count, and 6–7 the size big-endian.
void PPPP_Proto_Write_MGMRemoteManagement(uint8_t* head, uint8_t code1, uint8_t code2, uint8_t index,
                                          uint8_t count, uint16_t size) {
  head[0] = 0xF1;
  head[1] = code2;
  head[2] = code1;
  head[3] = 0;
  head[4] = index;
  head[5] = count;
  PutBE16(head + 6, size);
}

int PPPP_Proto_Read_MGMRemoteManagement(const uint8_t* head, uint8_t* code1, uint8_t* code2, uint8_t* index,
                                        uint8_t* count, uint16_t* size) {
  // Only the magic is checked; byte 3 is neither read nor required to be zero.
  if (head[0] != 0xF1) return -1;
  if (code2 != nullptr) *code2 = head[1];
  if (code1 != nullptr) *code1 = head[2];
  if (index != nullptr) *index = head[4];
  if (count != nullptr) *count = head[5];
  if (size != nullptr) *size = GetBE16(head + 6);
  return 0;
}

}  // extern "C"
