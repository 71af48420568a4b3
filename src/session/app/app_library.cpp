// The device-session library behind APP_API.h.
//
// Lock order: receive mutex, a connection's connect mutex, table mutex,
// scratch mutex. Records are shared_ptr-owned so that a remover waiting for
// a connect thread never holds a lock across the wait and never sees a freed
// record.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/dlog.h"
#include "session/app/APP_API.h"
#include "session/app/packet_cutter.h"
#include "session/app/session_transport.h"
#include "session/wire/device_wire.h"
#include "session/wire/hashmapC.h"

namespace norvale::session {
namespace {

using namespace wire;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kApiVersion = 0x01001000;

std::mutex gTransportMutex;
std::shared_ptr<SessionTransport> gInstalledTransport;
// Milliseconds a dial waits for the answer to its authentication message. It is read when that
// message is sent, so a change applies to later dials.
std::atomic<int> gAuthTimeout_ms{10000};

// Owned through ConnectionPtr, so a thread holding one keeps the record alive after it leaves the
// table. Its plain fields are written by APP_connect under the table mutex.
struct Connection {  // one per device id
  char deviceId[20] = {};
  int keyLength = 0;
  char lanAddress[32] = {};
  uint8_t sign[kSignBlockSize] = {};
  uint8_t key[256] = {};
  std::atomic<int> hSessionHandle{-1};  // written under the table mutex, polled by the receive thread
  uint32_t connectFlags = 0;
  // 0 until a dial keeps its session. After that it is 2 when sessionMode reports a positive value
  // and 1 otherwise.
  std::atomic<uint8_t> mode{0};
  uint8_t msgEncryption = 0;
  uint8_t avEncryption = 0;
  std::atomic<bool> connectRunning{false};
  std::atomic<bool> connectStarted{false};
  std::atomic<bool> removing{false};  // a removal is under way: a dial must not keep its session
  ReceiveBuffer rx;
  std::mutex connectMutex;
  // Written by the connect thread, read by the receive thread.
  std::atomic<bool> authPending{false};
  // A steady-clock tick count, stored as a rep so that it fits in an atomic.
  std::atomic<Clock::rep> authDeadline{0};

  // A key whose first byte is zero counts as no key, which is how fill() clears one.
  bool hasKey() const { return keyLength > 0 && key[0] != 0; }
  std::span<const uint8_t> keySpan() const { return {key, static_cast<size_t>(keyLength)}; }
};
using ConnectionPtr = std::shared_ptr<Connection>;

// A single instance that lives from APP_init to APP_uninit and is reached through gLib.
struct Library {
  tagAPP_ENV env{};
  std::shared_ptr<SessionTransport> transport;
  std::mutex tableMutex, recvMutex, scratchMutex;
  // The C hash map holds raw Connection pointers by device id, and owners holds the shared
  // ownership. Both change together under tableMutex.
  hashmapC_map* table = nullptr;
  std::map<Connection*, ConnectionPtr> owners;  // under tableMutex
  // APPT_send uses scratch under scratchMutex. sendLocked uses sendBuf, and its callers hold
  // tableMutex. Both grow to the largest packet sent so far and never shrink.
  std::vector<uint8_t> scratch = std::vector<uint8_t>(kMaxAvBuf);
  std::vector<uint8_t> sendBuf = std::vector<uint8_t>(2048);
  std::atomic<bool> running{false};
  std::atomic<int> connectThreads{0};
  std::thread recvThread;
  // -1 before the receive thread starts, 0 once it is running, and 1 after APP_uninit has joined
  // it.
  int8_t recvThreadState = -1;
};

std::mutex gInitMutex;  // guards gLib's existence
// The API calls read this without gInitMutex and then use gLib.
std::atomic<bool> gInit{false};
Library* gLib = nullptr;

ConnectionPtr findLocked(Library& lib, const char* id) {
  void* v = nullptr;
  if (hashmapC_get(lib.table, id, &v) != 0 || !v) return nullptr;
  // The caller must hold tableMutex. at() cannot miss, because table and owners only change
  // together under that lock.
  return lib.owners.at(static_cast<Connection*>(v));
}

void report(Library& lib, const char* id, int32_t status, uint8_t mode) {
  if (!lib.env.pCbMsg) return;
  auto payload = makeConnStatus(status, mode);
  // Status reports carry no sub-device id and pass kClientMark as the index.
  lib.env.pCbMsg(id, E_MSG_CONN_STATUS, payload.data(), kConnStatusSize, nullptr, kClientMark,
                 lib.env.pMsgUserData);
}

// These transport results count as a lost session. Other negative readable results are ignored and
// the connection stays.
bool isLostCode(int code) {
  switch (code) {
    case -20:
    case -14:
    case -13:
    case -12:
    case -11:
    case -8:
    case -5:
    case -4:
      return true;
    default:
      return false;
  }
}

// The caller holds tableMutex. Kinds 0 and 1 go to the transport untouched. Talk data is framed in
// the caller's own buffer, whose header is overwritten. Every other message is copied behind a
// freshly written header in sendBuf.
int sendLocked(Library& lib, Connection& c, const char* subDevId, uint32_t type, uint8_t* payload, int length,
               uint8_t kind) {
  if (c.hSessionHandle < 0) return APP_ERR_NO_SESSION;
  if (kind == 0 || kind == 1) return lib.transport->send(c.hSessionHandle, payload, length, kind);
  if (type == E_MSG_TALK_DATA) {
    if (!payload || length < static_cast<int>(kHeadSize)) return APP_ERR_BAD_ARG;
    writeU32(payload, kMagicAV);
    payload[4] = kClientMark;
    writeFixedText(payload + 26, kSubDevIdSize, subDevId ? subDevId : "");
    if (c.avEncryption == 1 && c.hasKey()) {
      // The size field is clamped to the bytes present after the header. With 60 bytes after it, a
      // size of 500 ciphers 60 bytes and a negative size ciphers none.
      const int32_t size = static_cast<int32_t>(readU32(payload + 12));
      const int available = length - static_cast<int>(kHeadSize);
      const int n = std::clamp(size, 0, available);
      cipherPayload({payload + kHeadSize, static_cast<size_t>(n)}, c.keySpan(), kEncryptedPrefixBytes);
    }
    return lib.transport->send(c.hSessionHandle, payload, length, kClientMark);
  }
  const size_t total = kHeadSize + static_cast<size_t>(length);
  if (total > lib.sendBuf.size()) lib.sendBuf.assign(total, 0);
  MsgHead head;
  // The header announces the library's encryption settings, but whether to cipher follows the
  // connection's copies, taken when its record was made. Messages cipher the whole payload
  // (SIZE_MAX), unlike talk data.
  head.msgEncryption = lib.env.nEncryMethodOfMsg;
  head.avEncryption = lib.env.nEncryMethodOfAV;
  head.nMsgType = static_cast<uint16_t>(type);
  head.nMsgSize = static_cast<uint32_t>(length);
  head.subDevId = subDevId ? subDevId : "";
  writeMsgHead(std::span<uint8_t, kHeadSize>(lib.sendBuf.data(), kHeadSize), head);
  if (length > 0) std::memcpy(lib.sendBuf.data() + kHeadSize, payload, static_cast<size_t>(length));
  if (c.msgEncryption == 1 && c.hasKey())
    cipherPayload({lib.sendBuf.data() + kHeadSize, static_cast<size_t>(length)}, c.keySpan(), SIZE_MAX);
  return lib.transport->send(c.hSessionHandle, lib.sendBuf.data(), static_cast<int>(total), kClientMark);
}

// Removes a connection: breaks its dial, waits for the connect thread with no
// lock held, then closes its session. Returns the handle that was open, or -1.
int removeConnection(Library& lib, const std::string& id) {
  ConnectionPtr c;
  {
    std::lock_guard t(lib.tableMutex);
    c = findLocked(lib, id.c_str());
    if (!c) return -1;
    // Set under the table lock so the connect thread's checks, made under the same lock, see it
    // either before dialling or before keeping the handle.
    c->removing = true;
  }
  // A break that lands before the transport registered the dial is lost, so
  // keep breaking until the connect thread has gone.
  lib.transport->connectBreakBy(id.c_str());
  while (c->connectRunning) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lib.transport->connectBreakBy(id.c_str());
  }
  // Taking recvMutex first, as the lock order requires, waits out any receive step on this record.
  std::lock_guard r(lib.recvMutex);
  std::lock_guard t(lib.tableMutex);
  if (findLocked(lib, id.c_str()) != c) return -1;  // another remover got there first
  const int handle = c->hSessionHandle;
  if (handle >= 0) lib.transport->close(handle);
  c->hSessionHandle = -1;
  // The local c keeps the record alive after its owners entry goes, until this function returns.
  hashmapC_remove(lib.table, c->deviceId);
  lib.owners.erase(c.get());
  return handle;
}

void dispatchMessage(Library& lib, Connection& c, const MsgHead& head, const uint8_t* payload) {
  switch (head.nMsgType) {
    case MSG_AUTH_RESP: {
      c.authPending = false;
      // An empty answer counts as a refusal; only a first byte of zero accepts.
      const bool accepted = head.nMsgSize > 0 && payload[0] == 0;
      report(lib, c.deviceId, accepted ? E_CONN_STATUS_CONNECTED : E_CONN_STATUS_WRONG_TOKEN, c.mode);
      return;
    }
    case E_MSG_CONN_STATUS: {
      // Shorter status messages carry no status word and are dropped.
      if (head.nMsgSize < 4) return;
      report(lib, c.deviceId, static_cast<int32_t>(readU32(payload)), c.mode);
      return;
    }
    default:
      if (lib.env.pCbMsg) {
        // subDevId is sized but not terminated, so it is cut to kSubDevIdSize and terminated for
        // the callback.
        char sub[kSubDevIdSize + 1] = {};
        std::memcpy(sub, head.subDevId.data(), std::min(head.subDevId.size(), kSubDevIdSize));
        lib.env.pCbMsg(c.deviceId, head.nMsgType, payload, head.nMsgSize, sub, head.subDevIndex,
                       lib.env.pMsgUserData);
      }
  }
}

// Hands the packets cut from a connection's stream to the callbacks.
class ConnectionSink final : public PacketSink {
 public:
  ConnectionSink(Library& lib, Connection& c) : lib_(lib), c_(c) {}
  void onMessage(const MsgHead& head, const uint8_t* payload) override {
    dispatchMessage(lib_, c_, head, payload);
  }
  void onFrame(const uint8_t* packet, uint32_t size, uint8_t kind) override {
    if (lib_.env.pCbAv) lib_.env.pCbAv(c_.deviceId, packet, size, lib_.env.pAvUserData, kind);
  }
  // Lets the cutter stop mid-batch once the library stops or the session has been closed.
  bool keepCutting() override { return lib_.running && c_.hSessionHandle >= 0; }

 private:
  Library& lib_;
  Connection& c_;
};

CutResult receiveStep(Library& lib, Connection& c) {
  const int readable = lib.transport->readable(c.hSessionHandle, 0);
  // Negative results are left for receiveThread to judge.
  if (readable <= 0) return CutResult::kOk;
  ReceiveBuffer& rx = c.rx;
  if (rx.nBufAV_curPos < 0) rx.nBufAV_curPos = 0;
  // Reads no more than the room left after the bytes already held; a full buffer reads nothing on
  // this step.
  int length = std::min(readable, static_cast<int>(rx.bytes.size()) - rx.nBufAV_curPos);
  if (length > 0 && lib.transport->read(c.hSessionHandle, rx.bytes.data() + rx.nBufAV_curPos, &length) >= 0)
    rx.nBufAV_curPos += std::max(length, 0);
  // With fewer than four bytes buffered there is nothing to cut yet.
  if (rx.nBufAV_curPos < 4) return CutResult::kOk;
  CutSettings settings;
  // A nonzero byte 24 in the sign block, which also makes the dial authenticate, is passed to the
  // cutter as headedOnly.
  settings.headedOnly = c.sign[24] != 0;
  settings.decryptMessages = c.msgEncryption == 1;
  settings.decryptFrames = c.avEncryption == 1;
  if (c.hasKey()) settings.key = c.keySpan();
  ConnectionSink sink(lib, c);
  return cutPackets(rx, settings, sink);
}

void receiveThread(Library* lib) {
  // Visits one connection per turn, resuming at the slot after the one last visited. A miss sends
  // the cursor back to zero.
  int cursor = 0;
  bool passHadData = false;
  while (lib->running) {
    // passHadData covers one pass over the table. Until some connection in the pass has had data,
    // each turn ends with a 10 ms sleep.
    if (cursor == 0) passHadData = false;
    std::string endedId;
    ConnectionPtr timedOut;
    {
      // Held across the step, so removeConnection cannot close this session while it is being
      // read.
      std::lock_guard r(lib->recvMutex);
      ConnectionPtr c;
      {
        std::lock_guard t(lib->tableMutex);
        void* v = nullptr;
        int slot = cursor;
        if (hashmapC_get_one(lib->table, &slot, &v) == 0 && v) {
          c = lib->owners.at(static_cast<Connection*>(v));
          cursor = slot + 1;
        } else {
          cursor = 0;
        }
      }
      if (c && c->hSessionHandle >= 0) {
        const int n = lib->transport->readable(c->hSessionHandle, 0);
        if (n > 0) {
          passHadData = true;
          if (receiveStep(*lib, *c) == CutResult::kBroken) endedId = c->deviceId;
        } else if (n < 0 && isLostCode(n)) {
          endedId = c->deviceId;
        }
        // The deadline is checked only for a connection that did not end on this turn.
        if (endedId.empty() && c->authPending && Clock::now().time_since_epoch().count() >= c->authDeadline) {
          // The camera never answered authentication: give the dial up as
          // timed out and keep the record for the next connect.
          std::lock_guard t(lib->tableMutex);
          // The handle changes only under tableMutex, which is taken here inside recvMutex as the
          // lock order requires.
          c->authPending = false;
          if (c->hSessionHandle >= 0) lib->transport->close(c->hSessionHandle);
          c->hSessionHandle = -1;
          c->rx.nBufAV_curPos = 0;
          timedOut = c;
        }
      }
    }
    // Reports and removal wait until recvMutex is released: removeConnection takes it again, and a
    // callback may call APP_send.
    if (timedOut) report(*lib, timedOut->deviceId, E_CONN_STATUS_TIMEOUT, timedOut->mode);
    if (!endedId.empty()) {
      // The record is removed before the disconnect report, so a redial made from that callback
      // creates a fresh record.
      removeConnection(*lib, endedId);
      report(*lib, endedId.c_str(), E_CONN_STATUS_DISCONNECT, 0);
    }
    if (!passHadData) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void connectThread(Library* lib, ConnectionPtr c) {
  {
    // Serialises the dials of one record: a thread started while another still holds this mutex
    // waits here.
    std::lock_guard dial(c->connectMutex);
    c->connectStarted = true;
    std::string id, lan;
    uint32_t flags = 0;
    bool go = false;
    {
      std::lock_guard t(lib->tableMutex);
      // Dials only while the library runs, the record has no session and no removal is under way.
      go = lib->running && c->hSessionHandle < 0 && !c->removing;
      id = c->deviceId;
      lan = c->lanAddress;
      flags = c->connectFlags;
    }
    std::optional<int32_t> finalState;
    if (go) {
      report(*lib, id.c_str(), E_CONN_STATUS_CONNECTING, 0);
      // A removal flagged after the check above skips the dial, and its negative result is
      // reported as a timeout.
      const int handle =
          c->removing ? -19 : lib->transport->connect(id.c_str(), flags, lan.empty() ? nullptr : lan.c_str());
      if (handle < 0) {
        // A result of -6 from connect is reported as offline, and every other failure as a
        // timeout.
        finalState = handle == -6 ? E_CONN_STATUS_OFFLINE : E_CONN_STATUS_TIMEOUT;
      } else {
        bool keep = false;
        {
          std::lock_guard t(lib->tableMutex);
          // Checked under the table lock. Either removing is already set and this thread closes
          // the handle, or the handle is stored before the remover, which waits for this thread,
          // reads it.
          keep = lib->running && !c->removing;
          if (keep) c->hSessionHandle = handle;
        }
        if (!keep) {
          lib->transport->close(handle);  // removed while dialling: the session has no owner
        } else {
          const int relay = lib->transport->sessionMode(handle);
          c->mode = relay > 0 ? 2 : 1;
          if (c->sign[24] == 0) {
            finalState = E_CONN_STATUS_CONNECTED;
          } else {
            // The deadline is stored before authPending is set, so the receive thread never tests
            // a pending authentication against an old deadline.
            c->authDeadline =
                (Clock::now() + std::chrono::milliseconds(gAuthTimeout_ms.load())).time_since_epoch().count();
            c->authPending = true;
            uint8_t sign[kSignBlockSize];
            std::memcpy(sign, c->sign, kSignBlockSize);
            // Sent without the table lock, which APP_send takes itself. A send that fails leaves
            // the authentication to its deadline.
            APP_send(id.c_str(), nullptr, E_MSG_AUTH, sign, static_cast<int>(kSignBlockSize), kClientMark);
          }
        }
      }
    }
    // Cleared before the last report so that a redial made in answer to it
    // starts a new dial instead of being taken for this one.
    c->connectRunning = false;
    if (finalState) report(*lib, id.c_str(), *finalState, c->mode);
  }
  // Decremented after connectMutex is released; APP_uninit waits for zero before it frees the
  // library.
  lib->connectThreads--;
}

}  // namespace

void setSessionTransport(std::shared_ptr<SessionTransport> transport) {
  std::lock_guard l(gTransportMutex);
  gInstalledTransport = std::move(transport);
}

std::shared_ptr<SessionTransport> sessionTransport() {
  std::lock_guard l(gTransportMutex);
  return gInstalledTransport;
}

void setAuthTimeout_ms(int timeout_ms) { gAuthTimeout_ms = timeout_ms; }

}  // namespace norvale::session

using namespace norvale::session;
using namespace norvale::session::wire;

extern "C" {

int APP_getAPIVersion(void) {
  if (auto t = sessionTransport()) {
    char version[16];
    // Logs the transport's version as eight hex digits. The result is the library's own version
    // either way.
    std::snprintf(version, sizeof version, "%08X", static_cast<unsigned>(t->apiVersion()));
    DLOG_INFO("SE_P2PSDK v", version);
  }
  return static_cast<int>(kApiVersion);
}

int APP_init(const tagAPP_ENV* env) {
  std::lock_guard l(gInitMutex);
  // A second init succeeds without taking the new environment.
  if (gInit) return 0;
  auto transport = sessionTransport();
  // setSessionTransport must have installed a transport first. The receive thread is started by
  // the first APP_connect, not here.
  if (!transport || !env) return APP_ERR_NOT_INIT;
  auto* lib = new Library();
  lib->env = *env;
  lib->transport = std::move(transport);
  lib->table = hashmapC_new();
  lib->transport->initialize();
  gLib = lib;
  gInit = true;
  return 0;
}

void APP_uninit(void) {
  std::lock_guard l(gInitMutex);
  if (!gInit) return;
  // Cleared first, so later calls report that the library is not initialised.
  gInit = false;
  Library* lib = gLib;
  // Stopping first ends the receive loop and makes dials that have not yet passed their checks
  // give up.
  lib->running = false;
  if (lib->recvThread.joinable()) lib->recvThread.join();
  lib->recvThreadState = 1;
  {
    // Dials still running end with a break; wait for them so no thread
    // outlives the library.
    std::vector<std::string> ids;
    {
      std::lock_guard t(lib->tableMutex);
      for (auto& [p, c] : lib->owners) {
        c->removing = true;
        ids.emplace_back(c->deviceId);
      }
    }
    // Breaks repeat every 10 ms, because a break that lands before a dial registers is lost.
    while (lib->connectThreads > 0) {
      for (const auto& id : ids) lib->transport->connectBreakBy(id.c_str());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  {
    std::lock_guard t(lib->tableMutex);
    for (auto& [p, c] : lib->owners)
      if (c->hSessionHandle >= 0) lib->transport->close(c->hSessionHandle);
    lib->owners.clear();
    hashmapC_free(lib->table);
    lib->table = nullptr;
  }
  lib->transport->deinitialize();
  gLib = nullptr;
  delete lib;
}

int APP_setServInfo(const char* deviceId, const char* serverList) {
  if (!gInit) return APP_ERR_NOT_INIT;
  return gLib->transport->setServInfo(deviceId, serverList);
}

int APP_connect(const char* deviceId, const uint8_t* accessKey, int keyLength, const uint8_t* signBlock,
                uint32_t connectFlags, const char* lanAddress) {
  if (!gInit) return APP_ERR_NOT_INIT;
  if (!signBlock || keyLength < 0 || keyLength > 256 || !deviceId) return APP_ERR_BAD_ARG;
  // The length limits leave room for the terminating NUL in the 20- and 32-byte fields.
  if (std::strlen(deviceId) > 19 || (lanAddress && std::strlen(lanAddress) > 31)) return APP_ERR_BAD_ARG;
  Library& lib = *gLib;
  std::lock_guard t(lib.tableMutex);
  // The receive thread starts with the first connect and runs until APP_uninit.
  if (!lib.recvThread.joinable()) {
    lib.running = true;
    try {
      lib.recvThread = std::thread(receiveThread, &lib);
      lib.recvThreadState = 0;
    } catch (const std::system_error&) {
      lib.running = false;
      return APP_ERR_THREAD;
    }
  }
  auto fill = [&](Connection& c) {
    std::snprintf(c.lanAddress, sizeof c.lanAddress, "%s", lanAddress ? lanAddress : "");
    std::memcpy(c.sign, signBlock, kSignBlockSize);
    if (accessKey && keyLength > 0) {
      c.keyLength = keyLength;
      std::memcpy(c.key, accessKey, static_cast<size_t>(keyLength));
    } else {
      c.keyLength = 0;
      c.key[0] = 0;
    }
    c.connectFlags = connectFlags;
    // A reconnect clears a removal flag left on the record.
    c.removing = false;
  };
  ConnectionPtr c = findLocked(lib, deviceId);
  if (c) {
    // An id with an open session is refused. One without a session is refilled with the new key,
    // sign block, flags and LAN address.
    if (c->hSessionHandle >= 0) return APP_ERR_HAS_SESSION;
    fill(*c);
  } else {
    c = std::make_shared<Connection>();
    std::snprintf(c->deviceId, sizeof c->deviceId, "%s", deviceId);
    // Encryption is taken from the environment when the record is made and kept for the record's
    // life.
    c->msgEncryption = lib.env.nEncryMethodOfMsg;
    c->avEncryption = lib.env.nEncryMethodOfAV;
    fill(*c);
    lib.owners.emplace(c.get(), c);
    hashmapC_put(lib.table, c->deviceId, c.get());
  }
  if (c->connectRunning) return 0;  // the dial in progress stands
  c->connectRunning = true;
  c->connectStarted = false;
  // Counted before the thread exists so APP_uninit cannot miss it, and undone if the thread cannot
  // be created.
  lib.connectThreads++;
  try {
    std::thread(connectThread, &lib, c).detach();
  } catch (const std::system_error&) {
    c->connectRunning = false;
    lib.connectThreads--;
    return APP_ERR_THREAD;
  }
  return 0;
}

int APP_disconnect(const char* deviceId) {
  if (!gInit) return APP_ERR_NOT_INIT;
  if (!deviceId) return APP_ERR_BAD_ARG;
  const int handle = removeConnection(*gLib, deviceId);
  // Only a removal that closed an open session is reported; an unknown id still returns 0.
  if (handle >= 0) report(*gLib, deviceId, E_CONN_STATUS_DISCONNECT, 0);
  return 0;
}

int APP_send(const char* deviceId, const char* subDevId, uint32_t msgType, uint8_t* payload, int length,
             uint8_t kind) {
  if (!gInit) return APP_ERR_NOT_INIT;
  if (!deviceId || (kind != 0 && kind != 1 && kind != kClientMark) || length < 0 || (length > 0 && !payload))
    return APP_ERR_BAD_ARG;
  Library& lib = *gLib;
  // Held through the send, because sendLocked uses the shared sendBuf and the session handle.
  std::lock_guard t(lib.tableMutex);
  ConnectionPtr c = findLocked(lib, deviceId);
  if (!c) return APP_ERR_NO_SESSION;
  return sendLocked(lib, *c, subDevId, msgType, payload, length, kind);
}

int APPT_send(const char* deviceId, const uint8_t* data, uint32_t length, uint8_t kind) {
  if (!gInit) return APP_ERR_NOT_INIT;
  // Accepts kinds 15 to 47 only, with the length bounded by kMaxLegacyLength.
  if (!deviceId || kind < 15 || kind > 47 || length > kMaxLegacyLength || (length > 0 && !data))
    return APP_ERR_BAD_ARG;
  Library& lib = *gLib;
  int handle;
  uint8_t av;
  std::vector<uint8_t> key;
  {
    std::lock_guard t(lib.tableMutex);
    ConnectionPtr c = findLocked(lib, deviceId);
    if (!c || c->hSessionHandle < 0) return APP_ERR_NO_SESSION;
    handle = c->hSessionHandle;
    av = c->avEncryption;
    if (c->hasKey()) key.assign(c->key, c->key + c->keyLength);
  }
  std::lock_guard s(lib.scratchMutex);
  if (kPrefixSize + length > lib.scratch.size()) lib.scratch.resize(kPrefixSize + length);
  writeLegacyPrefix(std::span<uint8_t, kPrefixSize>(lib.scratch.data(), kPrefixSize), {length, kind});
  if (length > 0) std::memcpy(lib.scratch.data() + kPrefixSize, data, length);
  if (av == 1 && !key.empty())
    cipherPayload({lib.scratch.data() + kPrefixSize, length}, key, kEncryptedPrefixBytes);
  // Legacy packets go on transport channel 1.
  return lib.transport->sendWithChannel(handle, 1, lib.scratch.data(),
                                        static_cast<int>(kPrefixSize + length));
}

int APPT_recv(const char* deviceId, uint8_t* buffer, int* length, int timeout_ms, uint8_t* kind) {
  if (!gInit) return APP_ERR_NOT_INIT;
  if (!deviceId) return APP_ERR_BAD_ARG;
  Library& lib = *gLib;
  int handle;
  {
    std::lock_guard t(lib.tableMutex);
    ConnectionPtr c = findLocked(lib, deviceId);
    if (!c || c->hSessionHandle < 0) return APP_ERR_NO_SESSION;
    handle = c->hSessionHandle;
  }
  // A null buffer and length with no timeout only ask how many bytes channel 1 has readable.
  if (!buffer && !length && timeout_ms == 0) return lib.transport->readable(handle, 1);
  return lib.transport->recvWithChannel(handle, 1, buffer, length, timeout_ms, kind);
}

// LAN search is not offered; both calls return APP_ERR_NOT_OFFERED.
int APP_LANSearchStart(void*, void*) { return APP_ERR_NOT_OFFERED; }
int APP_LANSearchStop(void) { return APP_ERR_NOT_OFFERED; }

// The test hooks need only an installed transport, not APP_init.
int testStart(void* a, void* b) {
  auto t = sessionTransport();
  return t ? t->testStart(a, b) : APP_ERR_NOT_INIT;
}
int testStop(void) {
  auto t = sessionTransport();
  return t ? t->testStop() : APP_ERR_NOT_INIT;
}

}  // extern "C"
