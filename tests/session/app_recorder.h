/*
 * The callbacks receive the Recorder as their user data and file each report under its mutex. They
 * then wake any thread blocked in waitFor, which re-checks the caller's predicate under that lock.
 * Connection-status messages become State entries, every other message a Msg, and each audio/video
 * packet an Av.
 */
#pragma once
// Records what the device-session library reports through its two
// callbacks, so a test can wait for states, messages and frames.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "session/app/APP_API.h"
#include "session/wire/device_wire.h"

namespace norvale::session::test {

struct Recorder {
  struct State {
    std::string id;
    int32_t status;
    uint8_t mode;
  };
  struct Msg {
    std::string id;
    uint32_t type;
    std::vector<uint8_t> payload;
    std::string subDev;
    int subIndex;
  };
  struct Av {
    std::string id;
    std::vector<uint8_t> packet;
    uint8_t kind;
  };
  std::mutex m;
  std::condition_variable cv;
  std::vector<State> states;
  std::vector<Msg> msgs;
  std::vector<Av> avs;

  // The library's set-up with both callbacks reporting here.
  tagAPP_ENV env(uint8_t autoReconnect = 0, uint8_t msgEncryption = 0, uint8_t avEncryption = 0) {
    tagAPP_ENV e{};
    e.bAutoReconnect = autoReconnect;
    e.nEncryMethodOfMsg = msgEncryption;
    e.nEncryMethodOfAV = avEncryption;
    e.pCbMsg = &Recorder::onMsg;
    e.pMsgUserData = this;
    e.pCbAv = &Recorder::onAv;
    e.pAvUserData = this;
    return e;
  }

  template <class Pred>
  bool waitFor(Pred pred) {
    std::unique_lock l(m);
    return cv.wait_for(l, std::chrono::seconds(5), [&] { return pred(*this); });
  }
  std::vector<int32_t> statusesOf(const std::string& id) {
    std::lock_guard l(m);
    std::vector<int32_t> out;
    for (auto& s : states)
      if (s.id == id) out.push_back(s.status);
    return out;
  }

  static int onMsg(const char* id, uint32_t type, const uint8_t* p, uint32_t n, const char* sub, int idx,
                   void* u) {
    auto* r = static_cast<Recorder*>(u);
    std::lock_guard l(r->m);
    // Status reports are parsed from the payload into status and mode, and a null sub-device name
    // is stored as "".
    if (type == wire::E_MSG_CONN_STATUS) {
      auto s = wire::readConnStatus({p, n});
      r->states.push_back({id, s->status, s->mode});
    } else {
      r->msgs.push_back({id, type, std::vector<uint8_t>(p, p + n), sub ? sub : "", idx});
    }
    r->cv.notify_all();
    return 0;
  }
  static int onAv(const char* id, const uint8_t* p, uint32_t n, void* u, uint8_t kind) {
    auto* r = static_cast<Recorder*>(u);
    std::lock_guard l(r->m);
    // The packet bytes are copied into the record so tests can read them after the callback
    // returns.
    r->avs.push_back({id, std::vector<uint8_t>(p, p + n), kind});
    r->cv.notify_all();
    return 0;
  }
};

}  // namespace norvale::session::test
