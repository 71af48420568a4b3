// The common request body and the client identity values.
#include "cloud/base_net_manager.h"

#include <fstream>

#include <gtest/gtest.h>

#include "cloud/client_identity.h"
#include "cloud/net_api.h"
#include "cloud/request_log.h"
#include "cloud_test_support.h"
#include "foundation/app_constants.h"
#include "platform/machine_id.h"
#include "support/temp_dir.h"

namespace norvale::cloud {
namespace {

// Installs a ClientIdentity with a fixed timezone offset and host name over the test identity; the
// destructor uninstalls it, so later tests see the system identity again.
class BaseNetManagerTest : public ::testing::Test {
 protected:
  void install(std::int64_t offset_s, std::optional<std::string> host = "desk") {
    auto id = std::make_shared<ClientIdentity>(cloudtest::TestIdentity().identity());
    id->timezoneOffset_s = [offset_s] { return offset_s; };
    id->hostName = [host] { return host; };
    ClientIdentity::install(id);
  }
  ~BaseNetManagerTest() override { ClientIdentity::install(nullptr); }
  BaseNetManager base;
};

TEST_F(BaseNetManagerTest, MetaBlockHasItsKeysInWireOrder) {
  install(19800);
  // Meta comes first, and data defaults to an empty object.
  const OrderedJson body = base.basicParams();
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(body.begin().key(), "meta");
  EXPECT_EQ(body["data"], OrderedJson::object());
  std::vector<std::string> keys;
  for (auto it = body["meta"].begin(); it != body["meta"].end(); ++it) keys.push_back(it.key());
  // OrderedJson keeps insertion order, so this list is the order the keys go out in.
  EXPECT_EQ(keys, (std::vector<std::string>{"locale", "localtz", "appVendorCode", "appCountryCode", "appName",
                                            "osName", "appVersion", "agentName"}));
  EXPECT_EQ(body["meta"]["locale"], "en");
  // 19800 s / 60 = 330 minutes.
  EXPECT_EQ(body["meta"]["localtz"], 330);
  EXPECT_EQ(body["meta"]["osName"], "ios");
  EXPECT_EQ(body["meta"]["appVersion"], "1.2.3");
  EXPECT_EQ(body["meta"]["agentName"], "desk");
  EXPECT_EQ(body["meta"]["appName"], AppName(NetAPI::shared().regionSwitch()));

  // A device id is appended as the ninth meta key, placed last.
  const OrderedJson device = base.basicParams("cam-1", OrderedJson{{"a", 1}});
  EXPECT_EQ(device["meta"].size(), 9u);
  EXPECT_EQ((--device["meta"].end()).key(), "deviceId");
  EXPECT_EQ(device["meta"]["deviceId"], "cam-1");
  EXPECT_EQ(device["data"]["a"], 1);
}

TEST_F(BaseNetManagerTest, LocalOffsetIsInMinutesTruncated) {
  // Division truncates toward zero: -12600 gives -210, 20700 gives 345, and -59 gives 0, not -1.
  const std::vector<std::pair<std::int64_t, int>> cases = {
      {19800, 330}, {-12600, -210}, {20700, 345}, {0, 0}, {-59, 0}};
  for (auto [seconds, minutes] : cases) {
    install(seconds);
    EXPECT_EQ(base.metaParams()["localtz"], minutes) << seconds;
  }
}

TEST_F(BaseNetManagerTest, IdentityValuesHaveTheirFallbacks) {
  // With no host name, the agent name falls back to "Mac"; the other values come from the test
  // identity.
  install(0, std::nullopt);
  EXPECT_EQ(base.agentName(), "Mac");
  EXPECT_EQ(base.agentToken(), "0123ABCD-0000-4000-8000-00000000CAFE");
  EXPECT_EQ(base.modelName(), "mac");
  EXPECT_EQ(base.origin(), "mac_device");
  const ErrorModel e = base.noSuchDeviceError();
  EXPECT_EQ(e.eCode, -1);
  EXPECT_EQ(e.eMessage, "camera info error");
}

TEST(LocaleParam, MapsHongKongAndVietnamese) {
  // "zh-HK" and any tag that starts with it map to zh_HK, but "zh-Hant-HK" passes unchanged;
  // "vi-VN" becomes "vi".
  EXPECT_EQ(BaseNetManager::localeParamFor("zh-HK"), "zh_HK");
  EXPECT_EQ(BaseNetManager::localeParamFor("zh-HK-x"), "zh_HK");
  EXPECT_EQ(BaseNetManager::localeParamFor("zh-Hant-HK"), "zh-Hant-HK");
  EXPECT_EQ(BaseNetManager::localeParamFor("vi-VN"), "vi");
  EXPECT_EQ(BaseNetManager::localeParamFor("en"), "en");
}

// The system identity sends the platform's machine id, read by its one rule
// (any trailing white space, a tab included).
TEST(MachineIdText, TheSystemIdentitySendsThePlatformMachineId) {
  test::TempDir dir;
  const auto path = dir.path() / "machine-id";
  // 32 hex digits followed by a tab and a newline; the token sends them upper-cased in 8-4-4-4-12
  // groups.
  std::ofstream(path) << "0123456789abcdef0123456789abcdef\t\n";
  platform::setMachineIdPathForTesting(path);
  ClientIdentity::install(nullptr);
  BaseNetManager base;
  EXPECT_EQ(base.agentToken(), "01234567-89AB-CDEF-0123-456789ABCDEF");
  EXPECT_EQ(ClientIdentity::system().machineId(), "01234567-89AB-CDEF-0123-456789ABCDEF");
  // The file is rewritten, and the path set again, with text that is no id; the token is then
  // empty.
  std::ofstream(path) << "not an id\n";
  platform::setMachineIdPathForTesting(path);
  EXPECT_EQ(base.agentToken(), "");
  // Restores the default path for the tests that follow.
  platform::setMachineIdPathForTesting("/etc/machine-id");
}

TEST(RequestLog, SecretsNeverReachTheText) {
  const OrderedJson params = {{"meta", {{"agentName", "desk"}}},
                              {"data",
                               {{"password", "p"},
                                {"accessToken", "a"},
                                {"list", {{{"signToken", "s"}}}},
                                {"nonce", "n"},
                                {"username", "u@example.test"}}}};
  // No secret value may appear quoted in the text, at any depth, while the user name is kept.
  const std::string text = redactedText(params);
  for (const char* secret : {"\"p\"", "\"a\"", "\"s\"", "\"n\""})
    EXPECT_EQ(text.find(secret), std::string::npos) << text;
  EXPECT_NE(text.find("u@example.test"), std::string::npos);
  // Only the token query value is replaced; the other parameters and a URL with no query are
  // untouched.
  EXPECT_EQ(redactedUrl("https://h/x?a=1&token=zz&b=2"), "https://h/x?a=1&token=<redacted>&b=2");
  EXPECT_EQ(redactedUrl("https://h/x"), "https://h/x");
  // The failure line gives method and URL, then parameters, then the code with its quoted message.
  EXPECT_EQ(failureLogMessage("GET", "https://h", OrderedJson::object(), -1001, "late"),
            "\nGET: https://h\nParameters: {}\nError: Code=-1001 \"late\"\n");
}

}  // namespace
}  // namespace norvale::cloud
