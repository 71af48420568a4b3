/*
 * Exercises the connection manager's handling of battery cameras, gateways and wake-ups through
 * test::ManagerHarness. Each test describes its cameras in facts->cameras (type, servers, parent,
 * sub-devices, sharing) and builds the manager with make. It then drives the manager with
 * connectWithCameraID, batterySingleBeginConnect and state reports injected by report. runDials
 * carries out queued dials, bridge->take returns and clears the commands sent to the bridge, and
 * notes collects posted notifications. queue.runFor advances the clock that drives the one-second
 * wake-up timers.
 */
#include <gtest/gtest.h>

#include "connection_fakes.h"
#include "platform/clock.h"
#include "session/connection/kr_connection_manager.h"
#include "session/wire/device_wire.h"

namespace norvale::session {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

using BatteryCameras = test::ManagerHarness;

TEST_F(BatteryCameras, CameraBehindAListedGatewayIsDialledThroughIt) {
  // B1 (type 3) and B2 (type 6) both name GW as parent, and only B1 has servers of its own.
  facts->cameras["GW"] = {.type = 8, .servers = "GWSRV", .subDevices = {"B1", "B2"}};
  facts->cameras["B1"] = {.type = 3, .servers = "GWSRV", .parent = "GW"};
  facts->cameras["B2"] = {.type = 6, .parent = "GW"};
  make({"GW", "B1", "B2"});
  manager->connectWithCameraID("B1");
  runDials();
  EXPECT_EQ(bridge->take(), (Strings{"connect GW GWSRV"})) << "nothing is dialled under the camera's own id";
  EXPECT_TRUE(manager->modelFoeCameraID("B1")->autoReconnectEnable());

  // A connected report for the gateway sets status 2 on it and on each sub-device it lists.
  report("GW", wire::E_CONN_STATUS_CONNECTED);
  EXPECT_EQ(status("GW"), 2);
  EXPECT_EQ(status("B1"), 2);
  EXPECT_EQ(status("B2"), 2);
  EXPECT_EQ(notes.take(), (Strings{"kShouldUpdateOnlineStatusKey GW"}))
      << "battery sub-devices post no row update";

  // With GW already connected its dial is skipped, yet B2's status 5 is overwritten with 2.
  manager->modelFoeCameraID("B2")->setStatus(5);
  manager->connectWithCameraID("GW");
  EXPECT_TRUE(dials.empty());
  EXPECT_EQ(status("B2"), 2) << "a dial of a connected gateway re-reports state 10 to its sub-devices";
}

TEST_F(BatteryCameras, GatewayCycleDoesNotRelayForEver) {
  // G1 and G2 list each other as sub-devices. The report must terminate, and C, reached only
  // through G2, still gets status 2.
  facts->cameras["G1"] = {.type = 8, .subDevices = {"G2"}};
  facts->cameras["G2"] = {.type = 8, .subDevices = {"G1", "C"}};
  make({"G1", "G2", "C"});
  report("G1", wire::E_CONN_STATUS_CONNECTED);
  EXPECT_EQ(status("G2"), 2);
  EXPECT_EQ(status("C"), 2);
}

TEST_F(BatteryCameras, BatteryCameraWithoutGatewayIsReportedFailedNotDialled) {
  // Neither camera names a parent, so both are marked failed with status 3 instead of being
  // dialled.
  facts->cameras["LONE"] = {.type = 3, .share = true};
  facts->cameras["MINE"] = {.type = 6};
  make({"LONE", "MINE"});
  manager->connectWithCameraID("LONE");
  manager->connectWithCameraID("MINE");
  runDials();
  EXPECT_TRUE(bridge->take().empty()) << "the empty id is never dialled";
  EXPECT_EQ(manager->cameraList().size(), 2u) << "no gateway record under the empty id";
  EXPECT_EQ(status("LONE"), 3);
  EXPECT_EQ(status("MINE"), 3);
  EXPECT_EQ(notes.take(),
            (Strings{"kShouldUpdateOnlineStatusKey LONE", "kShouldUpdateOnlineStatusKey MINE"}));
  // Five seconds on the clock and another round of dials bring no retry.
  queue.runFor(5s);
  runDials();
  EXPECT_TRUE(bridge->take().empty()) << "and not again and again";
}

TEST_F(BatteryCameras, SharedBatteryCameraFlagsItsGatewayAndGetsItsStates) {
  facts->cameras["GW"] = {.type = 8, .servers = "GWSRV"};
  // SB is shared and names GW. Dialling SB flags GW as a shared battery gateway with SB as its
  // sub-device, and dials GW with SB's servers.
  facts->cameras["SB"] = {.type = 3, .servers = "SBSRV", .parent = "GW", .share = true};
  make({"SB", "GW"});
  manager->connectWithCameraID("SB");
  runDials();
  auto gateway = manager->modelFoeCameraID("GW");
  EXPECT_TRUE(gateway->isSharedBatteryGateway());
  EXPECT_EQ(gateway->subDevID(), "SB");
  EXPECT_EQ(bridge->take(), (Strings{"connect GW SBSRV"})) << "the battery camera's servers";

  notes.take();
  // An offline report on the gateway gives both cameras status 4 and posts the four notifications
  // in this order.
  report("GW", wire::E_CONN_STATUS_OFFLINE);
  EXPECT_EQ(status("GW"), 4);
  EXPECT_EQ(status("SB"), 4);
  EXPECT_EQ(notes.take(), (Strings{"DisconnectionKey GW", "KreconnectionKey SB", "DisconnectionKey SB",
                                   "kShouldUpdateOnlineStatusKey SB"}));

  // With SB's online code at 8 the connect is dropped, and the gateway's status 5 is left as it
  // was.
  facts->cameras["SB"].online = 8;
  gateway->setStatus(5);
  manager->connectWithCameraID("SB");
  EXPECT_TRUE(dials.empty()) << "an asleep battery camera is not dialled";
  EXPECT_EQ(gateway->status(), 5);
}

TEST_F(BatteryCameras, WakeUpRepeatsEverySecondUntilConnected) {
  // "OTHER" uses the harness defaults; its connection later shows that the wake-up timer belongs
  // to one camera.
  facts->cameras["S4"] = {.type = 4};
  facts->cameras["OTHER"] = {};
  make({"S4", "OTHER"});
  manager->connectWithCameraID("S4");
  EXPECT_EQ(bridge->take(), (Strings{"servers S4 SRV"})) << "a type 4 camera is only registered";
  EXPECT_TRUE(dials.empty());

  // batterySingleBeginConnect sends a wake-up at once and queues a dial. The timer then adds one
  // per second, so three seconds take the count from 1 to 4 and one more second to 5.
  manager->batterySingleBeginConnect("S4");
  EXPECT_EQ(facts->wakeUpCount(), 1u);
  runDials();
  EXPECT_EQ(bridge->take(), (Strings{"connect S4 SRV"}));
  queue.runFor(3s);
  EXPECT_EQ(facts->wakeUpCount(), 4u) << "one wake-up per second";
  report("OTHER", wire::E_CONN_STATUS_CONNECTED);
  queue.runFor(1s);
  EXPECT_EQ(facts->wakeUpCount(), 5u) << "another camera's connection leaves the timer running";
  // Only S4's own connected report stops its timer and removes it from wakingCameras.
  report("S4", wire::E_CONN_STATUS_CONNECTED);
  queue.runFor(5s);
  EXPECT_EQ(facts->wakeUpCount(), 5u);
  EXPECT_TRUE(manager->wakingCameras().empty());
}

TEST_F(BatteryCameras, WakeUpOfAConnectedCameraStartsNoTimer) {
  facts->cameras["S4"] = {.type = 4};
  make({"S4"});
  manager->batterySingleBeginConnect("S4");
  runDials();
  report("S4", wire::E_CONN_STATUS_CONNECTED);
  ASSERT_TRUE(manager->wakingCameras().empty());
  bridge->take();

  // The window asks again once the camera's settings arrive.
  manager->batterySingleBeginConnect("S4");
  EXPECT_EQ(facts->wakeUpCount(), 2u);
  EXPECT_TRUE(dials.empty());
  EXPECT_TRUE(manager->wakingCameras().empty()) << "no state 10 would ever end it";
  queue.runFor(5s);
  EXPECT_EQ(facts->wakeUpCount(), 2u);
  EXPECT_EQ(manager->statusForCamera("S4"), CameraConnectionModel::kConnected);
}

TEST_F(BatteryCameras, OneWakeUpTimerPerCameraEndedByDisconnectAndSignOut) {
  facts->cameras["S4"] = {.type = 4};
  facts->cameras["S5"] = {.type = 5};
  facts->cameras["F4"] = {.type = 4};
  make({"S4", "S5", "F4"});
  // A second begin for S4 replaces its timer rather than adding one, so one second later S4 is
  // woken once. wakingCameras lists F4, S4, S5.
  manager->batterySingleBeginConnect("S4");
  manager->batterySingleBeginConnect("S4");
  manager->batterySingleBeginConnect("S5");
  manager->batterySingleBeginConnect("F4");
  EXPECT_EQ(manager->wakingCameras(), (Strings{"F4", "S4", "S5"}));
  facts->wakeUps.clear();
  queue.runFor(1s);
  EXPECT_EQ(facts->wakeUps, (Strings{"S4", "S5", "F4"})) << "the replaced timer no longer fires";

  // Both disconnect calls stop the camera's timer and turn auto-reconnect off, leaving only S5 to
  // be woken.
  manager->batterySingleDisconenct("S4");
  manager->forceDisconenct("F4");
  EXPECT_FALSE(manager->modelFoeCameraID("S4")->autoReconnectEnable());
  EXPECT_FALSE(manager->modelFoeCameraID("F4")->autoReconnectEnable());
  facts->wakeUps.clear();
  queue.runFor(1s);
  EXPECT_EQ(facts->wakeUps, (Strings{"S5"}));

  manager->Clean();
  facts->wakeUps.clear();
  queue.runFor(3s);
  EXPECT_TRUE(facts->wakeUps.empty()) << "sign-out ends every wake-up";
}

TEST_F(BatteryCameras, RefusedWakeUpDialsNothing) {
  facts->cameras["S4"] = {.type = 4};
  // Answering "no" to the wake-up means the single wake-up sent is followed by no dial and no
  // repeats.
  facts->wakeAnswer = "no";
  make({"S4"});
  manager->batterySingleBeginConnect("S4");
  queue.runFor(3s);
  EXPECT_TRUE(dials.empty());
  EXPECT_EQ(facts->wakeUpCount(), 1u);
}

}  // namespace
}  // namespace norvale::session
