// Senders of the connect-path and reliable-channel messages.
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include <arpa/inet.h>

#include "p2p/net_utils.h"
#include "p2p/pppp_proto.h"
#include "p2p/wire_bytes.h"

using namespace norvale::p2p;
using namespace norvale::p2p::wire;

namespace {

// A zero-filled datagram: head plus payload area.
template <size_t N>
struct Datagram {
  // Value-initialised to zeros, so every byte a sender does not write goes out as zero;
  // SendResult, for example, pads its one result byte with three zeros.
  std::array<uint8_t, N> bytes{};
  // The payload starts right after the 4-byte header that Send writes.
  uint8_t* payload() { return bytes.data() + 4; }
  // The header is written at send time, and exactly payload_len + 4 bytes leave; payload_len has
  // to fit in N - 4.
  int Send(int skt, sockaddr_in* to, uint8_t type, uint16_t payload_len) {
    PPPP_Proto_Write_Header(bytes.data(), type, payload_len);
    return SendMessage(bytes.data(), payload_len + 4u, skt, to);
  }
};
using Small = Datagram<256>;
using Large = Datagram<PPPP_MAX_PACKET_SIZE>;

bool IsZeroAddress(const sockaddr_in* to) { return to == nullptr || to->sin_addr.s_addr == 0; }

int SendEmpty(int skt, sockaddr_in* to, uint8_t type) {
  Small d;
  return d.Send(skt, to, type, 0);
}

int SendDidRecord(int skt, sockaddr_in* to, uint8_t type, const char* prefix, uint32_t num, const char* did) {
  Small d;
  // The record fills PPPP_DID_RECORD_SIZE payload bytes, which is the length the header announces.
  PPPP_Proto_Write_PunchPkt(d.payload(), prefix, num, did);
  return d.Send(skt, to, type, PPPP_DID_RECORD_SIZE);
}

int SendDidRecord1(int skt, sockaddr_in* to, uint8_t type, const char* prefix, uint32_t num, const char* did,
                   uint8_t algo) {
  Small d;
  PPPP_Proto_Write_PunchPkt(d.payload(), prefix, num, did);
  // The algorithm byte sits at payload offset 76, which is datagram byte 80, inside the longer
  // PPPP_DID_RECORD1_SIZE record.
  d.payload()[76] = algo;
  return d.Send(skt, to, type, PPPP_DID_RECORD1_SIZE);
}

int SendResult(int skt, sockaddr_in* to, uint8_t type, int8_t result) {
  Small d;
  // The signed result is stored as its raw byte, so -1 goes out as 0xFF, followed by three zero
  // bytes of the 4-byte payload.
  d.payload()[0] = static_cast<uint8_t>(result);
  return d.Send(skt, to, type, 4);
}

int SendAddr(int skt, sockaddr_in* to, uint8_t type, const sockaddr_in* addr) {
  Small d;
  // With a null addr the 16 address bytes stay zero but are still sent.
  if (addr != nullptr) htonAddr(addr, d.payload());
  return d.Send(skt, to, type, 16);
}

}  // namespace

extern "C" {

int PPPP_Proto_Send_Hello(int skt, sockaddr_in* to) {
  if (IsZeroAddress(to)) return -1;
  return SendEmpty(skt, to, MSG_HELLO);
}

int PPPP_Proto_Send_HelloAck(int skt, sockaddr_in* to, const sockaddr_in* addr) {
  if (IsZeroAddress(to)) return -1;
  return SendAddr(skt, to, MSG_HELLO_ACK, addr);
}

int PPPP_Proto_Send_P2PReq(int skt, sockaddr_in* to, const char* prefix, uint32_t num, const char* did,
                           uint8_t variant, const sockaddr_in* local) {
  if (IsZeroAddress(to)) return -1;
  Small d;
  PPPP_Proto_Write_P2PReq(d.payload(), prefix, num, did, variant, local);
  return d.Send(skt, to, MSG_P2P_REQ, PPPP_P2PREQ_SIZE);
}

int PPPP_Proto_Send_P2PReqAck(int skt, sockaddr_in* to, int8_t result) {
  return SendResult(skt, to, MSG_P2P_REQ_ACK, result);
}

int PPPP_Proto_Send_PunchTo(int skt, sockaddr_in* to, const sockaddr_in* peer) {
  return SendAddr(skt, to, MSG_PUNCH_TO, peer);
}

int PPPP_Proto_Send_PunchPkt(int skt, sockaddr_in* to, const char* prefix, uint32_t num, const char* did) {
  if (IsZeroAddress(to)) return -1;
  return SendDidRecord(skt, to, MSG_PUNCH_PKT, prefix, num, did);
}

int PPPP_Proto_Send_PunchPkt1(int skt, sockaddr_in* to, const char* prefix, uint32_t num, const char* did,
                              uint8_t algo) {
  if (IsZeroAddress(to)) return -1;
  return SendDidRecord1(skt, to, MSG_PUNCH_PKT, prefix, num, did, algo);
}

int PPPP_Proto_Send_PunchPkt1_dmcast(int skt, sockaddr_in* to, const char* prefix, uint32_t num,
                                     const char* did, uint8_t algo) {
  if (IsZeroAddress(to)) return -1;
  return SendDidRecord1(skt, to, MSG_PUNCH_PKT_DMCAST, prefix, num, did, algo);
}

int PPPP_Proto_Send_P2PRdy(int skt, sockaddr_in* to, const char* prefix, uint32_t num, const char* did) {
  if (IsZeroAddress(to)) return -1;
  return SendDidRecord(skt, to, MSG_P2P_RDY, prefix, num, did);
}

int PPPP_Proto_Send_P2PRdy1(int skt, sockaddr_in* to, const char* prefix, uint32_t num, const char* did,
                            uint8_t algo) {
  if (IsZeroAddress(to)) return -1;
  return SendDidRecord1(skt, to, MSG_P2P_RDY, prefix, num, did, algo);
}

// Unlike most senders here, this one does not test the destination for zero. Layout: prefix (7
// chars) at 0, num at 8..11, algo at 12, did (63 chars) at 16.
int PPPP_Proto_Send_LanMReqSerch(int skt, sockaddr_in* to, const char* prefix, uint32_t num, const char* did,
                                 uint8_t algo) {
  Small d;
  uint8_t* p = d.payload();
  PutText(p, prefix, 7);
  // The one little-endian number of the protocol.
  for (int i = 0; i < 4; ++i) p[8 + i] = static_cast<uint8_t>(num >> (8 * i));
  p[12] = algo;
  PutText(p + 16, did, 63);
  return d.Send(skt, to, MSG_LAN_SEARCH_MULTICAST, PPPP_LAN_MREQ_SIZE);
}

int PPPP_Proto_Send_ListReq1(int skt, sockaddr_in* to, const char* prefix, uint32_t num, const char* did) {
  if (IsZeroAddress(to)) return -1;
  return SendDidRecord(skt, to, MSG_LIST_REQ1, prefix, num, did);
}

int PPPP_Proto_Send_ListReq(int skt, sockaddr_in* to) { return SendEmpty(skt, to, MSG_LIST_REQ); }

int PPPP_Proto_Send_ListReqAck(int skt, sockaddr_in* to, uint8_t count, const sockaddr_in* relays) {
  // Layout is a 4-byte header, a count byte plus 3 zero bytes, then 16 bytes per relay; count 3
  // gives 56 bytes with a header length of 52.
  const size_t size = 16u * count + 8u;
  if (size > PPPP_MAX_PACKET_SIZE) return -2;
  // Heap-allocated and zero-filled because the size depends on count. An allocation failure
  // returns -3, and a size over the maximum returns -2 before allocating.
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[size]());
  if (!buf) return -3;
  PPPP_Proto_Write_Header(buf.get(), MSG_LIST_REQ_ACK, static_cast<uint16_t>(size - 4));
  buf[4] = count;
  // With null relays the count byte still states count, but every entry stays zero.
  for (uint8_t i = 0; i < count && relays != nullptr; ++i) htonAddr(&relays[i], buf.get() + 8 + 16 * i);
  return SendMessage(buf.get(), size, skt, to);
}

int PPPP_Proto_Send_RlyHello(int skt, sockaddr_in* to) {
  if (IsZeroAddress(to)) return -1;
  return SendEmpty(skt, to, MSG_RLY_HELLO);
}

int PPPP_Proto_Send_RlyHelloAck(int skt, sockaddr_in* to) { return SendEmpty(skt, to, MSG_RLY_HELLO_ACK); }
int PPPP_Proto_Send_RlyPort(int skt, sockaddr_in* to) { return SendEmpty(skt, to, MSG_RLY_PORT); }

int PPPP_Proto_Send_RlyPortAck(int skt, sockaddr_in* to, uint32_t magic, uint16_t port) {
  Small d;
  PPPP_Proto_Write_RlyPortAck(d.payload(), magic, port);
  return d.Send(skt, to, MSG_RLY_PORT_ACK, PPPP_RLY_PORT_ACK_SIZE);
}

int PPPP_Proto_Send_RlyP2PRdyNotif(int skt, sockaddr_in* to, const char* prefix, uint32_t num,
                                   const char* did, uint32_t magic) {
  if (IsZeroAddress(to)) return -1;
  Small d;
  uint8_t* p = d.payload();
  // Layout: magic big-endian at 0, four zero bytes, prefix at 8, num big-endian at 16, did at 20.
  PutBE32(p, magic);
  PutText(p + 8, prefix, 7);
  PutBE32(p + 16, num);
  PutText(p + 20, did, 63);
  return d.Send(skt, to, MSG_RLY_P2P_RDY_NOTIF, PPPP_RLY_P2PRDY_NOTIF_SIZE);
}

int PPPP_Proto_Send_RlyReq(int skt, sockaddr_in* to, const char* prefix, uint32_t num, const char* did,
                           const sockaddr_in* relay, uint32_t magic) {
  if (IsZeroAddress(to)) return -1;
  Small d;
  PPPP_Proto_Write_RlyReq(d.payload(), prefix, num, did, relay, magic);
  return d.Send(skt, to, MSG_RLY_REQ, PPPP_RLY_REQ_SIZE);
}

int PPPP_Proto_Send_RlyReqAck(int skt, sockaddr_in* to, int8_t result) {
  return SendResult(skt, to, MSG_RLY_REQ_ACK, result);
}

int PPPP_Proto_Send_RlyTo(int skt, sockaddr_in* to, const sockaddr_in* relay, uint32_t magic) {
  Small d;
  PPPP_Proto_Write_RlyTo(d.payload(), relay, magic);
  return d.Send(skt, to, MSG_RLY_TO, PPPP_RLY_TO_SIZE);
}

int PPPP_Proto_Send_RlyPkt(int skt, sockaddr_in* to, const char* prefix, uint32_t num, const char* did,
                           int8_t role, uint32_t magic, uint8_t algo) {
  if (IsZeroAddress(to)) return -1;
  Small d;
  PPPP_Proto_Write_RlyPkt(d.payload(), prefix, num, did, role, magic, algo);
  return d.Send(skt, to, MSG_RLY_PKT, PPPP_RLY_PKT_SIZE);
}

int PPPP_Proto_Send_RlyRdy(int skt, sockaddr_in* to, const char* prefix, uint32_t num, const char* did) {
  return SendDidRecord(skt, to, MSG_RLY_RDY, prefix, num, did);
}

int PPPP_Proto_Send_RlyRdy1(int skt, sockaddr_in* to, const char* prefix, uint32_t num, const char* did,
                            uint8_t algo) {
  return SendDidRecord1(skt, to, MSG_RLY_RDY, prefix, num, did, algo);
}

int PPPP_DRW_Send(int skt, sockaddr_in* to, uint8_t channel, uint16_t index, const uint8_t* data,
                  uint16_t size) {
  // Data larger than PPPP_DRW_MAX_DATA returns -1 before anything is built.
  if (size > PPPP_DRW_MAX_DATA) return -1;
  Large d;
  // A 4-byte channel/index head precedes the data, so the header length is size + 4.
  PPPP_DRW_Write_Header(d.payload(), channel, index);
  if (data != nullptr && size > 0) std::memcpy(d.payload() + 4, data, size);
  return d.Send(skt, to, MSG_DRW, static_cast<uint16_t>(size + 4));
}

int PPPP_DRWAck_Send(int skt, sockaddr_in* to, uint8_t channel, const uint16_t* indexes, uint16_t count) {
  if (count > PPPP_DRWACK_MAX_COUNT) return -1;
  Large d;
  PPPP_DRWAck_Write_Header(d.payload(), channel, count);
  // Each index takes 2 big-endian bytes after the 4-byte head; count 3 gives a 10-byte payload.
  // Null indexes leave the slots zero.
  for (uint16_t i = 0; i < count && indexes != nullptr; ++i) PutBE16(d.payload() + 4 + 2 * i, indexes[i]);
  return d.Send(skt, to, MSG_DRW_ACK, static_cast<uint16_t>(2 * count + 4));
}

int PPPP_Proto_Send_Alive(int skt, sockaddr_in* to) { return SendEmpty(skt, to, MSG_ALIVE); }
int PPPP_Proto_Send_AliveAck(int skt, sockaddr_in* to) { return SendEmpty(skt, to, MSG_ALIVE_ACK); }
int PPPP_Proto_Send_Close(int skt, sockaddr_in* to) { return SendEmpty(skt, to, MSG_CLOSE); }

void PPPP_Proto_Send_LanSerch(int skt, uint16_t port) {
  uint8_t head[4];
  // Only the 4-byte header with zero payload length is broadcast; no payload buffer is needed.
  PPPP_Proto_Write_Header(head, MSG_LAN_SEARCH, 0);
  BroadcastMessage(head, sizeof(head), skt, port);
}

void PPPP_Proto_Send_LanConnect(int skt, uint16_t port, const char* ipv4_text) {
  // A null or unparsable IPv4 text returns silently, and the send result is discarded, so the
  // caller gets no outcome.
  if (ipv4_text == nullptr) return;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  if (inet_pton(AF_INET, ipv4_text, &to.sin_addr) != 1) return;
  SendEmpty(skt, &to, MSG_LAN_SEARCH);
}

// ---- device-login, super-device and management messages ----

int PPPP_Proto_Send_HelloTo(int skt, sockaddr_in* to, const sockaddr_in* a1, const sockaddr_in* a2) {
  Small d;
  // Two 16-byte address slots at payload offsets 0 and 16; a null address leaves its slot zero.
  if (a1 != nullptr) htonAddr(a1, d.payload());
  if (a2 != nullptr) htonAddr(a2, d.payload() + 16);
  return d.Send(skt, to, MSG_HELLO_TO, 32);
}

int PPPP_Proto_Send_HelloToAck(int skt, sockaddr_in* to) { return SendEmpty(skt, to, MSG_HELLO_TO_ACK); }

namespace {
int SendQueryText(int skt, sockaddr_in* to, uint8_t type, const char* text) {
  Small d;
  PutText(d.payload(), text, 64);  // 64 characters fill the field without a NUL
  return d.Send(skt, to, type, 64);
}
}  // namespace

int PPPP_Proto_Send_QueryDID(int skt, sockaddr_in* to, const char* text) {
  return SendQueryText(skt, to, MSG_QUERY_DID, text);
}
int PPPP_Proto_Send_QueryDIDAck(int skt, sockaddr_in* to, const char* text) {
  return SendQueryText(skt, to, MSG_QUERY_DID_ACK, text);
}

int PPPP_Proto_Send_DevLgn(int skt, sockaddr_in* to, const char* prefix, uint32_t num, const char* did,
                           int8_t nat_type, const uint8_t* version3, const sockaddr_in* local) {
  Small d;
  PPPP_Proto_Write_DevLgn(d.payload(), prefix, num, did, nat_type, version3, local);
  return d.Send(skt, to, MSG_DEV_LGN, PPPP_DEV_LGN_SIZE);
}

int PPPP_Proto_Send_DevLgnAck(int skt, sockaddr_in* to, int8_t result) {
  return SendResult(skt, to, MSG_DEV_LGN_ACK, result);
}

// The keyed forms carry the plain record and four zero bytes; the key is not applied.
int PPPP_Proto_Send_DevLgn_CRC(int skt, sockaddr_in* to, const char* prefix, uint32_t num, const char* did,
                               int8_t nat_type, const uint8_t* version3, const sockaddr_in* local,
                               const char* /*key*/) {
  Small d;
  PPPP_Proto_Write_DevLgn(d.payload(), prefix, num, did, nat_type, version3, local);
  // The announced length adds four bytes past the login record; they stay zero from the
  // zero-filled buffer.
  return d.Send(skt, to, MSG_DEV_LGN_CRC, PPPP_DEV_LGN_SIZE + 4);
}

int PPPP_Proto_Send_DevLgnAck_CRC(int skt, sockaddr_in* to, int8_t result, const char* /*key*/) {
  Small d;
  d.payload()[0] = static_cast<uint8_t>(result);
  // The payload is 8 bytes: the result byte and seven zeros.
  return d.Send(skt, to, MSG_DEV_LGN_ACK_CRC, 8);
}

int PPPP_Proto_Send_RSLgn(int skt, sockaddr_in* to, const char* prefix, uint32_t num, const char* did,
                          uint32_t v1, uint32_t v2) {
  Small d;
  PPPP_Proto_Write_RSLgn(d.payload(), prefix, num, did, v1, v2);
  return d.Send(skt, to, MSG_RS_LGN, PPPP_RS_LGN_SIZE);
}

int PPPP_Proto_Send_RSLgnAck(int skt, sockaddr_in* to, int8_t result) {
  return SendResult(skt, to, MSG_RS_LGN_ACK, result);
}

int PPPP_Proto_Send_ByteCount(int skt, sockaddr_in* to, uint32_t count) {
  Small d;
  // The count is written big-endian as the whole 4-byte payload.
  PutBE32(d.payload(), count);
  return d.Send(skt, to, MSG_RLY_BYTE_COUNT, 4);
}

int PPPP_Proto_Send_SDevRun(int skt, sockaddr_in* to) { return SendEmpty(skt, to, MSG_SDEV_RUN); }

int PPPP_Proto_Send_SDevLgn(int skt, sockaddr_in* to, const char* prefix, uint32_t num, const char* did) {
  return SendDidRecord(skt, to, MSG_SDEV_LGN, prefix, num, did);
}

int PPPP_Proto_Send_SDevLgnAck(int skt, sockaddr_in* to, const sockaddr_in* addr) {
  return SendAddr(skt, to, MSG_SDEV_LGN_ACK, addr);
}

int PPPP_Proto_Send_SDevLgn_CRC(int skt, sockaddr_in* to, const char* prefix, uint32_t num, const char* did,
                                const char* /*key*/) {
  Small d;
  PPPP_Proto_Write_SDevLgn(d.payload(), prefix, num, did);
  // The super-device record is followed by 4 zero bytes counted in the length.
  return d.Send(skt, to, MSG_SDEV_LGN_CRC, PPPP_DID_RECORD_SIZE + 4);
}

int PPPP_Proto_Send_SDevLgnAck_CRC(int skt, sockaddr_in* to, const sockaddr_in* addr, const char* /*key*/) {
  Small d;
  if (addr != nullptr) htonAddr(addr, d.payload());
  // The payload is 20 bytes: a 16-byte address, zero when addr is null, and 4 zero bytes.
  return d.Send(skt, to, MSG_SDEV_LGN_ACK_CRC, 20);
}

int PPPP_Proto_Send_MGMDumpLoginDID(int skt, sockaddr_in* to) {
  return SendEmpty(skt, to, MSG_MGM_DUMP_LOGIN_DID);
}
int PPPP_Proto_Send_MGMDumpLoginDIDDetail(int skt, sockaddr_in* to) {
  return SendEmpty(skt, to, MSG_MGM_DUMP_LOGIN_DID_DETAIL);
}

int PPPP_Proto_Send_MGMDumpLoginDID1(int skt, sockaddr_in* to, const char* prefix, uint32_t num,
                                     const char* did) {
  return SendDidRecord(skt, to, MSG_MGM_DUMP_LOGIN_DID_1, prefix, num, did);
}

int PPPP_Proto_Send_MGMLogControl(int skt, sockaddr_in* to, uint8_t value) {
  Small d;
  d.payload()[0] = value;
  return d.Send(skt, to, MSG_MGM_LOG_CONTROL, 4);
}

int PPPP_Proto_Send_MGMRemoteManagement(int skt, sockaddr_in* to, uint8_t code1, uint8_t code2,
                                        const uint8_t* data, uint16_t size) {
  // Ceiling division gives the fragment count. Example: size 2*PPPP_MGM_FRAGMENT_SIZE + 10 makes 3
  // fragments carrying PPPP_MGM_FRAGMENT_SIZE, PPPP_MGM_FRAGMENT_SIZE and 10 bytes.
  const unsigned count = size / PPPP_MGM_FRAGMENT_SIZE + (size % PPPP_MGM_FRAGMENT_SIZE != 0 ? 1 : 0);
  // An empty message is still sent as one fragment with an empty piece.
  const unsigned fragments = count == 0 ? 1 : count;
  int result = -1;
  for (unsigned i = 0; i < fragments; ++i) {
    const unsigned offset = i * PPPP_MGM_FRAGMENT_SIZE;
    const uint16_t piece =
        static_cast<uint16_t>(i + 1 < fragments ? PPPP_MGM_FRAGMENT_SIZE : size - PPPP_MGM_FRAGMENT_SIZE * i);
    Large d;
    // Each fragment carries its index and the total, so the receiver can tell the position of each
    // piece.
    PPPP_Proto_Write_MGMRemoteManagement(d.payload(), code1, code2, static_cast<uint8_t>(i),
                                         static_cast<uint8_t>(fragments), piece);
    if (data != nullptr && piece > 0) std::memcpy(d.payload() + PPPP_MGM_HEAD_SIZE, data + offset, piece);
    result = d.Send(skt, to, MSG_MGM_REMOTE_MANAGEMENT, static_cast<uint16_t>(piece + PPPP_MGM_HEAD_SIZE));
  }
  // Only the last fragment's send result is returned; an earlier failure is not reported.
  return result;
}

int PPPP_Proto_Send_MGMDumpSupperDevsList(int skt, sockaddr_in* to, const char* text, int value) {
  Small d;
  // The text takes at most 15 bytes, and the low byte of value goes into byte 15.
  PutText(d.payload(), text, 15);
  d.payload()[15] = static_cast<uint8_t>(value & 0xFF);
  return d.Send(skt, to, MSG_MGM_DUMP_SDEV_LIST, 16);
}

}  // extern "C"
