/*
 * Test doubles for the connection manager. FakeFacts answers per-camera questions from a map of
 * FakeCamera records and falls back to a default record for unknown ids. It can also park its
 * asynchronous answers until release(). FakeBridge turns each player call into one line of text
 * and keeps the delegate it is handed, so tests can inject device reports through that delegate.
 * NotificationLog records every posted notification as text. ManagerHarness wires these to a
 * KRConnectionManager on a ManualClock-driven MainQueue, and keeps the manager's dial tasks in
 * `dials` so a test decides when they run.
 */
#pragma once
// Fakes for the connection layer: camera facts set per camera, a bridge that
// records what it was asked, and a notification log.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "session/connection/camera_facts.h"
#include "session/connection/kr_connection_manager.h"
#include "session/connection/player_bridge.h"
#include "session/wire/device_wire.h"

namespace norvale::session::test {

// Facts for one camera. An id with no entry in FakeFacts::cameras reads these defaults: online
// code 2, private stream on, and servers "SRV", which is why dials log as "connect A SRV".
struct FakeCamera {
  int type = 1;
  std::int64_t online = 2;
  bool privateStream = true;
  std::string key = "key";
  std::string servers = "SRV";
  std::string parent;
  std::vector<std::string> subDevices;
  bool share = false;
  bool shareValid = true;
  // Handed unchanged to cameraIsInLan's callback, so by default a camera reports no LAN address.
  std::optional<std::string> lan;
};

class FakeFacts : public CameraFacts {
 public:
  // Read under the mutex by cam(), but tests write it directly; the shown tests fill it before
  // make().
  std::map<std::string, FakeCamera> cameras;
  // Returned by devicesArray(); ManagerHarness::make() overwrites it with the ids it is given.
  std::vector<std::string> list;
  // Every id passed to batterySingleWakeUp, in call order. It is recorded even when the answer is
  // held.
  std::vector<std::string> wakeUps;
  // Copied into the answer when the request is made, so changing it later does not alter answers
  // already held.
  std::string wakeAnswer = "yes";
  // When empty, sendP2PCommandToIPC answers with two empty optionals.
  std::optional<std::pair<Text, Text>> playData;
  // Wake-up, LAN and play-data answers wait in `held` until release().
  bool holdAnswers = false;
  // Emptied by release() in arrival order; unlike the camera map it is not guarded by the mutex.
  std::vector<std::function<void()>> held;

  // Returns a copy taken under the lock, so the overrides use the values after unlocking.
  FakeCamera cam(const std::string& id) {
    std::lock_guard l(m);
    auto it = cameras.find(id);
    return it == cameras.end() ? FakeCamera{} : it->second;
  }
  int cameraType(const std::string& id) override { return cam(id).type; }
  bool isSupportPrivateStream(const std::string& id) override { return cam(id).privateStream; }
  Text accessKey(const std::string& id) override { return cam(id).key; }
  std::string batteryParentId(const std::string& id) override { return cam(id).parent; }
  Text p2pServerUrl(const std::string& id) override { return cam(id).servers; }
  std::int64_t onlineCode(const std::string& id) override { return cam(id).online; }
  std::vector<std::string> gatewaySubDevices(const std::string& id) override { return cam(id).subDevices; }
  std::vector<std::string> devicesArray() override { return list; }
  bool isShareDevice(const std::string& id) override { return cam(id).share; }
  bool isShareValid(const std::string& id) override { return cam(id).shareValid; }
  // The lock covers only the push. If answer() runs the callback at once and that reaches cam() or
  // wakeUpCount(), it does not block on the same non-recursive mutex.
  void batterySingleWakeUp(const std::string& id, std::function<void(std::string)> complete) override {
    {
      std::lock_guard l(m);
      wakeUps.push_back(id);
    }
    answer([complete, a = wakeAnswer] { complete(a); });
  }
  void cameraIsInLan(const std::string& id, std::function<void(Text)> done) override {
    // The LAN value is captured when asked, not when a held answer is released.
    answer([done, lan = cam(id).lan] { done(lan); });
  }
  void release() {
    // std::exchange empties `held` before the loop. Answers that queue new answers while running
    // land in a fresh vector for the next release() and do not touch the one being iterated.
    for (auto& h : std::exchange(held, {})) h();
  }
  void sendP2PCommandToIPC(const std::string&, std::function<void(Text, Text)> done) override {
    answer([done, data = playData] {
      if (data)
        done(data->first, data->second);
      else
        done(std::nullopt, std::nullopt);
    });
  }
  // With holdAnswers false the callback runs synchronously, before the calling override returns.
  void answer(std::function<void()> a) {
    if (holdAnswers)
      held.push_back(std::move(a));
    else
      a();
  }
  // Locked so it can be read while other threads record wake-ups.
  std::size_t wakeUpCount() {
    std::lock_guard l(m);
    return wakeUps.size();
  }
  std::mutex m;
};

// Each call becomes "verb id args", and every int-returning call answers 0.
class FakeBridge : public PlayerBridge {
 public:
  // "connect A SRV", "disconnect A", "servers A SRV", "play A 5", "ptz A 0 1", ...
  std::vector<std::string> calls;
  // Null until setDelegate; the manager's receiver, through which tests deliver device messages.
  YFManagementProtocol* delegate = nullptr;

  // Returns and clears under the lock, so each assertion sees only the calls made since the
  // previous take().
  std::vector<std::string> take() {
    std::lock_guard l(m_);
    return std::exchange(calls, {});
  }
  void setDelegate(YFManagementProtocol* d) override { delegate = d; }
  void setSvervInfo(const std::string& id, const std::string& s) override { log("servers " + id + " " + s); }
  void connectWithDeviceId(const std::string& id, const std::string& s) override {
    log("connect " + id + " " + s);
  }
  int disConnectWithDeviceID(const std::string& id) override { return log("disconnect " + id); }
  int playVideoDeviceId(const std::string& id, int r) override {
    return log("play " + id + " " + std::to_string(r));
  }
  int stopPlayVideoDeviceId(const std::string& id) override { return log("stop " + id); }
  int startPlayAudioWithDeviceId(const std::string& id) override { return log("audio " + id); }
  int stopPlayAudioWithDeviceId(const std::string& id) override { return log("audio-stop " + id); }
  int startTalkWithDeviceId(const std::string& id) override { return log("talk " + id); }
  int stopTalkWithDeviceId(const std::string& id) override { return log("talk-stop " + id); }
  int changeVideoWithCameraID(const std::string& id, int q) override {
    return log("quality " + id + " " + std::to_string(q));
  }
  // The text puts the id first although the id is the last parameter: turnPTZCommon(96, 1, "A")
  // logs "ptz A 96 1".
  int turnPTZCommon(int c, int p, const std::string& id) override {
    return log("ptz " + id + " " + std::to_string(c) + " " + std::to_string(p));
  }
  int wakeUpBatteryCam(const std::string& id) override { return log("wake " + id); }
  int camSleep(const std::string& id) override { return log("sleep " + id); }
  int batterySingleUpgade(const std::string& id) override { return log("upgrade " + id); }
  int batterySingleRefactory(const std::string& id) override { return log("refactory " + id); }
  int batterySingleSnapshot(const std::string& id) override { return log("snapshot " + id); }
  int remoteTFCardToggleWithCameraID(const std::string& id) override { return log("tf " + id); }
  int openRemoteTFTcpConnection(const std::string& id) override { return log("tf-open " + id); }
  int closeRemoteTFTcpConnection(const std::string& id) override { return log("tf-close " + id); }

 private:
  // Its 0 is what the forwarding overrides return as the call's result.
  int log(std::string s) {
    std::lock_guard l(m_);
    calls.push_back(std::move(s));
    return 0;
  }
  std::mutex m_;
};

// Every notification of the centre, as "name object".
class NotificationLog {
 public:
  explicit NotificationLog(platform::NotificationCenter& center)
      : sub_(center.addObserver("", std::nullopt, [this](const platform::Notification& n) {
          std::lock_guard l(m_);
          // A notification without an object logs as the name followed by a lone space.
          seen_.push_back(n.name + " " + n.object.value_or(""));
        })) {}
  std::vector<std::string> take() {
    std::lock_guard l(m_);
    return std::exchange(seen_, {});
  }

 private:
  std::mutex m_;
  std::vector<std::string> seen_;
  // Declared after the mutex and vector, so it is constructed after them; the observer using them
  // is registered only once both exist, and it is destroyed before them.
  platform::Subscription sub_;
};

// A manager over the fakes, on a manual clock, its dials collected until runDials().
class ManagerHarness : public ::testing::Test {
 protected:
  // The last constructor argument stores each dial task instead of running it. Calling make()
  // again replaces the earlier manager.
  void make(std::vector<std::string> ids) {
    facts->list = std::move(ids);
    manager = std::make_unique<KRConnectionManager>(facts, bridge, queue, center,
                                                    [this](std::function<void()> t) { dials.push_back(t); });
  }
  void runDials() {
    // Dials queued while these run wait for the next runDials().
    for (auto& t : std::exchange(dials, {})) t();
  }
  // Delivers a connection-status payload as an E_MSG_CONN_STATUS message through the delegate, as
  // a device would. It needs the delegate that the manager set.
  void report(const std::string& id, int32_t state) {
    auto p = wire::makeConnStatus(state, 1);
    bridge->delegate->YFReceiveMsgDataWithSN(id.c_str(), wire::E_MSG_CONN_STATUS, p.data(),
                                             static_cast<uint32_t>(p.size()), nullptr, 0);
  }
  std::int64_t status(const std::string& id) { return manager->statusForCamera(id); }

  // Members initialise in declaration order: the clock before the queue that takes it, and the
  // centre before the log subscribing to it. The manager is last, so it is destroyed first, before
  // everything it references.
  std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
  platform::MainQueue queue{clock};
  platform::NotificationCenter center;
  NotificationLog notes{center};
  std::shared_ptr<FakeFacts> facts = std::make_shared<FakeFacts>();
  std::shared_ptr<FakeBridge> bridge = std::make_shared<FakeBridge>();
  std::vector<std::function<void()>> dials;
  std::unique_ptr<KRConnectionManager> manager;
};

}  // namespace norvale::session::test
