// A whole diagnosis run on loopback: the tasks' addresses probed against the
// simulated cloud, then the rendezvous servers greeted, each step reported
// in order with the task's state and the probes' results.
#include "messages/network_diagnosis.h"

#include <gtest/gtest.h>

#include "cloud/json_mapping.h"
#include "messages_sim_cloud.h"
#include "p2p/PPPP_API.h"
#include "p2p/net_settings.h"
#include "rendezvous/rendezvous_server.h"

namespace norvale::messages {
namespace {

using Json = nlohmann::json;
using simcloud::Reply;

// The device id that SetUp gives the trio's servers; the server step greets servers for it, while
// "NO-SERVERS-HERE" has no server info and so gets -3.
const char* const kDid = "DIAG-123456-ABCDE";

// Adds three routes to the shared simulated cloud and points the P2P library's probe, detection
// and rendezvous addresses at loopback, restoring the previous settings after each test.
class NetworkDiagnosis : public testing::MessagesSimCloud {
 protected:
  void SetUp() override {
    MessagesSimCloud::SetUp();
    // The reachable service: every probe of "/api/up" is answered with a JSON body.
    world_.cloud->route("/api/up", [](const simcloud::Recorded&) { return Reply::json({{"ok", 1}}); });
    // The route behind the wss task's address; it answers an empty object.
    world_.cloud->route("/api/ws", [](const simcloud::Recorded&) { return Reply::ok(Json::object()); });
    // Answers 503, so a probe of "/api/down" counts as failed.
    world_.cloud->route("/api/down",
                        [](const simcloud::Recorded&) { return Reply::error(503, "unavailable"); });

    // Every address of the P2P library on loopback, as the start-up configures it.
    saved_ = p2p::GetNetSettings();
    // Edits a copy, so that `saved_` stays untouched for TearDown to restore.
    p2p::NetSettings s = saved_;
    // Port 0 lets the system pick a free port, written into `probePort_`; the socket is closed in
    // TearDown.
    probeSink_ = tools::BindUdp("127.0.0.1", 0, &probePort_);
    s.probe_host_v4 = "127.0.0.1";
    s.probe_host_v6 = "::1";
    s.probe_port = probePort_;
    s.detect_budget_ms = 1200;
    // Host resolution always returns false and no interfaces are listed, so only the literal
    // loopback addresses set here are used.
    s.resolve_host = [](const std::string&, in_addr*) { return false; };
    s.interfaces = [] { return std::vector<p2p::NetInterface>{}; };
    s.multicast_group = "127.0.0.1";
    // The trio must be running before its port can be read into `server_port`.
    ASSERT_TRUE(trio_.Start());
    s.server_port = trio_.port();
    p2p::SetNetSettings(s);
    ASSERT_EQ(PPPP_Initialize("1"), 0);
    // Only `kDid` gets the trio's server string.
    ASSERT_EQ(PPPP_SetServInfo(kDid, trio_.ServerString().c_str()), 0);
  }
  // Undoes SetUp in reverse order: the library is de-initialised before its settings are restored,
  // and the base teardown runs last.
  void TearDown() override {
    PPPP_DeInitialize();
    p2p::SetNetSettings(saved_);
    if (probeSink_ >= 0) close(probeSink_);
    MessagesSimCloud::TearDown();
  }

  // Runs the diagnosis to its end; the reported steps in order.
  std::vector<DiagnoseStep> run(const Json& list, const std::string& peer, DiagnoseTasksModel* end) {
    // A list that does not map to a model (such as `Json::object()`) becomes an empty model, so
    // such a run reports no task steps.
    std::vector<DiagnoseStep> steps;
    bool finished = false;
    runNetworkDiagnosis(
        cloud::recordFromJson<DiagnoseTasksModel>(list).value_or(DiagnoseTasksModel{}), peer,
        [&](const DiagnoseStep& step) { steps.push_back(step); },
        [&](DiagnoseTasksModel tasks) {
          // Set by the completion callback, which also hands back the final tasks through `end`.
          finished = true;
          *end = std::move(tasks);
        });
    // The callbacks fire as `world_.queue` is pumped; if `pumpUntil` gives up, the run never
    // finished and the test fails here.
    EXPECT_TRUE(cloudtest::pumpUntil(world_.queue, [&] { return finished; }));
    return steps;
  }

  tools::ServerTrio trio_;
  p2p::NetSettings saved_;
  int probeSink_ = -1;
  uint16_t probePort_ = 0;
};

// Five tasks: two reachable addresses (successed), one reachable and one 503 (attention), a wss
// address (successed), an address on port 1 (failed) and a task with no services (attention).
TEST_F(NetworkDiagnosis, ReportsEachTaskAndTheServersInTurn) {
  const Json list = {
      {"diagnoseServices",
       {{{"serviceName", "account"},
         {"countries", "all"},
         {"services",
          {{{"serviceUrl", at("uac.cloud.test", "/api/up")}},
           {{"serviceUrl", at("sdc.cloud.test", "/api/up")}}}}},
        {{"serviceName", "storage"},
         {"services",
          {{{"serviceUrl", at("store-portal.cloud.test", "/api/up")}, {"requestAcc", true}},
           {{"serviceUrl", at("store-portal.cloud.test", "/api/down")}}}}},
        {{"serviceName", "events"},
         {"connectType", "wss"},
         {"services", {{{"serviceUrl", at("emc.cloud.test", "/api/ws", "wss")}}}}},
        {{"serviceName", "gone"}, {"services", {{{"serviceUrl", "https://gone.cloud.test:1/api/up"}}}}},
        {{"serviceName", "empty"}}}}};
  DiagnoseTasksModel end;
  const auto steps = run(list, kDid, &end);

  // One expected step: the task index, the status it carries and each probe's ok flag; a task's
  // "diagnosing" step has no results yet.
  struct Expected {
    std::optional<std::size_t> task;
    DiagnoseStatus status;
    std::vector<bool> ok;
  } expected[] = {
      {0, DiagnoseStatus::diagnosing, {}}, {0, DiagnoseStatus::successed, {true, true}},
      {1, DiagnoseStatus::diagnosing, {}}, {1, DiagnoseStatus::attention, {true, false}},
      {2, DiagnoseStatus::diagnosing, {}}, {2, DiagnoseStatus::successed, {true}},
      {3, DiagnoseStatus::diagnosing, {}}, {3, DiagnoseStatus::failed, {false}},
      {4, DiagnoseStatus::diagnosing, {}}, {4, DiagnoseStatus::attention, {}},
  };
  // Each of the five tasks gives a "diagnosing" step and a verdict step, making 10, plus the final
  // server step.
  ASSERT_EQ(steps.size(), std::size(expected) + 1);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(steps[i].taskIndex, expected[i].task);
    EXPECT_EQ(steps[i].task.status, expected[i].status);
    std::vector<bool> ok;
    for (const auto& r : steps[i].results) ok.push_back(r.ok);
    EXPECT_EQ(ok, expected[i].ok);
    // Task steps never carry the server greeting.
    EXPECT_FALSE(steps[i].peers);
  }
  // steps[3] is the storage verdict; its second result names the address that answered 503.
  EXPECT_EQ(steps[3].results[1].service, at("store-portal.cloud.test", "/api/down"));
  // The websocket address was probed by its TLS form.
  EXPECT_EQ(world_.cloud->countTo("/api/ws"), 1u);

  // The server step comes last, with no task index.
  const DiagnoseStep& servers = steps.back();
  EXPECT_FALSE(servers.taskIndex);
  ASSERT_TRUE(servers.peers);
  EXPECT_EQ(servers.peers->result, 0);
  EXPECT_TRUE(servers.peers->serverHello);
  EXPECT_TRUE(servers.peers->ok());
  EXPECT_EQ(servers.peers->natType, 2);
  EXPECT_EQ(servers.peers->wanIp, "127.0.0.1");

  // The model handed to the end callback keeps all five tasks with their final statuses.
  ASSERT_EQ(end.diagnoseServices.size(), 5u);
  EXPECT_EQ(end.diagnoseServices[1].status, DiagnoseStatus::attention);
  EXPECT_EQ(end.diagnoseServices[3].status, DiagnoseStatus::failed);
}

TEST_F(NetworkDiagnosis, SilentServersAndAnUnknownDeviceAreReportedAsSuch) {
  tools::HelloScript silent;
  silent.silent = true;
  // All three servers stay silent to the greeting.
  for (int i = 0; i < 3; ++i) trio_.server(i).set_hello_script(silent);
  DiagnoseTasksModel end;
  // An empty list gives no task steps, leaving only the server step.
  auto steps = run(Json::object(), kDid, &end);
  ASSERT_EQ(steps.size(), 1u);
  ASSERT_TRUE(steps[0].peers);
  // A result of 0 without a server hello still makes `ok()` false.
  EXPECT_EQ(steps[0].peers->result, 0);
  EXPECT_FALSE(steps[0].peers->serverHello);
  EXPECT_FALSE(steps[0].peers->ok());

  steps = run(Json::object(), "NO-SERVERS-HERE", &end);
  ASSERT_EQ(steps.size(), 1u);
  ASSERT_TRUE(steps[0].peers);
  EXPECT_EQ(steps[0].peers->result, -3);  // the id has no server record
  EXPECT_FALSE(steps[0].peers->ok());

  // Without a device the run ends after the tasks.
  steps = run(Json::object(), "", &end);
  EXPECT_TRUE(steps.empty());
}

}  // namespace
}  // namespace norvale::messages
