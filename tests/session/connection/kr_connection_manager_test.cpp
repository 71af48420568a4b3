/*
 * Unit tests of KRConnectionManager over the harness fakes. They cover loading the device list,
 * when a dial is queued, how each reported connection state maps to a status and notifications,
 * disconnect and redial timing, reconnecting after network loss, Clean(), observer fan-out,
 * command forwarding and the manual hold. Time moves only through queue.runFor, and dial tasks run
 * only in runDials(), so queued and executed dials are told apart. Both bridge->take() and
 * notes.take() clear their logs, so each expectation sees only what happened since the previous
 * take.
 */
#include "session/connection/kr_connection_manager.h"

#include <gtest/gtest.h>

#include "connection_fakes.h"
#include "platform/clock.h"
#include "session/wire/device_wire.h"

namespace norvale::session {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

class ConnectionManager : public test::ManagerHarness {
 protected:
  // Dials the camera and reports it connected.
  void connect(const std::string& id) {
    // The connected report comes after the dial has run, as a real device would send it. The logs
    // are cleared so the caller starts from nothing.
    manager->connectWithCameraID(id);
    runDials();
    report(id, wire::E_CONN_STATUS_CONNECTED);
    bridge->take();
    notes.take();
  }
};

TEST_F(ConnectionManager, LoadCamerasFollowsTheDeviceList) {
  // A shared camera whose share is no longer valid.
  facts->cameras["REVOKED"].share = true;
  facts->cameras["REVOKED"].shareValid = false;
  make({"A", "B", "REVOKED"});
  Strings ids;
  for (auto& m : manager->cameraList()) ids.push_back(m->cameraID());
  EXPECT_EQ(ids, (Strings{"A", "B"})) << "a revoked share gets no record";
  // A newly created record answers 5.
  EXPECT_EQ(status("A"), 5);
  EXPECT_EQ(status("UNKNOWN"), 0) << "no record answers 0, not 5";

  // B leaves the list. Its disconnect goes onto the queue instead of running at once, so nothing
  // reaches the bridge until runFor(100ms).
  manager->modelFoeCameraID("A")->setStatus(2);
  facts->list = {"A", "C"};
  manager->loadCameras();
  ids.clear();
  for (auto& m : manager->cameraList()) ids.push_back(m->cameraID());
  EXPECT_EQ(ids, (Strings{"A", "C"}));
  EXPECT_EQ(status("A"), 2) << "kept records keep their state";
  EXPECT_TRUE(bridge->take().empty());
  queue.runFor(100ms);
  EXPECT_EQ(bridge->take(), (Strings{"disconnect B"})) << "a removed camera is disconnected 0.1 s later";
}

TEST_F(ConnectionManager, DialChecksStatusAndOnlineCodeBeforeQueueing) {
  // Online codes 8 and 1 both refuse the dial. They set statuses 3 and 4 and post one update each.
  facts->cameras["SLEEPY"].online = 8;
  facts->cameras["OFF"].online = 1;
  make({"A", "SLEEPY", "OFF"});
  manager->connectWithCameraID("SLEEPY");
  manager->connectWithCameraID("OFF");
  EXPECT_EQ(status("SLEEPY"), 3);
  EXPECT_EQ(status("OFF"), 4);
  EXPECT_EQ(notes.take(),
            (Strings{"kShouldUpdateOnlineStatusKey SLEEPY", "kShouldUpdateOnlineStatusKey OFF"}));
  EXPECT_TRUE(dials.empty());

  manager->connectWithCameraID("A");
  EXPECT_EQ(status("A"), 5) << "the status changes when the dial runs, not when it is queued";
  runDials();
  EXPECT_EQ(status("A"), 1);
  EXPECT_EQ(bridge->take(), (Strings{"connect A SRV"}));
  EXPECT_TRUE(notes.take().empty()) << "starting a dial posts nothing";
  // The first repeat comes while the dial is running (status 1), the second after the connected
  // report; neither queues a dial.
  manager->connectWithCameraID("A");
  report("A", wire::E_CONN_STATUS_CONNECTED);
  manager->connectWithCameraID("A");
  EXPECT_TRUE(dials.empty()) << "no dial while connecting or connected";
}

// state is the raw reported connection state, status what statusForCamera answers afterwards, and
// notes the notifications in posting order.
struct StateCase {
  int32_t state;
  int64_t status;
  Strings notes;  // with auto-reconnect on
};

TEST_F(ConnectionManager, ReportedStatesMapToStatusesAndNotifications) {
  // For example, state 2 gives status 3 with three notifications, state 10 gives status 2 with
  // only the update, and states 0 and 8 ask for a reconnect without DisconnectionKey.
  const std::vector<StateCase> cases = {
      {0, 3, {"KreconnectionKey A", "kShouldUpdateOnlineStatusKey A"}},
      {1, 1, {"kShouldUpdateOnlineStatusKey A"}},
      {2, 3, {"KreconnectionKey A", "DisconnectionKey A", "kShouldUpdateOnlineStatusKey A"}},
      {3, 3, {"KreconnectionKey A", "DisconnectionKey A", "kShouldUpdateOnlineStatusKey A"}},
      {4, 4, {"KreconnectionKey A", "DisconnectionKey A", "kShouldUpdateOnlineStatusKey A"}},
      {5, 3, {"KreconnectionKey A", "DisconnectionKey A", "kShouldUpdateOnlineStatusKey A"}},
      {6, 6, {"KreconnectionKey A", "DisconnectionKey A", "kShouldUpdateOnlineStatusKey A"}},
      {8, 7, {"KreconnectionKey A", "kShouldUpdateOnlineStatusKey A"}},
      {10, 2, {"kShouldUpdateOnlineStatusKey A"}},
  };
  make({"A"});
  manager->connectWithCameraID("A");  // auto-reconnect on
  for (const auto& c : cases) {
    // Every case starts from the same prior status 7, so one case's result does not depend on the
    // one before it.
    manager->modelFoeCameraID("A")->setStatus(7);
    report("A", c.state);
    EXPECT_EQ(status("A"), c.status) << c.state;
    EXPECT_EQ(notes.take(), c.notes) << c.state;
    // Two seconds covers the 0.3 s disconnect and the 1 s redial timed in the next test.
    queue.runFor(2s);  // let the policy's delayed work go by
  }
  report("NOBODY", 5);
  EXPECT_TRUE(notes.take().empty()) << "a camera without a record posts nothing";
}

// Timeline: the failure is reported at 0, the disconnect happens at exactly 300 ms, and the redial
// is queued at exactly 1000 ms. The 1 ms steps pin both edges.
TEST_F(ConnectionManager, FailureDisconnectsAfterAThirdAndRedialsAfterOneSecond) {
  make({"A"});
  connect("A");
  report("A", wire::E_CONN_STATUS_TIMEOUT);
  queue.runFor(299ms);
  EXPECT_TRUE(bridge->take().empty());
  queue.runFor(1ms);
  EXPECT_EQ(bridge->take(), (Strings{"disconnect A"}));
  queue.runFor(699ms);
  EXPECT_TRUE(dials.empty());
  queue.runFor(1ms);
  runDials();
  EXPECT_EQ(bridge->take(), (Strings{"connect A SRV"}));
}

// Two failure states arrive in turn, the second being the report of the manager's own disconnect,
// yet only one connect follows. A later timeout then queues a fresh dial, so the suppression lasts
// one cycle.
TEST_F(ConnectionManager, SeveralFailureReportsMakeOneRedial) {
  make({"A"});
  connect("A");
  report("A", wire::E_CONN_STATUS_WRONG_TOKEN);
  queue.runFor(300ms);
  report("A", wire::E_CONN_STATUS_DISCONNECT);  // the requested disconnect's report
  queue.runFor(2s);
  runDials();
  Strings connects;
  for (auto& c : bridge->take())
    if (c.rfind("connect", 0) == 0) connects.push_back(c);
  EXPECT_EQ(connects, (Strings{"connect A SRV"}));
  report("A", wire::E_CONN_STATUS_TIMEOUT);
  queue.runFor(2s);
  EXPECT_EQ(dials.size(), 1u) << "a later failure gets its redial again";
}

TEST_F(ConnectionManager, NetworkReturnRedialsEveryCameraNotConnected) {
  facts->cameras["OFF"].online = 1;
  // OFF is never dialled because its online code is 1, yet DisconnectAllcam still disconnects it
  // with the rest, in list order.
  make({"UP", "DIALLING", "DROPPED", "OFF"});
  connect("UP");
  manager->connectWithCameraID("DIALLING");
  runDials();
  connect("DROPPED");
  manager->connectWithCameraID("OFF");
  // Discards the setup's own connect lines.
  bridge->take();

  manager->DisconnectAllcam();
  EXPECT_EQ(bridge->take(),
            (Strings{"disconnect UP", "disconnect DIALLING", "disconnect DROPPED", "disconnect OFF"}));
  // State 6 reports for the two connected cameras.
  report("UP", 6);
  report("DROPPED", 6);
  queue.runFor(2s);
  EXPECT_TRUE(dials.empty()) << "auto-reconnect is off after the loss";
  bridge->take();

  manager->connctAllCAm();
  runDials();
  // connctAllCAm redials every camera not connected, in list order; OFF stays at status 4 and gets
  // no dial.
  EXPECT_EQ(bridge->take(), (Strings{"connect UP SRV", "connect DIALLING SRV", "connect DROPPED SRV"}));
  EXPECT_EQ(status("OFF"), 4);
}

TEST_F(ConnectionManager, CleanResetsDisconnectsAndDropsEverything) {
  make({"A", "B"});
  connect("A");
  // The shared_ptr is only an owner key. Clean must drop the observer even while its owner is
  // still alive.
  auto observer = std::make_shared<int>(0);
  manager->addAVObserver(observer, [](const char*, const uint8_t*, uint32_t) {});
  manager->Clean();
  EXPECT_EQ(bridge->take(), (Strings{"disconnect A", "disconnect B"}));
  EXPECT_TRUE(manager->cameraList().empty());
  EXPECT_EQ(manager->observerCount(), 0u);
}

TEST_F(ConnectionManager, SignOutDropsDialsRedialsAndWakeUpsStillComing) {
  // GW is type 8, SB is type 3 with GW as its parent and marked shared, and S4 is type 4. Holding
  // answers keeps S4's wake-up reply pending.
  facts->cameras["GW"] = {.type = 8};
  facts->cameras["SB"] = {.type = 3, .parent = "GW", .share = true};
  facts->cameras["S4"] = {.type = 4};
  facts->holdAnswers = true;
  make({"A", "SB", "GW", "S4"});
  manager->connectWithCameraID("A");          // dial queued
  manager->connectWithCameraID("SB");         // its gateway's dial queued
  report("SB", wire::E_CONN_STATUS_TIMEOUT);  // redial pending
  manager->batterySingleBeginConnect("S4");   // wake-up answer on its way
  // Four kinds of pending work exist here: A's queued dial, the dial queued for SB, SB's pending
  // redial and S4's held wake-up answer.
  manager->Clean();

  // Every leftover is run, released and given time, so only disconnect lines may appear
  // afterwards.
  runDials();
  facts->release();
  queue.runFor(3s);
  runDials();
  Strings dialled;
  for (auto& c : bridge->take())
    if (c.rfind("disconnect", 0) != 0) dialled.push_back(c);
  EXPECT_EQ(dialled, Strings{});
  EXPECT_TRUE(manager->cameraList().empty()) << "no gateway record comes back";
  EXPECT_TRUE(manager->wakingCameras().empty());
  // The wake-up request went out once before Clean; only its answer is ignored.
  EXPECT_EQ(facts->wakeUpCount(), 1u);

  // The next account dials and redials as before.
  facts->list = {"SB", "GW"};
  manager->loadCameras();
  manager->connectWithCameraID("SB");
  runDials();
  report("GW", wire::E_CONN_STATUS_TIMEOUT);
  queue.runFor(1s);
  runDials();
  Strings connects;
  for (auto& c : bridge->take())
    if (c.rfind("connect", 0) == 0) connects.push_back(c);
  // Connecting SB dials GW, and the timeout on GW redials GW after 1 s, giving two identical
  // connects.
  EXPECT_EQ(connects, (Strings{"connect GW SRV", "connect GW SRV"}));
}

TEST_F(ConnectionManager, ObserversGetEveryMessageAndFrameUntilFreed) {
  make({"A"});
  Strings got;
  auto first = std::make_shared<int>(1);
  auto second = std::make_shared<int>(2);
  // Both messages observers use the same owner.
  manager->addMsgObserver(
      first, [&](const char* id, uint32_t type, const uint8_t*, uint32_t, const char*, uint32_t) {
        got.push_back("1 " + std::string(id) + " " + std::to_string(type));
      });
  manager->addMsgObserver(
      first, [&](const char* id, uint32_t type, const uint8_t*, uint32_t, const char*, uint32_t) {
        got.push_back("1b " + std::string(id) + " " + std::to_string(type));
      });
  manager->addAVObserver(second, [&](const char* id, const uint8_t* p, uint32_t n) {
    got.push_back("2 " + std::string(id) + " " + std::to_string(n) + " " + std::to_string(p[0]));
  });
  // The type numbers in `got` are printed as received.
  report("A", wire::E_CONN_STATUS_CONNECTED);
  const uint8_t packet[3] = {9, 8, 7};
  bridge->delegate->YFReceiveAVDataWithSN("A", packet, 3);
  const uint8_t reply[4] = {0, 0, 0, 0};
  bridge->delegate->YFReceiveMsgDataWithSN("A", wire::E_MSG_VIDEO_START_RESP, reply, 4, nullptr, 0);
  EXPECT_EQ(got, (Strings{"1b A 153", "2 A 3 9", "1b A 257"})) << "a second add replaces the first";
  // The video-start response marks the record as playing.
  EXPECT_TRUE(manager->modelFoeCameraID("A")->isPlaying());

  got.clear();
  // `second` goes away by losing its only owner and `first` by explicit removal; the count of 0
  // shows both paths drop the entry.
  second.reset();
  manager->removeObserverMsg(first.get());
  bridge->delegate->YFReceiveAVDataWithSN("A", packet, 3);
  report("A", wire::E_CONN_STATUS_CONNECTED);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(manager->observerCount(), 0u);
}

TEST_F(ConnectionManager, CommandsForwardWithStatusTestsWhereGiven) {
  make({"A", "IDLE"});
  connect("A");
  manager->playPrivateStreamWithCameraID("A", std::string(""));
  manager->playPrivateStreamWithCameraID("A", std::string("3"));
  manager->playPrivateStreamWithCameraID("A", std::nullopt);
  manager->playPrivateStreamWithCameraID("IDLE", std::string("3"));
  manager->startAudio("IDLE");
  manager->startAudio("A");
  manager->changeResolution("IDLE", "2");
  manager->cameraPtzControlEnd("A");
  manager->ZoomInStartDeviceId("A");
  manager->startTalk("A");
  manager->remoteTFCardToggleWithCameraID("A");
  manager->stopPlayPrivateStreamWithCameraID("A");
  // Empty and missing qualities both become -1, and "3" becomes 3. Play and audio for IDLE, which
  // is not connected, are not forwarded, while its resolution change is. cameraPtzControlEnd sends
  // "ptz A 0 1" and ZoomInStartDeviceId "ptz A 96 1".
  EXPECT_EQ(bridge->take(), (Strings{"play A -1", "play A 3", "play A -1", "audio A", "quality IDLE 2",
                                     "ptz A 0 1", "ptz A 96 1", "talk A", "tf A", "stop A"}));
}

TEST_F(ConnectionManager, LanPlayDataMarksTheCameraConnected) {
  make({"A"});
  // A report that the camera is not in the LAN changes neither the status nor the notifications.
  manager->updateLocalPlayUrl("A", false, "rtsp://x/live/1");
  EXPECT_EQ(status("A"), 5);
  EXPECT_TRUE(notes.take().empty());
  manager->updateLocalPlayUrl("A", true, "rtsp://y/live/1");
  EXPECT_EQ(status("A"), 2);
  EXPECT_EQ(manager->modelFoeCameraID("A")->playUrl(), "rtsp://y/live/1");
  EXPECT_EQ(notes.take(), (Strings{"kShouldUpdateOnlineStatusKey A"}));
}

TEST_F(ConnectionManager, ManualFlagHoldsDialsForTwoSeconds) {
  make({"A"});
  // While this flag holds, a connect queues nothing; after 2 s a connect queues exactly one dial.
  manager->tempFlagTrigleCameraID("A");
  manager->connectWithCameraID("A");
  EXPECT_TRUE(dials.empty());
  queue.runFor(2s);
  manager->connectWithCameraID("A");
  EXPECT_EQ(dials.size(), 1u);
}

}  // namespace
}  // namespace norvale::session
