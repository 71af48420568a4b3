#pragma once
// Wire format of the P2P transport: one writer per message, record writers
// and readers, the head and the receive-all operations. Library-internal; the
// test peers in tools/ and the tests use it too.
//
// Conventions: integers big-endian except the port and address of an address
// record (little-endian) and the number of MSG_LAN_SEARCH_MULTICAST; unused
// bytes zero. Senders return the bytes sent (payload + 4) or -1; none keeps
// state, all may run on any thread. Readers take the received payload and its
// length, never read past it, and return 0, or -1 when the payload is shorter
// than the record (nothing is written then). Text outputs go into caller
// buffers of 8 (prefix) and 64 (device id) bytes and are always terminated.
#include <netinet/in.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PPPP_MAX_PACKET_SIZE 1280
#define PPPP_RECV_BUFFER_SIZE 1440
#define PPPP_DRW_MAX_DATA 1024
#define PPPP_DRWACK_MAX_COUNT 81

enum {
  MSG_HELLO = 0x00,
  MSG_HELLO_ACK = 0x01,
  MSG_HELLO_TO = 0x02,
  MSG_HELLO_TO_ACK = 0x03,
  MSG_QUERY_DID = 0x08,
  MSG_QUERY_DID_ACK = 0x09,
  MSG_DEV_LGN = 0x10,
  MSG_DEV_LGN_ACK = 0x11,
  MSG_DEV_LGN_CRC = 0x12,
  MSG_DEV_LGN_ACK_CRC = 0x13,
  MSG_P2P_REQ = 0x20,
  MSG_P2P_REQ_ACK = 0x21,
  MSG_LAN_SEARCH = 0x30,
  MSG_LAN_SEARCH_MULTICAST = 0x32,
  MSG_PUNCH_TO = 0x40,
  MSG_PUNCH_PKT = 0x41,
  MSG_P2P_RDY = 0x42,
  MSG_PUNCH_PKT_DMCAST = 0x43,
  MSG_RS_LGN = 0x60,
  MSG_RS_LGN_ACK = 0x61,
  MSG_LIST_REQ1 = 0x67,
  MSG_LIST_REQ = 0x68,
  MSG_LIST_REQ_ACK = 0x69,
  MSG_RLY_HELLO = 0x70,
  MSG_RLY_HELLO_ACK = 0x71,
  MSG_RLY_PORT = 0x72,
  MSG_RLY_PORT_ACK = 0x73,
  MSG_RLY_P2P_RDY_NOTIF = 0x74,
  MSG_RLY_BYTE_COUNT = 0x78,
  MSG_RLY_REQ = 0x80,
  MSG_RLY_REQ_ACK = 0x81,
  MSG_RLY_TO = 0x82,
  MSG_RLY_PKT = 0x83,
  MSG_RLY_RDY = 0x84,
  MSG_SDEV_RUN = 0x90,
  MSG_SDEV_LGN = 0x91,
  MSG_SDEV_LGN_ACK = 0x91,
  MSG_SDEV_LGN_CRC = 0x92,
  MSG_SDEV_LGN_ACK_CRC = 0x92,
  MSG_DRW = 0xD0,
  MSG_DRW_ACK = 0xD1,
  MSG_ALIVE = 0xE0,
  MSG_ALIVE_ACK = 0xE1,
  MSG_CLOSE = 0xF0,
  MSG_MGM_DUMP_LOGIN_DID = 0xF4,
  MSG_MGM_DUMP_LOGIN_DID_DETAIL = 0xF5,
  MSG_MGM_DUMP_LOGIN_DID_1 = 0xF6,
  MSG_MGM_LOG_CONTROL = 0xF7,
  MSG_MGM_REMOTE_MANAGEMENT = 0xF8,
  MSG_MGM_DUMP_SDEV_LIST = 0xF9,
};

// Record sizes.
#define PPPP_DID_RECORD_SIZE 76
#define PPPP_DID_RECORD1_SIZE 88
#define PPPP_P2PREQ_SIZE 92
#define PPPP_LAN_MREQ_SIZE 80
#define PPPP_RLY_PORT_ACK_SIZE 8
#define PPPP_RLY_P2PRDY_NOTIF_SIZE 84
#define PPPP_RLY_REQ_SIZE 96
#define PPPP_RLY_TO_SIZE 20
#define PPPP_RLY_PKT_SIZE 84
#define PPPP_DEV_LGN_SIZE 96
#define PPPP_RS_LGN_SIZE 84
#define PPPP_MGM_HEAD_SIZE 8
#define PPPP_MGM_FRAGMENT_SIZE 1268

// ---- head and validity ----
void PPPP_Proto_Write_Header(uint8_t* head, uint8_t type, uint16_t payload_len);
// 0, or -1 when the first byte is not 0xF1 (outputs untouched).
int PPPP_Proto_Read_Header(const uint8_t* head, uint8_t* type, uint16_t* payload_len);
// Applies the validity rule to a received datagram of `size` bytes: -1 empty,
// -3 bad magic (or shorter than a head), -4 size is not payload + 4 (type and
// length set), -5 payload larger than buf_size (first buf_size bytes copied,
// length output the full length), else 0 with the payload copied.
int PPPP_Proto_Check_Datagram(const uint8_t* datagram, int size, uint8_t* type, uint16_t* payload_len,
                              uint8_t* buf, uint16_t buf_size);
// Waits up to timeout_ms for one datagram and validates it: the codes above,
// -1 also for nothing received, -2 a failing wait or receive.
int PPPP_Proto_Recv_ALL(int skt, struct sockaddr_in* from, uint32_t timeout_ms, uint8_t* type,
                        uint16_t* payload_len, uint8_t* buf, uint16_t buf_size);
int PPPP_Proto_Recv_ALL_FromSkts(int skt1, int skt2, int skt3, int* out_skt, struct sockaddr_in* from,
                                 uint32_t timeout_ms, uint8_t* type, uint16_t* payload_len, uint8_t* buf,
                                 uint16_t buf_size);

// ---- device-id records (76 bytes; the *1 forms 88 bytes with nDRWAlgo) ----
void PPPP_Proto_Write_PunchPkt(uint8_t* rec, const char* prefix, uint32_t num, const char* did);
void PPPP_Proto_Write_P2PRdy(uint8_t* rec, const char* prefix, uint32_t num, const char* did);
void PPPP_Proto_Write_RlyRdy(uint8_t* rec, const char* prefix, uint32_t num, const char* did);
void PPPP_Proto_Write_ListReq1(uint8_t* rec, const char* prefix, uint32_t num, const char* did);
void PPPP_Proto_Write_SDevLgn(uint8_t* rec, const char* prefix, uint32_t num, const char* did);
void PPPP_Proto_Write_MGMDumpLoginDID1(uint8_t* rec, const char* prefix, uint32_t num, const char* did);
int PPPP_Proto_Read_PunchPkt(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did);
int PPPP_Proto_Read_P2PRdy(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did);
int PPPP_Proto_Read_RlyRdy(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did);
int PPPP_Proto_Read_ListReq1(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did);
int PPPP_Proto_Read_SDevLgn(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did);
int PPPP_Proto_Read_MGMDumpLoginDID1(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did);
// nDRWAlgo is byte 76 when the payload is longer than 76 bytes, else 0.
int PPPP_Proto_Read_PunchPkt1(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                              uint8_t* algo);
int PPPP_Proto_Read_PunchPkt1_dmcast(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                                     uint8_t* algo);
int PPPP_Proto_Read_P2PRdy1(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                            uint8_t* algo);
int PPPP_Proto_Read_RlyRdy1(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                            uint8_t* algo);

// ---- other records ----
void PPPP_Proto_Write_P2PReq(uint8_t* rec, const char* prefix, uint32_t num, const char* did, uint8_t variant,
                             const struct sockaddr_in* local);
int PPPP_Proto_Read_P2PReq(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                           uint8_t* variant, struct sockaddr_in* local);
void PPPP_Proto_Write_RlyReq(uint8_t* rec, const char* prefix, uint32_t num, const char* did,
                             const struct sockaddr_in* relay, uint32_t magic);
int PPPP_Proto_Read_RlyReq(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                           struct sockaddr_in* relay, uint32_t* magic);
void PPPP_Proto_Write_RlyTo(uint8_t* rec, const struct sockaddr_in* relay, uint32_t magic);
int PPPP_Proto_Read_RlyTo(const uint8_t* p, uint16_t len, struct sockaddr_in* relay, uint32_t* magic);
void PPPP_Proto_Write_RlyPortAck(uint8_t* rec, uint32_t magic, uint16_t port);
int PPPP_Proto_Read_RlyPortAck(const uint8_t* p, uint16_t len, uint32_t* magic, uint16_t* port);
void PPPP_Proto_Write_RlyPkt(uint8_t* rec, const char* prefix, uint32_t num, const char* did, int8_t role,
                             uint32_t magic, uint8_t algo);
// -1 unless the payload is exactly 84 bytes.
int PPPP_Proto_Read_RlyPkt(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                           int8_t* role, uint32_t* magic, uint8_t* algo);
int PPPP_Proto_Read_RlyP2PRdyNotif(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                                   uint32_t* magic);
// Address record payloads (MSG_HELLO_ACK, MSG_PUNCH_TO, MSG_SDEV_LGN_ACK).
int PPPP_Proto_Read_AddrRecord(const uint8_t* p, uint16_t len, struct sockaddr_in* addr);
// Result byte payloads (MSG_P2P_REQ_ACK, MSG_DEV_LGN_ACK[_CRC], MSG_RS_LGN_ACK, MSG_RLY_REQ_ACK).
int PPPP_Proto_Read_Result(const uint8_t* p, uint16_t len, int8_t* result);
// MSG_LIST_REQ_ACK: takes no more records than the payload holds nor than
// `capacity`; returns the number taken, -1 for a payload under 4 bytes.
int PPPP_Proto_Read_ListReqAck(const uint8_t* p, uint16_t len, struct sockaddr_in* relays, int capacity);
// MSG_LAN_SEARCH_MULTICAST: -1 unless the payload is exactly 80 bytes;
// check_code receives the 64 raw bytes of the device-id field.
int PPPP_Proto_Read_LanMReqSerch(const uint8_t* p, uint16_t len, uint8_t* check_code);
// MSG_HELLO_TO: the two addresses to greet.
int PPPP_Proto_Read_HelloTo(const uint8_t* p, uint16_t len, struct sockaddr_in* a1, struct sockaddr_in* a2);

void PPPP_DRW_Write_Header(uint8_t* head, uint8_t channel, uint16_t index);
// 0, or -1 when the first byte is not 0xD1.
int PPPP_DRW_Read_Header(const uint8_t* head, uint8_t* channel, uint16_t* index);
void PPPP_DRWAck_Write_Header(uint8_t* head, uint8_t channel, uint16_t count);
int PPPP_DRWAck_Read_Header(const uint8_t* head, uint8_t* channel, uint16_t* count);

void PPPP_Proto_Write_DevLgn(uint8_t* rec, const char* prefix, uint32_t num, const char* did, int8_t nat_type,
                             const uint8_t* version3, const struct sockaddr_in* local);
int PPPP_Proto_Read_DevLgn(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                           int8_t* nat_type, uint8_t* version3, struct sockaddr_in* local);
void PPPP_Proto_Write_RSLgn(uint8_t* rec, const char* prefix, uint32_t num, const char* did, uint32_t v1,
                            uint32_t v2);
int PPPP_Proto_Read_RSLgn(const uint8_t* p, uint16_t len, char* prefix, uint32_t* num, char* did,
                          uint32_t* v1, uint32_t* v2);
void PPPP_Proto_Write_MGMRemoteManagement(uint8_t* head, uint8_t code1, uint8_t code2, uint8_t index,
                                          uint8_t count, uint16_t size);
// 0, or -1 when byte 0 is not 0xF1.
int PPPP_Proto_Read_MGMRemoteManagement(const uint8_t* head, uint8_t* code1, uint8_t* code2, uint8_t* index,
                                        uint8_t* count, uint16_t* size);

// ---- senders (socket, destination, fields) ----
// Those marked (*) send nothing and return -1 when the destination address is 0.0.0.0.
int PPPP_Proto_Send_Hello(int skt, struct sockaddr_in* to);                                     // (*)
int PPPP_Proto_Send_HelloAck(int skt, struct sockaddr_in* to, const struct sockaddr_in* addr);  // (*)
int PPPP_Proto_Send_P2PReq(int skt, struct sockaddr_in* to, const char* prefix, uint32_t num, const char* did,
                           uint8_t variant, const struct sockaddr_in* local);  // (*)
int PPPP_Proto_Send_P2PReqAck(int skt, struct sockaddr_in* to, int8_t result);
int PPPP_Proto_Send_PunchTo(int skt, struct sockaddr_in* to, const struct sockaddr_in* peer);
int PPPP_Proto_Send_PunchPkt(int skt, struct sockaddr_in* to, const char* prefix, uint32_t num,
                             const char* did);  // (*)
int PPPP_Proto_Send_PunchPkt1(int skt, struct sockaddr_in* to, const char* prefix, uint32_t num,
                              const char* did,
                              uint8_t algo);  // (*)
int PPPP_Proto_Send_PunchPkt1_dmcast(int skt, struct sockaddr_in* to, const char* prefix, uint32_t num,
                                     const char* did, uint8_t algo);  // (*)
int PPPP_Proto_Send_P2PRdy(int skt, struct sockaddr_in* to, const char* prefix, uint32_t num,
                           const char* did);  // (*)
int PPPP_Proto_Send_P2PRdy1(int skt, struct sockaddr_in* to, const char* prefix, uint32_t num,
                            const char* did,
                            uint8_t algo);  // (*)
int PPPP_Proto_Send_LanMReqSerch(int skt, struct sockaddr_in* to, const char* prefix, uint32_t num,
                                 const char* did, uint8_t algo);
int PPPP_Proto_Send_ListReq1(int skt, struct sockaddr_in* to, const char* prefix, uint32_t num,
                             const char* did);  // (*)
int PPPP_Proto_Send_ListReq(int skt, struct sockaddr_in* to);
// -2 when more than 79 addresses, -3 when the datagram cannot be allocated.
int PPPP_Proto_Send_ListReqAck(int skt, struct sockaddr_in* to, uint8_t count,
                               const struct sockaddr_in* relays);
int PPPP_Proto_Send_RlyHello(int skt, struct sockaddr_in* to);  // (*)
int PPPP_Proto_Send_RlyHelloAck(int skt, struct sockaddr_in* to);
int PPPP_Proto_Send_RlyPort(int skt, struct sockaddr_in* to);
int PPPP_Proto_Send_RlyPortAck(int skt, struct sockaddr_in* to, uint32_t magic, uint16_t port);
int PPPP_Proto_Send_RlyP2PRdyNotif(int skt, struct sockaddr_in* to, const char* prefix, uint32_t num,
                                   const char* did, uint32_t magic);  // (*)
int PPPP_Proto_Send_RlyReq(int skt, struct sockaddr_in* to, const char* prefix, uint32_t num, const char* did,
                           const struct sockaddr_in* relay, uint32_t magic);  // (*)
int PPPP_Proto_Send_RlyReqAck(int skt, struct sockaddr_in* to, int8_t result);
int PPPP_Proto_Send_RlyTo(int skt, struct sockaddr_in* to, const struct sockaddr_in* relay, uint32_t magic);
int PPPP_Proto_Send_RlyPkt(int skt, struct sockaddr_in* to, const char* prefix, uint32_t num, const char* did,
                           int8_t role, uint32_t magic, uint8_t algo);  // (*)
int PPPP_Proto_Send_RlyRdy(int skt, struct sockaddr_in* to, const char* prefix, uint32_t num,
                           const char* did);
int PPPP_Proto_Send_RlyRdy1(int skt, struct sockaddr_in* to, const char* prefix, uint32_t num,
                            const char* did, uint8_t algo);
// -1 as well for data over 1024 bytes or a count over 81.
int PPPP_DRW_Send(int skt, struct sockaddr_in* to, uint8_t channel, uint16_t index, const uint8_t* data,
                  uint16_t size);
int PPPP_DRWAck_Send(int skt, struct sockaddr_in* to, uint8_t channel, const uint16_t* indexes,
                     uint16_t count);
int PPPP_Proto_Send_Alive(int skt, struct sockaddr_in* to);
int PPPP_Proto_Send_AliveAck(int skt, struct sockaddr_in* to);
int PPPP_Proto_Send_Close(int skt, struct sockaddr_in* to);
// MSG_LAN_SEARCH to each interface's broadcast address, and to one address.
void PPPP_Proto_Send_LanSerch(int skt, uint16_t port);
void PPPP_Proto_Send_LanConnect(int skt, uint16_t port, const char* ipv4_text);

// Device-login, super-device and management messages (none refuses 0.0.0.0).
int PPPP_Proto_Send_HelloTo(int skt, struct sockaddr_in* to, const struct sockaddr_in* a1,
                            const struct sockaddr_in* a2);
int PPPP_Proto_Send_HelloToAck(int skt, struct sockaddr_in* to);
int PPPP_Proto_Send_QueryDID(int skt, struct sockaddr_in* to, const char* text);
int PPPP_Proto_Send_QueryDIDAck(int skt, struct sockaddr_in* to, const char* text);
int PPPP_Proto_Send_DevLgn(int skt, struct sockaddr_in* to, const char* prefix, uint32_t num, const char* did,
                           int8_t nat_type, const uint8_t* version3, const struct sockaddr_in* local);
int PPPP_Proto_Send_DevLgnAck(int skt, struct sockaddr_in* to, int8_t result);
int PPPP_Proto_Send_DevLgn_CRC(int skt, struct sockaddr_in* to, const char* prefix, uint32_t num,
                               const char* did, int8_t nat_type, const uint8_t* version3,
                               const struct sockaddr_in* local, const char* key);
int PPPP_Proto_Send_DevLgnAck_CRC(int skt, struct sockaddr_in* to, int8_t result, const char* key);
int PPPP_Proto_Send_RSLgn(int skt, struct sockaddr_in* to, const char* prefix, uint32_t num, const char* did,
                          uint32_t v1, uint32_t v2);
int PPPP_Proto_Send_RSLgnAck(int skt, struct sockaddr_in* to, int8_t result);
int PPPP_Proto_Send_ByteCount(int skt, struct sockaddr_in* to, uint32_t count);
int PPPP_Proto_Send_SDevRun(int skt, struct sockaddr_in* to);
int PPPP_Proto_Send_SDevLgn(int skt, struct sockaddr_in* to, const char* prefix, uint32_t num,
                            const char* did);
int PPPP_Proto_Send_SDevLgnAck(int skt, struct sockaddr_in* to, const struct sockaddr_in* addr);
int PPPP_Proto_Send_SDevLgn_CRC(int skt, struct sockaddr_in* to, const char* prefix, uint32_t num,
                                const char* did, const char* key);
int PPPP_Proto_Send_SDevLgnAck_CRC(int skt, struct sockaddr_in* to, const struct sockaddr_in* addr,
                                   const char* key);
int PPPP_Proto_Send_MGMDumpLoginDID(int skt, struct sockaddr_in* to);
int PPPP_Proto_Send_MGMDumpLoginDIDDetail(int skt, struct sockaddr_in* to);
int PPPP_Proto_Send_MGMDumpLoginDID1(int skt, struct sockaddr_in* to, const char* prefix, uint32_t num,
                                     const char* did);
int PPPP_Proto_Send_MGMLogControl(int skt, struct sockaddr_in* to, uint8_t value);
// One datagram per 1268-byte fragment; the last fragment's send result.
int PPPP_Proto_Send_MGMRemoteManagement(int skt, struct sockaddr_in* to, uint8_t code1, uint8_t code2,
                                        const uint8_t* data, uint16_t size);
int PPPP_Proto_Send_MGMDumpSupperDevsList(int skt, struct sockaddr_in* to, const char* text, int value);

#ifdef __cplusplus
}
#endif
