// deps: norvale::p2p
// Arbitrary bytes as a received datagram: the validity rule, then every
// record reader over the payload, whatever its type says.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <netinet/in.h>

#include "p2p/pppp_proto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t type = 0;
  uint16_t len = 0;
  std::vector<uint8_t> payload(1600);
  // Inputs over 4096 bytes are cut to 4096 for the check, and the payload buffer it may fill holds
  // 1600 bytes.
  const int rc = PPPP_Proto_Check_Datagram(data, static_cast<int>(size > 4096 ? 4096 : size), &type, &len,
                                           payload.data(), static_cast<uint16_t>(payload.size()));
  // Any positive return traps.
  if (rc > 0) __builtin_trap();  // the rule yields 0 or a negative code
  if (size >= 4) {
    uint8_t t = 0;
    uint16_t l = 0;
    // The header reader takes no length, so it runs only when four bytes exist.
    PPPP_Proto_Read_Header(data, &t, &l);
  }
  // The readers see exactly the received bytes after the head (a copy, so
  // that reading past them is caught).
  const size_t body_size = size > 4 ? size - 4 : 0;
  // The body is everything after the first four bytes; for inputs of four bytes or fewer it is
  // empty, so p is null and n is 0, and every reader below meets a null, zero-length payload.
  std::vector<uint8_t> body(data + (size > 4 ? 4 : size), data + size);
  const uint8_t* p = body.empty() ? nullptr : body.data();
  // The readers take 16-bit lengths, so n is clamped: a 70000-byte body is seen as 65535 bytes.
  const uint16_t n = static_cast<uint16_t>(body_size > 0xFFFF ? 0xFFFF : body_size);
  char prefix[8], did[64];
  // The out-parameters are shared by all readers; what one reader leaves in them is never checked.
  uint32_t num = 0, magic = 0, v1 = 0, v2 = 0;
  uint8_t algo = 0, variant = 0, version[3], code[64];
  uint16_t port = 0;
  int8_t role = 0, result = 0;
  sockaddr_in a{}, b{};
  sockaddr_in relays[100];
  PPPP_Proto_Read_PunchPkt(p, n, prefix, &num, did);
  PPPP_Proto_Read_P2PRdy(p, n, prefix, &num, did);
  PPPP_Proto_Read_RlyRdy(p, n, prefix, &num, did);
  PPPP_Proto_Read_ListReq1(p, n, prefix, &num, did);
  PPPP_Proto_Read_SDevLgn(p, n, prefix, &num, did);
  PPPP_Proto_Read_MGMDumpLoginDID1(p, n, prefix, &num, did);
  PPPP_Proto_Read_PunchPkt1(p, n, prefix, &num, did, &algo);
  PPPP_Proto_Read_PunchPkt1_dmcast(p, n, prefix, &num, did, &algo);
  PPPP_Proto_Read_P2PRdy1(p, n, prefix, &num, did, &algo);
  PPPP_Proto_Read_RlyRdy1(p, n, prefix, &num, did, &algo);
  PPPP_Proto_Read_P2PReq(p, n, prefix, &num, did, &variant, &a);
  PPPP_Proto_Read_RlyReq(p, n, prefix, &num, did, &a, &magic);
  PPPP_Proto_Read_RlyTo(p, n, &a, &magic);
  PPPP_Proto_Read_RlyPortAck(p, n, &magic, &port);
  PPPP_Proto_Read_RlyPkt(p, n, prefix, &num, did, &role, &magic, &algo);
  PPPP_Proto_Read_RlyP2PRdyNotif(p, n, prefix, &num, did, &magic);
  PPPP_Proto_Read_AddrRecord(p, n, &a);
  PPPP_Proto_Read_Result(p, n, &result);
  const int relay_count = PPPP_Proto_Read_ListReqAck(p, n, relays, 100);
  // A positive count must fit 16-byte records after a 4-byte head: with n 36, (36 - 4) / 16 = 2,
  // so a count of 3 traps.
  if (relay_count > 0 && (n < 4 || relay_count > (n - 4) / 16)) __builtin_trap();
  PPPP_Proto_Read_LanMReqSerch(p, n, code);
  PPPP_Proto_Read_HelloTo(p, n, &a, &b);
  PPPP_Proto_Read_DevLgn(p, n, prefix, &num, did, &role, version, &a);
  PPPP_Proto_Read_RSLgn(p, n, prefix, &num, did, &v1, &v2);
  // These two header readers take no length, so they run only when n is at least 4; the management
  // reader below needs 8.
  if (n >= 4) {
    uint8_t channel = 0;
    uint16_t index = 0;
    PPPP_DRW_Read_Header(p, &channel, &index);
    PPPP_DRWAck_Read_Header(p, &channel, &index);
  }
  if (n >= 8) {
    uint8_t c1, c2, i, c;
    PPPP_Proto_Read_MGMRemoteManagement(p, &c1, &c2, &i, &c, &port);
  }
  return 0;
}
