/*
 * Checks how NetAPI builds its service base URLs from a CloudConfig and the cloud environment, and
 * how later inputs change them: the region switch read from the environment, start-up records
 * passed to setNetInfo, access-node replies and direct setters. Each fixture test builds a fresh
 * NetAPI over an in-memory environment, a notification center and a temporary resources directory,
 * so stored flags, registered defaults and flush counts start empty. It also covers the per-user
 * new-page flags, registering settings defaults from settings.json, the isHttpsUrl check, and
 * BaseNetManager's appName moving in step with the shared NetAPI's data centre.
 */
#include "cloud/net_api.h"

#include <fstream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/base_net_manager.h"
#include "cloud/net_api_urls.h"
#include "cloud/start_up_model.h"
#include "platform/notification_center.h"
#include "support/temp_dir.h"

namespace norvale::cloud {
namespace {

CloudConfig testConfig() {
  CloudConfig c = CloudConfig::builtIn();
  c.domain = "cloud.test";
  c.explicitHosts[CloudHost::sdcPortal] = "127.0.0.1:8443";
  return c;
}

class NetAPITest : public ::testing::Test {
 protected:
  // Builds a new NetAPI on each call. Tests that need environment state at creation, such as the
  // region switch or a held start-up record, set it before calling this.
  std::unique_ptr<NetAPI> make() {
    return std::make_unique<NetAPI>(env_, testConfig(), center_, resources_.path());
  }
  // Overwrites settings.json in the directory make() passes to NetAPI, which is where
  // registRootSetting finds its PreferenceSpecifiers.
  void writeSettings(const std::string& text) { std::ofstream(resources_.path() / "settings.json") << text; }

  platform::NotificationCenter center_;
  // Shared with each NetAPI, so tests can change the region switch, the current user and stored
  // values afterwards. They can also read back what NetAPI registered and how often it flushed.
  std::shared_ptr<MemoryCloudEnvironment> env_ = std::make_shared<MemoryCloudEnvironment>();
  test::TempDir resources_;
};

// With no environment data, capUrl equals the global SDC URL and the document URLs use the zqc
// segment. wanIP is empty, the optional URLs and root setting are absent, and neither the start-up
// nor the token flag is raised.
TEST_F(NetAPITest, StartsFromTheConfiguredDefaults) {
  auto api = make();
  EXPECT_EQ(api->sdcUrl(), "https://sdc.cloud.test/api");
  EXPECT_EQ(api->capUrl(), "https://sdc.cloud.test/api");
  EXPECT_EQ(api->uacUrl(), "https://uac.cloud.test/api");
  EXPECT_EQ(api->emcPortalUrl(), "https://emc-portal.cloud.test/api");
  EXPECT_EQ(api->storePortalUrl(), "https://store-portal.cloud.test/api");
  EXPECT_EQ(api->uacPortalUrl(), "https://uac-portal.cloud.test/api");
  // The explicit host from testConfig is used as given, port included, instead of the
  // sdc-portal.cloud.test form.
  EXPECT_EQ(api->sdcPortalUrl(), "https://127.0.0.1:8443/api");
  EXPECT_EQ(api->agreementUrl(), "https://docs.cloud.test/docs/zqc/en/agreement.html");
  EXPECT_EQ(api->privacyUrl(), "https://docs.cloud.test/docs/zqc/en/privacy.html");
  EXPECT_EQ(api->cloudStorAgreementUrl(), "https://docs.cloud.test/docs/zqc/en/cloudstor-agreement.html");
  EXPECT_EQ(api->helpGuideUrl(), "https://docs.cloud.test/mail-account-guide/zqc/");
  EXPECT_EQ(api->faqUrl(), "https://faq.cloud.test/");
  EXPECT_EQ(api->appstoreInfoUrl(), "https://apps.norvale.example/CN/lookup?id=1000000001");
  EXPECT_EQ(api->oldTessarinAppstoreAddressUrl(),
            "https://apps.norvale.example/cn/app/tessarin/id1000000002?mt=8");
  EXPECT_EQ(api->wanIP(), "");
  EXPECT_EQ(api->sptMallUrl(), std::nullopt);
  EXPECT_EQ(api->cloudBaseUrl(), std::nullopt);
  EXPECT_FALSE(api->haveLoadAppStartUpRequestSuccess());
  EXPECT_FALSE(api->haveFirstRefreshedToken());
  EXPECT_EQ(api->initRootSetting(), std::nullopt);
}

// A "yes" switch present at creation moves sdcUrl to the sdc-cn host and the help guide to the zqy
// segment, while capUrl stays on the global sdc host.
TEST_F(NetAPITest, ChinaSwitchAtCreationPicksTheChinaDataCentreAndVendorGuide) {
  env_->setRegionSwitch("yes");
  auto api = make();
  EXPECT_EQ(api->sdcUrl(), "https://sdc-cn.cloud.test/api");
  EXPECT_EQ(api->capUrl(), "https://sdc.cloud.test/api");  // always the global data centre
  EXPECT_EQ(api->helpGuideUrl(), "https://docs.cloud.test/mail-account-guide/zqy/");
}

// A start-up record already held by the environment supplies cloudBaseUrl from its appConfig's
// storePortalWebUrl at construction.
TEST_F(NetAPITest, CloudBaseUrlStartsFromTheHeldStartUpRecord) {
  auto config = std::make_shared<ServerUrlsModel>();
  config->storePortalWebUrl = "https://web.cloud.test";
  auto held = std::make_shared<StartUpModel>();
  held->appConfig = config;
  env_->setHeldStartUp(held);
  EXPECT_EQ(make()->cloudBaseUrl(), "https://web.cloud.test");
}

// The data centre follows the region switch the sign-in stores, so a first
// China-region sign-in in a run does not stay on the global data centre.
TEST_F(NetAPITest, DataCentreFollowsTheRegionSwitchWhenItChanges) {
  auto api = make();
  EXPECT_EQ(api->sdcUrl(), "https://sdc.cloud.test/api");
  EXPECT_EQ(AppName(api->regionSwitch()), "norvale");
  env_->setRegionSwitch("yes");
  // The URL builder alone gives the China host from the config and switch. The next checks show
  // the existing NetAPI reaches the same value without being told of the change.
  EXPECT_EQ(NetSDCURL::apiUrl(testConfig(), env_->regionSwitch()), "https://sdc-cn.cloud.test/api");
  EXPECT_EQ(api->sdcUrl(), "https://sdc-cn.cloud.test/api");
  EXPECT_EQ(AppName(api->regionSwitch()), "norvale_cn");
  EXPECT_EQ(api->host(ServiceHost::sdc), "https://sdc-cn.cloud.test/api");

  // A rewritten host stays while the region does not change...
  api->setSdcUrl("https://sdc-cn-acc.cloud.test/api");
  EXPECT_EQ(api->sdcUrl(), "https://sdc-cn-acc.cloud.test/api");
  // Storing the same value again is not a region change, so the rewritten sdc-cn-acc host
  // survives.
  env_->setRegionSwitch("yes");
  EXPECT_EQ(api->sdcUrl(), "https://sdc-cn-acc.cloud.test/api");
  // ...and gives way to the other region's default when it does.
  for (const char* other : {"no", "YES"}) {
    env_->setRegionSwitch(other);
    EXPECT_EQ(api->sdcUrl(), "https://sdc.cloud.test/api") << other;
    EXPECT_EQ(AppName(api->regionSwitch()), "norvale") << other;
  }
  // An unset switch is treated as the global region as well.
  env_->setRegionSwitch(std::nullopt);
  EXPECT_EQ(api->sdcUrl(), "https://sdc.cloud.test/api");
}

// One setNetInfo scenario: the record's JSON and the value each getter should return afterwards.
// The name becomes the generated test-name suffix.
struct NetInfoCase {
  const char* name;
  const char* appConfig;  // JSON of the record, or nullptr for none
  const char* agreementUrl;
  const char* capUrl;
  const char* storePortalUrl;
  const char* wanIP;
  const char* faqUrl;
  const char* uacUrl;
  // Optional unlike the other fields, because cloudBaseUrl stays absent unless a usable
  // storePortalWebUrl arrives.
  std::optional<std::string> cloudBaseUrl;
};

constexpr const char* kDefAgreement = "https://docs.cloud.test/docs/zqc/en/agreement.html";
constexpr const char* kDefCap = "https://sdc.cloud.test/api";
constexpr const char* kDefStore = "https://store-portal.cloud.test/api";
constexpr const char* kDefFaq = "https://faq.cloud.test/";
constexpr const char* kDefUac = "https://uac.cloud.test/api";
// Set before setNetInfo so the cases can tell a kept wanIP from a replaced or cleared one.
constexpr const char* kEarlierWan = "198.51.100.7";

class SetNetInfo : public NetAPITest, public ::testing::WithParamInterface<NetInfoCase> {};

// Even for a null or empty record, setNetInfo raises the start-up loaded flag. Each URL changes
// only when the record carries a usable value, and the SDC and UAC portal URLs keep their defaults
// in every case.
TEST_P(SetNetInfo, CopiesPresentUsableFieldsOnly) {
  const auto& c = GetParam();
  auto api = make();
  api->setWanIP(kEarlierWan);
  std::optional<ServerUrlsModel> info;
  // A null appConfig makes setNetInfo receive nullptr rather than an empty record; the "empty"
  // case covers an empty record separately.
  if (c.appConfig) info = recordFromText<ServerUrlsModel>(c.appConfig);
  api->setNetInfo(info ? &*info : nullptr);
  EXPECT_TRUE(api->haveLoadAppStartUpRequestSuccess());
  EXPECT_EQ(api->agreementUrl(), c.agreementUrl);
  EXPECT_EQ(api->capUrl(), c.capUrl);
  EXPECT_EQ(api->storePortalUrl(), c.storePortalUrl);
  EXPECT_EQ(api->wanIP(), c.wanIP);
  EXPECT_EQ(api->faqUrl(), c.faqUrl);
  EXPECT_EQ(api->uacUrl(), c.uacUrl);
  EXPECT_EQ(api->cloudBaseUrl(), c.cloudBaseUrl);
  EXPECT_EQ(api->sdcPortalUrl(), "https://127.0.0.1:8443/api");
  EXPECT_EQ(api->uacPortalUrl(), "https://uac-portal.cloud.test/api");
}

// In the full case the FAQ URL comes from faqv2Url, not faqUrl, and uacUrl keeps its default
// although the record carries one. An empty wanIp replaces the earlier address, while faqUrl alone
// changes nothing. Upper-case HTTPS is accepted for capUrl, but "null", plain http, hostless or
// spaced URLs and non-string values are ignored.
INSTANTIATE_TEST_SUITE_P(
    Records, SetNetInfo,
    ::testing::Values(
        NetInfoCase{"none", nullptr, kDefAgreement, kDefCap, kDefStore, kEarlierWan, kDefFaq, kDefUac,
                    std::nullopt},
        NetInfoCase{"empty", "{}", kDefAgreement, kDefCap, kDefStore, kEarlierWan, kDefFaq, kDefUac,
                    std::nullopt},
        NetInfoCase{"full",
                    R"({"uacUrl":"https://uac2.cloud.test/api","agreementUrl":"https://d2.cloud.test/a.html",
                        "capUrl":"https://cap2.cloud.test/api","storePortalUrl":"https://sp2.cloud.test/api",
                        "wanIp":"203.0.113.9","faqUrl":"https://faq1.cloud.test/","faqv2Url":"https://faq2.cloud.test/",
                        "storePortalWebUrl":"https://web.cloud.test"})",
                    "https://d2.cloud.test/a.html", "https://cap2.cloud.test/api",
                    "https://sp2.cloud.test/api", "203.0.113.9", "https://faq2.cloud.test/", kDefUac,
                    "https://web.cloud.test"},
        NetInfoCase{"only wanIp", R"({"wanIp":"203.0.113.9"})", kDefAgreement, kDefCap, kDefStore,
                    "203.0.113.9", kDefFaq, kDefUac, std::nullopt},
        NetInfoCase{"empty wanIp", R"({"wanIp":""})", kDefAgreement, kDefCap, kDefStore, "", kDefFaq, kDefUac,
                    std::nullopt},
        NetInfoCase{"faqUrl without faqv2Url", R"({"faqUrl":"https://faq1.cloud.test/"})", kDefAgreement,
                    kDefCap, kDefStore, kEarlierWan, kDefFaq, kDefUac, std::nullopt},
        // Empty, plain-http, relative or malformed server texts would break a service for the run.
        NetInfoCase{"unusable urls",
                    R"({"agreementUrl":"","capUrl":"http://cap.cloud.test/api","storePortalUrl":"null",
                        "faqv2Url":"https:///x","storePortalWebUrl":"https://web .cloud.test"})",
                    kDefAgreement, kDefCap, kDefStore, kEarlierWan, kDefFaq, kDefUac, std::nullopt},
        NetInfoCase{"null store web url",
                    R"({"storePortalWebUrl":"null","capUrl":"HTTPS://CAP.cloud.test/api"})", kDefAgreement,
                    "HTTPS://CAP.cloud.test/api", kDefStore, kEarlierWan, kDefFaq, kDefUac, std::nullopt},
        NetInfoCase{"numbers and wrong kinds", R"({"capUrl":5,"wanIp":[1],"storePortalUrl":{"a":1}})",
                    kDefAgreement, kDefCap, kDefStore, kEarlierWan, kDefFaq, kDefUac, std::nullopt}),
    [](const auto& p) {
      // gtest parameter names may hold only letters, digits and underscores, so every other
      // character becomes '_', e.g. "only wanIp" becomes "only_wanIp".
      std::string n = p.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// A second record lacking capUrl and storePortalWebUrl leaves the first record's values in place
// while adding its emcPortalUrl. The plan page is then built from the kept base as base +
// "/#/buy/planList".
TEST_F(NetAPITest, LaterRepliesKeepWhatTheyDoNotCarry) {
  auto api = make();
  auto first = recordFromText<ServerUrlsModel>(
      R"({"capUrl":"https://cap2.cloud.test/api","storePortalWebUrl":"https://web.cloud.test"})");
  api->setNetInfo(&*first);
  auto second = recordFromText<ServerUrlsModel>(R"({"emcPortalUrl":"https://emc2.cloud.test/api"})");
  api->setNetInfo(&*second);
  EXPECT_EQ(api->capUrl(), "https://cap2.cloud.test/api");
  EXPECT_EQ(api->emcPortalUrl(), "https://emc2.cloud.test/api");
  EXPECT_EQ(api->cloudBaseUrl(), "https://web.cloud.test");
  EXPECT_EQ(api->ipcCloudPlanUrl(), "https://web.cloud.test/#/buy/planList");
}

TEST_F(NetAPITest, AccessNodeReplacesTheAccountServiceOnlyWithAnHttpsUrl) {
  auto api = make();
  const struct {
    std::optional<std::string> url;
    bool taken;
  } cases[] = {{std::nullopt, false},          {"", false},         {"http://node.cloud.test/api", false},
               {"node.cloud.test/api", false}, {"https://", false}, {"https://node-eu.cloud.test/api", true}};
  for (const auto& c : cases) {
    AccessNodeModel node;
    node.uacNodeUrl = c.url;
    // Captured per case because an accepted case changes uacUrl, and any later case must compare
    // with that new value.
    const auto before = api->uacUrl();
    EXPECT_EQ(api->setAccessNode(node), c.taken) << c.url.value_or("<none>");
    EXPECT_EQ(api->uacUrl(), c.taken ? *c.url : before);
  }
}

TEST_F(NetAPITest, CloudPagesWithoutABaseHaveNoHost) {
  auto api = make();
  EXPECT_EQ(api->ipcCloudPlanUrl(), "/#/buy/planList");
  api->setCloudBaseUrl("https://web.cloud.test");
  const std::pair<std::string, const char*> pages[] = {
      {api->ipcCloudTrailUrl(), "/info/IPC"},
      {api->cloudPlanDetailExplainUrl(), "/info/planDetails"},
      {api->ipcCloudExpireUrl(), "/info/expired"},
      {api->ipcCloudPlanUrl(), "/buy/planList"},
      {api->ipcCloudTrailLittleUrl(), "/info/IPC_little"},
      {api->ipcCloudExpireLittleUrl(), "/info/expired_little"},
      {api->ipcCloudIntroductionUrl(), "/info/introduction"},
      {api->ipcCloudActivityUrl(), "/activity/IPC"},
      {api->ipcCloudActivityTitleUrl(), "/activity/IPC_little"},
  };
  for (const auto& [url, path] : pages) EXPECT_EQ(url, std::string("https://web.cloud.test/#") + path);
}

// The new-page flags are stored under name + "-" + current username, so with nobody signed in the
// key ends in a bare "-". A false after true leaves the flag true, and only the two true calls
// post, each without an object.
TEST_F(NetAPITest, NewPageFlagsArePerUserAndOnlyEverRaised) {
  auto api = make();
  std::vector<std::string> posted;
  auto sub = center_.addObserver("", std::nullopt, [&](const platform::Notification& n) {
    EXPECT_FALSE(n.object.has_value());
    posted.push_back(n.name);
  });

  EXPECT_FALSE(api->haveNewMallUrl());
  api->setHaveNewMallUrl(true);
  api->setHaveNewMallUrl(false);
  EXPECT_TRUE(api->haveNewMallUrl());
  EXPECT_EQ(env_->value("HaveNewMallURL-"), Json(true));  // nobody signed in
  api->setHaveNewMallUrl(true);
  EXPECT_EQ(posted, (std::vector<std::string>{"HaveNewMallURL", "HaveNewMallURL"}));

  // A signed-in user gets fresh keys, so both flags read false for that user even though the
  // anonymous mall flag is true.
  env_->setCurrentUsername("ann@example.com");
  EXPECT_FALSE(api->haveNewMallUrl());
  EXPECT_FALSE(api->haveNewCloudUrl());
  api->setHaveNewCloudUrl(true);
  EXPECT_TRUE(api->haveNewCloudUrl());
  EXPECT_EQ(env_->value("HaveNewCloudURL-ann@example.com"), Json(true));
  EXPECT_EQ(posted.back(), "HaveNewCloudURL");
  // Three flushes in total are expected across the four setter calls above.
  EXPECT_EQ(env_->flushCount(), 3);
}

// Only dictionary entries with a string Key and a DefaultValue are registered. The group, the key
// without a default, the numeric key and the bare string are all skipped.
TEST_F(NetAPITest, RegistersTheSettingsDefaultsOnlyWhileTheSwitchIsUnset) {
  writeSettings(R"({"PreferenceSpecifiers":[
      {"Type":"PSGroupSpecifier","Title":"Security"},
      {"Type":"PSTextFieldSpecifier","Key":"no_default"},
      {"Key":5,"DefaultValue":"x"},
      "not an entry",
      {"Type":"PSToggleSwitchSpecifier","Key":"sd_certificate_enabled","DefaultValue":false}]})");
  auto api = make();
  api->registRootSetting();
  EXPECT_EQ(env_->registered(), Json::parse(R"({"sd_certificate_enabled":false})"));
  EXPECT_EQ(env_->flushCount(), 1);

  // Once sd_certificate_enabled has a value, a second call registers nothing from the new file and
  // does not flush again.
  writeSettings(R"({"PreferenceSpecifiers":[{"Key":"other","DefaultValue":1}]})");
  api->registRootSetting();  // the switch now has a (registered) value
  EXPECT_EQ(env_->registered(), Json::parse(R"({"sd_certificate_enabled":false})"));
  EXPECT_EQ(env_->flushCount(), 1);
}

TEST_F(NetAPITest, MissingOrMalformedSettingsRegisterNothingButStillFlush) {
  for (const char* text : {"", "not json", R"({"PreferenceSpecifiers":{}})", "[]"}) {
    auto env = std::make_shared<MemoryCloudEnvironment>();
    if (*text) writeSettings(text);
    // Each text gets its own environment so registrations and flushes start at zero. An empty text
    // stands for a missing file, reached through a path that does not exist.
    NetAPI api(env, testConfig(), center_, *text ? resources_.path() : resources_.path() / "missing");
    api.registRootSetting();
    EXPECT_EQ(env->registered(), Json::object()) << text;
    // A flush is expected even when nothing could be read or registered.
    EXPECT_EQ(env->flushCount(), 1) << text;
  }
}

// Accepts the scheme in any case with a non-empty host, and allows a port and path. Rejects empty
// text, "null", hostless forms, other schemes, embedded space or newline, a leading space and
// scheme-relative URLs.
TEST(HttpsUrlTest, AcceptsOnlyHttpsUrlsWithAHost) {
  for (const char* good : {"https://a", "https://a.test/api", "HTTPS://A.TEST", "https://127.0.0.1:8443/api"})
    EXPECT_TRUE(isHttpsUrl(good)) << good;
  for (const char* bad : {"", "null", "https://", "https:///api", "http://a.test", "ftp://a", "https://a b",
                          "https://a\n", " https://a", "//a.test"})
    EXPECT_FALSE(isHttpsUrl(bad)) << bad;
}

}  // namespace
}  // namespace norvale::cloud

namespace norvale::cloud {
namespace {

// A first China-region sign-in in a run names the China app in its requests
// while it reaches the China data centre.
TEST(RequestBodyRegionTest, AppNameAndDataCentreChangeTogether) {
  auto env = std::make_shared<MemoryCloudEnvironment>();
  installCloudEnvironment(env);  // before the first use of NetAPI::shared() in this process
  BaseNetManager client;
  // The same BaseNetManager reports norvale_cn after the switch flips, with no new client, and
  // norvale again after "no". The shared NetAPI's sdcUrl leaves and returns to the global value in
  // step.
  EXPECT_EQ(client.metaParams()["appName"], "norvale");
  const auto globalSdc = NetAPI::shared().sdcUrl();
  env->setRegionSwitch("yes");
  EXPECT_EQ(client.metaParams()["appName"], "norvale_cn");
  EXPECT_NE(NetAPI::shared().sdcUrl(), globalSdc);
  env->setRegionSwitch("no");
  EXPECT_EQ(client.metaParams()["appName"], "norvale");
  EXPECT_EQ(NetAPI::shared().sdcUrl(), globalSdc);
}

}  // namespace
}  // namespace norvale::cloud
