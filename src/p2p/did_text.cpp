// Device-id text helpers and the session dump.
#include <cctype>
#include <cstring>

#include <arpa/inet.h>

#include "p2p/debug_trace.h"
#include "p2p/library_state.h"
#include "p2p/net_utils.h"

namespace norvale::p2p {

// Reads at most 64 characters. Letters are upper-cased, existing dashes are skipped, and a dash is
// written at each change between a run of letters and a run of digits. The walk stops at the first
// other character, including the terminator. For example, "abc123def" and "abc-123-def" both give
// "ABC-123-DEF", and a source that starts with a digit gets a leading dash.
void PPPP__DIDFormat(const char* source, char* destination) {
  if (source == nullptr || destination == nullptr) return;
  bool digit_mode = false;
  char* out = destination;
  for (int i = 0; i < 64; ++i) {
    const unsigned char c = static_cast<unsigned char>(source[i]);
    if (std::isdigit(c)) {
      if (!digit_mode) {
        *out++ = '-';
        digit_mode = true;
      }
      *out++ = static_cast<char>(c);
    } else if (std::isalpha(c)) {
      if (digit_mode) {
        *out++ = '-';
        digit_mode = false;
      }
      *out++ = static_cast<char>(std::toupper(c));
    } else if (c != '-') {
      break;
    }
  }
}

// Returns 0 when the first character is an uppercase letter and exactly two dashes occur in the
// leading run of uppercase letters, digits and dashes (at most 64 characters). "ABC-123-DEF"
// passes, "abc-123-def" fails on its first character, and "ABC-123" fails with one dash.
int PPPP__CheckValidDID(const char* text) {
  if (text == nullptr || text[0] < 'A' || text[0] > 'Z') return -1;
  int dashes = 0;
  for (int i = 0; i < 64 && text[i] != '\0'; ++i) {
    const char c = text[i];
    if (c == '-') {
      ++dashes;
    } else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
      // Scanning stops at the first other character, so dashes after it are not counted:
      // "ABC-123-def" still passes.
      break;
    }
  }
  return dashes == 2 ? 0 : -1;
}

// Copies the fields under TheLock and writes the trace lines only after releasing it, so no output
// happens while TheLock is held. An out-of-range handle, or a build without the trace, prints
// nothing.
void PPPP___Dump_Session_Info(int handle) {
  // Without the trace nobody would read the lines.
  if (!kTraceCompiledIn || handle < 0 || handle >= kMaxSessions) return;
  struct Copy {
    int skt;
    uint8_t algo, role, mode, exit_proto, ready;
    bool proto_running;
    sockaddr_in remote, local, wan, servers[3], relay;
    int32_t connect_time;
    int8_t p2p_result, login_result, relay_result;
    char did[64];
  } c{};
  {
    std::lock_guard lock(TheLock);
    const Session& s = gSession[handle];
    c = Copy{s.skt,
             s.nDRWAlgoRemoted,
             s.bCorD,
             s.Mode,
             s.bExit_recv_proto.load(),
             s.bSessionReady.load(),
             s.hthread_recv_proto.joinable(),
             s.RemoteAddr,
             s.MyLocalAddr,
             s.MyWanAddr,
             {s.P2PAddr[0], s.P2PAddr[1], s.P2PAddr[2]},
             s.RLYAddr,
             s.ConnectTime,
             s.P2PReqResult.load(),
             s.LoginResult.load(),
             s.RLYReqResult.load(),
             {}};
    std::memcpy(c.did, s.DID, sizeof(c.did));
  }
  // The session's DID fills all 64 bytes when full, so the copy is terminated here before %s reads
  // it.
  c.did[sizeof(c.did) - 1] = '\0';
  auto addr = [](const char* name, const sockaddr_in& a) {
    PPPP_SE_DebugTrace(kTraceSession, " %s: %s:%d\n", name, AddrText(a).c_str(), ntohs(a.sin_port));
  };
  PPPP_SE_DebugTrace(kTraceSession, "---- PPPP %08X session %d ----\n", kApiVersion, handle);
  PPPP_SE_DebugTrace(kTraceSession, " skt=%d\n", c.skt);
  PPPP_SE_DebugTrace(kTraceSession, " nDRWAlgoRemoted=%d  MY_DRWAlgo=%d\n", c.algo, 1);
  addr("RemoteAddr", c.remote);
  addr("MyLocalAddr", c.local);
  addr("MyWanAddr", c.wan);
  // This prints seconds elapsed: the current wall-clock time minus the session's ConnectTime.
  PPPP_SE_DebugTrace(kTraceSession, " ConnectTime: %d sec before\n", NowSeconds() - c.connect_time);
  PPPP_SE_DebugTrace(kTraceSession, " DID: %s\n", c.did);
  PPPP_SE_DebugTrace(kTraceSession, " I am Client or Device: %s\n", c.role == 0 ? "Client" : "Device");
  PPPP_SE_DebugTrace(kTraceSession, " Connection Mode: %s\n", c.mode == 0 ? "P2P" : "Relay");
  PPPP_SE_DebugTrace(kTraceSession, " bExit_recv_proto %d\n", c.exit_proto);
  PPPP_SE_DebugTrace(kTraceSession, " bSessionReady %d\n", c.ready);
  PPPP_SE_DebugTrace(kTraceSession, " hthread_recv_proto %s\n", c.proto_running ? "running" : "(none)");
  addr("P2PAddr1", c.servers[0]);
  addr("P2PAddr2", c.servers[1]);
  addr("P2PAddr3", c.servers[2]);
  addr("RLYAddr", c.relay);
  PPPP_SE_DebugTrace(kTraceSession, " P2PReqResult :%d, LoginResult :%d, RLYReqResult = %d\n", c.p2p_result,
                     c.login_result, c.relay_result);
  PPPP_SE_DebugTrace(kTraceSession, "---- end of session %d ----\n", handle);
}

}  // namespace norvale::p2p
