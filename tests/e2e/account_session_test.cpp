// Sign-in against the simulated cloud, the session kept in the defaults
// file, restored by a second process whose clock has passed the access mark
// (so the request gate refreshes the token first), and a local sign-out.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "account/login.h"
#include "account/uac_net_manager.h"
#include "cloud/net_api.h"
#include "e2e/e2e_client.h"
#include "platform/user_defaults.h"
#include "simcloud/account_routes.h"
#include "simcloud/cert_forge.h"
#include "simcloud/sim_cloud.h"
#include "support/temp_dir.h"

namespace norvale {
namespace {

using cloudtest::pumpUntil;
using e2e::ClientSide;
using e2e::kPumpLimit;

constexpr const char* kAccount = "ann@example.test";
constexpr const char* kPassword = "correct horse";
constexpr std::int64_t kSignInTime_s = 1'700'000'000;

constexpr const char* kChildFlag = "NORVALE_E2E_SESSION_CHILD";

// The second process: restores the session from the defaults file, lets the
// gate refresh the due token before the device list, then signs out locally.
TEST(AccountSessionSecondProcess, RestoresRefreshesAndSignsOut) {
  if (!std::getenv(kChildFlag)) GTEST_SKIP() << "runs only as the second process of AccountSession";
  const std::int64_t now = std::stoll(std::getenv("NORVALE_E2E_NOW"));
  ClientSide client(std::stoi(std::getenv("NORVALE_E2E_PORT")), std::getenv("NORVALE_E2E_CA"),
                    std::getenv("NORVALE_E2E_DEFAULTS"), now);
  auto& uac = account::UACNetManager::sharedInstance();

  ASSERT_TRUE(account::Login::isLogin());
  EXPECT_EQ(uac.accessToken(), "signin-access-1");
  EXPECT_EQ(uac.refreshToken(), "signin-refresh-1");
  ASSERT_TRUE(account::Login::userOauth());
  ASSERT_LT(*account::Login::userOauth()->accessExpiresTmp, now);

  bool done = false;
  std::optional<cloud::ErrorModel> error;
  std::shared_ptr<account::DevicesModel> list;
  uac.fetchDeviceList([&](std::shared_ptr<account::DevicesModel> l, std::optional<cloud::ErrorModel> e) {
    list = std::move(l);
    error = std::move(e);
    done = true;
  });
  ASSERT_TRUE(pumpUntil(
      client.queue(), [&] { return done; }, kPumpLimit));
  ASSERT_FALSE(error) << error->eMessage;
  ASSERT_TRUE(list);

  const auto refreshed = account::Login::userOauth();
  ASSERT_TRUE(refreshed);
  EXPECT_EQ(refreshed->accessToken, "access-1");
  EXPECT_EQ(refreshed->accessExpiresTmp, now + 5400);
  EXPECT_EQ(uac.accessToken(), "access-1");

  account::Login::doLogout();
  EXPECT_FALSE(account::Login::isLogin());
  EXPECT_FALSE(account::Login::userOauth());
  EXPECT_EQ(account::Login::curUsername(), kAccount);
}

TEST(AccountSession, SignInRestoreInANewProcessRefreshAndSignOut) {
  if (std::getenv(kChildFlag)) GTEST_SKIP() << "the second process runs only its own part";
  test::TempDir dir;
  simcloud::Credential ca = simcloud::makeAuthority("e2e cloud CA");
  const auto caFile = dir.path() / "ca.pem";
  simcloud::SimCloud cloud(e2e::cloudServerCredential(ca, caFile), {ca});
  const int port = cloud.start();
  simcloud::AccountService accounts(cloud);
  accounts.addAccount(kAccount, kPassword);
  const std::string nodeUrl = "https://node.cloud.test:" + std::to_string(port) + "/api";
  cloud.setUacNode(nodeUrl);
  const auto defaultsFile = dir.path() / "config" / "defaults.json";

  {
    ClientSide client(port, caFile, defaultsFile, kSignInTime_s);
    auto& uac = account::UACNetManager::sharedInstance();
    account::Login::doLogout();  // as the sign-in window does when it loads

    // The node: not cached yet, so asked of the portal, then cached.
    ASSERT_FALSE(account::Login::getUacNode(kAccount));
    bool done = false;
    std::shared_ptr<cloud::AccessNodeModel> node;
    uac.accountNode(kAccount, "US", "", "2", std::nullopt,
                    [&](std::shared_ptr<cloud::AccessNodeModel> n, std::optional<cloud::ErrorModel>) {
                      node = std::move(n);
                      done = true;
                    });
    ASSERT_TRUE(pumpUntil(
        client.queue(), [&] { return done; }, kPumpLimit));
    ASSERT_TRUE(node);
    ASSERT_TRUE(client.api().setAccessNode(*node));
    account::Login::saveUacNode(kAccount, *node);

    done = false;
    std::optional<cloud::ErrorModel> error;
    uac.login(kAccount, kPassword, [&](std::optional<cloud::ErrorModel> e) {
      error = std::move(e);
      done = true;
    });
    ASSERT_TRUE(pumpUntil(
        client.queue(), [&] { return done; }, kPumpLimit));
    ASSERT_FALSE(error) << error->eMessage;
    account::Login::doLogin(kAccount, kPassword);

    EXPECT_EQ(accounts.openedPasswords(), std::vector<std::string>{kPassword});
    EXPECT_TRUE(accounts.problems().empty());
    ASSERT_EQ(cloud.requestsTo("/api/v1/signin").size(), 1u);
    EXPECT_EQ(cloud.requestsTo("/api/v1/signin")[0].host.rfind("node.cloud.test", 0), 0u);
    EXPECT_TRUE(account::Login::isLogin());
    EXPECT_EQ(account::Login::userOauth()->accessExpiresTmp, kSignInTime_s + 5400);
    EXPECT_EQ(account::Login::curPassword(), kPassword);
  }

  // A new process, 5401 s later: the access mark has passed, the refresh
  // token has not.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv(kChildFlag, "1", 1);
    setenv("NORVALE_E2E_NOW", std::to_string(kSignInTime_s + 5401).c_str(), 1);
    setenv("NORVALE_E2E_PORT", std::to_string(port).c_str(), 1);
    setenv("NORVALE_E2E_CA", caFile.c_str(), 1);
    setenv("NORVALE_E2E_DEFAULTS", defaultsFile.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir.path() / "xdg").c_str(), 1);
    execl(self.c_str(), self.c_str(), "--gtest_filter=AccountSessionSecondProcess.*",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the second process failed (its output is above)";

  // The cloud saw one refresh with the signed-in tokens, then the device list
  // with the new access token.
  const auto refreshes = cloud.requestsTo("/api/v1/refresh-token");
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0].json["data"]["refreshToken"], "signin-refresh-1");
  const auto lists = cloud.requestsTo("/api/v3/device-list");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].request.headers.at("authorization"), "Bearer access-1");

  // What the second process left in the file: signed out, names and node kept.
  platform::UserDefaults stored(defaultsFile);
  EXPECT_EQ(stored.boolean(account::kLoginStatus), false);
  EXPECT_FALSE(stored.object(account::kLoginAuthData));
  EXPECT_EQ(stored.text(account::kLoginUsername), kAccount);
  EXPECT_EQ(stored.text(account::kLoginUacNode), kAccount);
  cloud.stop();
}

}  // namespace
}  // namespace norvale
