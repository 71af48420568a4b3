// Receive-all: one validated datagram from up to three sockets.
#include <array>
#include <cstring>

#include "p2p/net_utils.h"
#include "p2p/pppp_proto.h"

using namespace norvale::p2p;

extern "C" {

// Checks a datagram made of a 4-byte header and the payload length the header gives. It returns -1
// for null or empty input and -3 for under 4 bytes or a nonzero PPPP_Proto_Read_Header. It returns
// -4 when size is not len + 4, -5 when the payload is longer than buf_size, and 0 otherwise. Type
// and length are reported before the size checks, so callers see them on -4 and -5 too. On -5, buf
// still gets the first buf_size payload bytes.
int PPPP_Proto_Check_Datagram(const uint8_t* datagram, int size, uint8_t* type, uint16_t* payload_len,
                              uint8_t* buf, uint16_t buf_size) {
  if (datagram == nullptr || size <= 0) return -1;
  if (size < 4) return -3;
  uint8_t t = 0;
  uint16_t len = 0;
  if (PPPP_Proto_Read_Header(datagram, &t, &len) != 0) return -3;
  if (type != nullptr) *type = t;
  if (payload_len != nullptr) *payload_len = len;
  if (size != len + 4) return -4;
  // Example: len 300 with buf_size 256 copies 256 bytes and returns -5.
  if (len > buf_size) {
    if (buf != nullptr) std::memcpy(buf, datagram + 4, buf_size);
    return -5;
  }
  if (buf != nullptr && len > 0) std::memcpy(buf, datagram + 4, len);
  return 0;
}

// Reads into a stack buffer of PPPP_RECV_BUFFER_SIZE bytes, then copies the payload out through
// PPPP_Proto_Check_Datagram. It returns -2 on a negative receive result, -1 on zero bytes, else
// the check's codes.
int PPPP_Proto_Recv_ALL_FromSkts(int skt1, int skt2, int skt3, int* out_skt, sockaddr_in* from,
                                 uint32_t timeout_ms, uint8_t* type, uint16_t* payload_len, uint8_t* buf,
                                 uint16_t buf_size) {
  std::array<uint8_t, PPPP_RECV_BUFFER_SIZE> datagram;
  const int n =
      over_time_receive_skts(skt1, skt2, skt3, out_skt, datagram.data(), datagram.size(), from, timeout_ms);
  if (n < 0) return -2;
  if (n == 0) return -1;
  return PPPP_Proto_Check_Datagram(datagram.data(), n, type, payload_len, buf, buf_size);
}

// Single-socket form: the unused sockets are passed as -1 and no receiving socket is reported.
int PPPP_Proto_Recv_ALL(int skt, sockaddr_in* from, uint32_t timeout_ms, uint8_t* type, uint16_t* payload_len,
                        uint8_t* buf, uint16_t buf_size) {
  return PPPP_Proto_Recv_ALL_FromSkts(skt, -1, -1, nullptr, from, timeout_ms, type, payload_len, buf,
                                      buf_size);
}

}  // extern "C"
