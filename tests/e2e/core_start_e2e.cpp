// The client started as the application starts it, through the core, with
// its configuration in the user's settings file pointing at the simulated
// cloud on loopback: what the core installs is what these runs rely on.
// Each test runs in a process of its own (the core is assembled once per
// process).
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "account/login.h"
#include "account/uac_net_manager.h"
#include "cloud/net_api.h"
#include "cloud/sdc_portal_net_manager.h"
#include "cloud/server_trust.h"
#include "core/core.h"
#include "devices/device_list_fetcher.h"
#include "devices/devices_manager.h"
#include "e2e/e2e_client.h"
#include "platform/clock.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "session/connection/kr_connection_manager.h"
#include "simcloud/account_routes.h"
#include "simcloud/camera_routes.h"
#include "simcloud/sim_cloud.h"
#include "support/certificate_pin.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace norvale::e2e {
namespace {

using namespace std::chrono_literals;
using simcloud::Recorded;

// The account the simulated cloud is started with and the camera it serves in the sign-out test.
constexpr char kAccount[] = "core@example.test";
constexpr char kPassword[] = "start me up";
constexpr char kCamera[] = "ABC-200001-DEFGH";

bool endsWith(const std::string& text, std::string_view tail) { return text.ends_with(tail); }

// Each test writes a settings file under a temporary home that points every cloud host at the
// loopback simulated cloud, then starts the core from it. The tests drive the shared main queue on
// a manual clock.
class CoreWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto caFile = home_.path() / "ca.pem";
    // The world gives up its cloud and account service to the fixture, which keeps them alive for
    // the whole test.
    auto world = startAccountCloud(ca_, caFile, kAccount, kPassword);
    cloud_ = std::move(world.cloud);
    accounts_ = std::move(world.accounts);
    ASSERT_GT(world.port, 0);
    const std::string p = ":" + std::to_string(world.port);

    nlohmann::json hosts;
    // Each "key:prefix" pair becomes a host entry; with port 8443, "uac:uac" gives hosts["uac"] =
    // "uac.cloud.test:8443".
    for (const char* h : {"sdcGlobal:sdc", "sdcChina:sdc-cn", "uac:uac", "uacPortal:uac-portal",
                          "sdcPortal:sdc-portal", "emcPortal:emc-portal", "storePortal:store-portal"}) {
      const std::string entry = h;
      const auto colon = entry.find(':');
      hosts[entry.substr(0, colon)] = entry.substr(colon + 1) + ".cloud.test" + p;
    }
    // Pins the test CA's key, names the CA file for connections and points the probe hosts and
    // multicast group at loopback, so nothing leaves the machine.
    const nlohmann::json settings{
        {"CloudHosts", {{"domain", "cloud.test"}, {"hosts", hosts}, {"pinnedKeys", {test::pinOf(caFile)}}}},
        {"Connection", {{"caFile", caFile.string()}, {"connectTo", {cloudtest::kLoopbackEverything}}}},
        {"BaseUrls", {{"sdcPortal", "https://sdc-portal.cloud.test" + p + "/api"}}},
        {"P2P",
         {{"probeHostV4", "127.0.0.1"},
          {"probeHostV6", "::1"},
          {"multicastGroup", "127.0.0.1"},
          {"interfaces", "loopback"}}}};
    const auto file = home_.path() / ".config" / "norvale" / "settings.json";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << settings.dump(2);
    // Checks that TempHome set XDG_CONFIG_HOME to the .config directory the file was written
    // under.
    ASSERT_EQ(std::getenv("XDG_CONFIG_HOME"), (home_.path() / ".config").string());

    // The queue is bound and given the manual clock before Core::start, so timers the core arms
    // run in virtual time.
    queue().bindToCurrentThread();
    queue().setClock(clock_);
    core_ = &core::Core::start();
  }

  platform::MainQueue& queue() { return platform::MainQueue::shared(); }
  template <class Done>
  bool Pump(Done done) {
    return cloudtest::pumpUntil(queue(), done, kPumpLimit);
  }
  // Matches by path suffix, because recorded paths carry a prefix such as "/api".
  std::vector<Recorded> RequestsEndingWith(std::string_view tail) {
    std::vector<Recorded> out;
    for (auto& r : cloud_->requests())
      if (endsWith(r.request.path, tail)) out.push_back(r);
    return out;
  }

  void SignIn() { signIn(queue(), cloud::NetAPI::shared(), kAccount, kPassword); }

  norvale::test::TempHome home_;
  simcloud::Credential ca_ = simcloud::makeAuthority("core cloud CA");
  std::unique_ptr<simcloud::SimCloud> cloud_;
  std::unique_ptr<simcloud::AccountService> accounts_;
  // The core's timers run on this clock once SetUp has handed it to the queue.
  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
  core::Core* core_ = nullptr;
};

// Under a pt_BR locale, the first start-up request carries the built-in country code "O1". Once
// the reply lists BR among the markets, the next request carries "BR".
TEST_F(CoreWorld, CountryCodeFollowsTheStartUpRepliesMarkets) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("pt", "BR"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  cloud_->setStartUp({{"appConfig", {{"mktCountryCodes", "US,BR"}}}});

  bool done = false;
  std::shared_ptr<cloud::StartUpModel> record;
  cloud::SDCPortalNetManager::sharedInstance().appStartUp([&](auto r, auto) {
    record = std::move(r);
    done = true;
  });
  ASSERT_TRUE(Pump([&] { return done; }));
  ASSERT_TRUE(record);
  const auto startUps = RequestsEndingWith("/v1/app-startup");
  ASSERT_FALSE(startUps.empty());
  EXPECT_EQ(startUps.front().json["meta"]["appCountryCode"], "O1")
      << "before any reply, the built-in markets leave Brazil out";

  done = false;
  account::UACNetManager::sharedInstance().accountNode(kAccount, "BR", "", "2", std::nullopt,
                                                       [&](auto, auto) { done = true; });
  ASSERT_TRUE(Pump([&] { return done; }));
  const auto asked = RequestsEndingWith("/v1/account-node-query");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.front().json["meta"]["appCountryCode"], "BR");
}

// Signs in, loads one camera and starts the token timer. Sign-out must then drop the login, the
// device list, the connection records and the timer.
TEST_F(CoreWorld, SignOutCleansTheDeviceListAndTheConnections) {
  simcloud::serveCameras(*cloud_, {{kCamera, "key", "127.0.0.1"}},
                         "https://gw.cloud.test:" + std::to_string(cloud_->port()));
  ASSERT_NO_FATAL_FAILURE(SignIn());
  // Started here so the isRefreshingToken check after signOut shows that sign-out stops it.
  core_->beginRefreshToken();

  std::vector<std::string> stages;
  // The callback is called once per stage, and the wait ends when the camera's own stage has
  // arrived exactly once.
  devices::DeviceListFetcher::sharedInstance().fetchCamerasList(
      [&](const std::string& stage, std::optional<cloud::ErrorModel> error) {
        EXPECT_FALSE(error) << stage << ": " << error->eMessage;
        stages.push_back(stage);
      });
  ASSERT_TRUE(Pump([&] { return std::count(stages.begin(), stages.end(), kCamera) == 1; }));
  auto& devices = devices::DevicesManager::sharedInstance();
  auto& connections = session::KRConnectionManager::shareInstance();
  ASSERT_TRUE(devices.haveLoadDevicesListSuccess());
  EXPECT_EQ(devices.devicesArray(), std::vector<std::string>{kCamera});
  EXPECT_EQ(devices.camerasArray(), std::vector<std::string>{kCamera});
  ASSERT_EQ(connections.cameraList().size(), 1u) << "the list's arrival loads the connection manager";

  core_->signOut();
  EXPECT_FALSE(account::Login::isLogin());
  EXPECT_FALSE(devices.haveLoadDevicesListSuccess());
  EXPECT_TRUE(devices.setNickname());
  EXPECT_TRUE(devices.devicesArray().empty());
  EXPECT_TRUE(devices.camerasArray().empty()) << "the account's cameras dropped";
  EXPECT_TRUE(connections.cameraList().empty()) << "every connection record dropped";
  EXPECT_FALSE(core_->isRefreshingToken());
}

// The token timer does nothing before 300 s of virtual time and refreshes at 300 s. A refresh
// refused with code 1011 posts the other-device notification carrying the message, and once
// stopped the timer sends nothing.
TEST_F(CoreWorld, TokenTimerRefreshesEveryFiveMinutesAndASignInElsewhereReachesTheWindows) {
  ASSERT_NO_FATAL_FAILURE(SignIn());
  std::vector<std::string> kicked;
  auto watch = platform::NotificationCenter::defaultCenter().addObserver(
      core::kAccountLoginOtherDeviceNotificationName, std::nullopt,
      [&](const platform::Notification& n) { kicked.push_back(n.object.value_or("")); });
  auto refreshes = [&] { return RequestsEndingWith("/v1/refresh-token").size(); };

  // runFor(299s) followed by runUntilIdle leaves no refresh; one more second reaches 300 s.
  core_->beginRefreshToken();
  queue().runFor(299s);
  queue().runUntilIdle();
  EXPECT_EQ(refreshes(), 0u) << "no refresh before 300 s";
  queue().runFor(1s);
  ASSERT_TRUE(Pump([&] { return refreshes() == 1; }));
  EXPECT_TRUE(kicked.empty()) << "a refresh that succeeds tells nobody";

  simcloud::Fault elsewhere;
  elsewhere.code = 1011;
  elsewhere.message = "signed in on another device";
  // Only the refresh route fails, so the next tick's refresh carries the fault.
  cloud_->fault("/api/v1/refresh-token", elsewhere);
  queue().runFor(300s);
  ASSERT_TRUE(Pump([&] { return !kicked.empty(); }));
  ASSERT_EQ(kicked.size(), 1u);
  EXPECT_TRUE(kicked.front().starts_with("signed in on another device")) << kicked.front();
  EXPECT_EQ(refreshes(), 2u);

  core_->stopRefreshToken();
  // 900 s would be three more ticks if the timer were still running.
  queue().runFor(900s);
  queue().runUntilIdle();
  EXPECT_EQ(refreshes(), 2u) << "a stopped timer refreshes nothing";
}

// The recorder child starts through the core with the same settings file.
TEST_F(CoreWorld, RecordingSurvivesATerminationSignal) {
  // The child records to this file and prints progress lines the test waits for.
  const std::string file = (home_.path() / "terminated.mp4").string();
  norvale::test::ChildProcess recorder;
  ASSERT_TRUE(
      recorder.Start({std::string(NORVALE_BINARY_DIR) + "/tests/e2e/norvale_e2e_recorder", file}, {}));
  ASSERT_EQ(recorder.LineStartingWith("recording", 60000), "recording");
  // SIGTERM arrives while recording; the child should close the file and report "finished 1".
  kill(recorder.pid(), SIGTERM);
  EXPECT_EQ(recorder.LineStartingWith("finished", 20000), "finished 1")
      << "the shutdown closed the recording";
  EXPECT_EQ(recorder.Wait(20000), 0);

  std::string probe;
  // ffprobe prints the stream line and then the duration line. 2>&1 puts its errors into probe, so
  // a failed probe shows in the assertion message.
  if (FILE* pipe = popen(("ffprobe -v error -show_entries stream=codec_name,width,height -show_entries "
                          "format=duration -of csv=p=0 '" +
                          file + "' 2>&1")
                             .c_str(),
                         "r")) {
    char chunk[256];
    while (fgets(chunk, sizeof chunk, pipe)) probe += chunk;
    pclose(pipe);
  }
  // The first line must be exactly "h264,320,240"; the rest parses as the duration, which must be
  // at least 2 s.
  EXPECT_EQ(probe.substr(0, probe.find('\n') + 1), "h264,320,240\n") << probe;
  const double seconds = std::atof(probe.substr(probe.find('\n') + 1).c_str());
  EXPECT_GE(seconds, 2.0) << probe;
}

// The application itself ends through the core's shutdown when it is told
// to terminate, and with success.
TEST(Application, EndsThroughTheShutdownOnATerminationSignal) {
#ifndef NORVALE_APP_BUILT
  GTEST_SKIP() << "built without the windows";
#else
  norvale::test::TempHome home;
  norvale::test::ChildProcess app;
  ASSERT_TRUE(app.Start({std::string(NORVALE_BINARY_DIR) + "/src/app/norvale"},
                        {"QT_QPA_PLATFORM=offscreen", "NORVALE_LOG_LEVEL=info",
                         "NORVALE_P2P_PROBE_V4=127.0.0.1", "NORVALE_P2P_PROBE_V6=::1",
                         "NORVALE_P2P_MULTICAST_GROUP=127.0.0.1", "NORVALE_P2P_INTERFACES=loopback"}));
  // Waits until the sign-in window reports it is open, so the signal arrives after startup.
  ASSERT_EQ(app.LineStartingWith("info: the sign-in window", 30000), "info: the sign-in window is open");
  kill(app.pid(), SIGTERM);
  // The shutdown line reports zero finished recordings, since none was started.
  EXPECT_EQ(app.LineStartingWith("info: shutting down", 30000),
            "info: shutting down; recordings finished: 0");
  EXPECT_EQ(app.Wait(30000), 0);
#endif
}

// Without a display the application says so, and how to run it on a
// virtual one, instead of aborting inside the toolkit.
TEST(Application, WithoutADisplaySaysHowToRunItAndEnds) {
#ifndef NORVALE_APP_BUILT
  GTEST_SKIP() << "built without the windows";
#else
  norvale::test::TempHome home;
  norvale::test::ChildProcess app;
  // Its message goes to the error output, which the test reads as its output.
  ASSERT_TRUE(
      app.Start({"/bin/sh", "-c", "exec \"$0\" 2>&1", std::string(NORVALE_BINARY_DIR) + "/src/app/norvale"},
                {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}));
  // The message must mention xvfb-run, and the process must end with status 1.
  EXPECT_NE(app.LineStartingWith("On a machine without one", 30000).find("xvfb-run"), std::string::npos);
  EXPECT_EQ(app.Wait(30000), 1);
#endif
}

}  // namespace
}  // namespace norvale::e2e
