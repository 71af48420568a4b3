/*
 * Checks the request description types: which ones read and write their host through NetAPI's
 * service URL table and which keep their own host. It also covers their constructor defaults, the
 * HTTP method raw values, and how paths gain a device-type number. Compile-time asserts pin down
 * that stored-host kinds are distinct types and that the checked kinds satisfy NetRequestType.
 * Device-type paths are tested directly and through an installable DeviceTypeSource, which one
 * test sets and then clears.
 */
#include "cloud/net_request.h"

#include <memory>
#include <type_traits>

#include <gtest/gtest.h>

#include "cloud/cloud_environment.h"
#include "cloud/net_api_urls.h"
#include "platform/notification_center.h"

namespace norvale::cloud {
namespace {

static_assert(!std::is_same_v<DeviceNetRequest<SuccessResultModel>, EMCNetRequest<SuccessResultModel>>,
              "each stored-host description is its own type");
static_assert(std::is_same_v<UACNetRequest<SuccessResultModel>::Response, SuccessResultModel>);
static_assert(NetRequestType<CapNetRequest<ResultModel>>);
static_assert(NetRequestType<DiagnoseNetRequest<ResultModel>>);

// No explicit hosts here, so every service URL comes from the cloud.test domain alone.
CloudConfig testConfig() {
  CloudConfig c = CloudConfig::builtIn();
  c.domain = "cloud.test";
  return c;
}

class NetRequestTest : public ::testing::Test {
 protected:
  platform::NotificationCenter center_;
  std::shared_ptr<MemoryCloudEnvironment> env_ = std::make_shared<MemoryCloudEnvironment>();
  NetAPI api_{env_, testConfig(), center_, "/nonexistent"};
};

// Only the exact lower-case "get" and "post" parse. Other cases, a leading space, an empty text
// and other verbs give nullopt.
TEST(NetHTTPMethodTest, OnlyTheLowerCaseRawValuesConstruct) {
  EXPECT_EQ(netHTTPMethodFromRaw("get"), NetHTTPMethod::get);
  EXPECT_EQ(netHTTPMethodFromRaw("post"), NetHTTPMethod::post);
  for (const char* raw : {"GET", "POST", "Post", "", " get", "put"})
    EXPECT_EQ(netHTTPMethodFromRaw(raw), std::nullopt) << raw;
  EXPECT_EQ(rawValue(NetHTTPMethod::get), "get");
  EXPECT_EQ(rawValue(NetHTTPMethod::post), "post");
}

// Computed-host requests hold no host of their own, so early, made before setUacUrl, still sees
// the new URL. setHost on one request writes NetAPI's uacUrl, which every other UAC request then
// sees.
TEST_F(NetRequestTest, ComputedHostFollowsAndWritesTheTable) {
  UACNetRequest<SuccessResultModel> early(api_, "v1/signin", OrderedJson::object());
  api_.setUacUrl("https://node-eu.cloud.test/api");
  UACNetRequest<SuccessResultModel> late(api_, "v3/device-list", OrderedJson::object());
  EXPECT_EQ(early.host(), "https://node-eu.cloud.test/api");
  EXPECT_EQ(late.host(), "https://node-eu.cloud.test/api");

  early.setHost("https://node-eu-acc.cloud.test/api");
  EXPECT_EQ(api_.uacUrl(), "https://node-eu-acc.cloud.test/api");
  EXPECT_EQ(late.host(), "https://node-eu-acc.cloud.test/api");
}

// Each computed-host type writes only its own service entry; in particular the cap request writes
// capUrl, not sdcUrl.
TEST_F(NetRequestTest, EachComputedHostTypeUsesItsOwnService) {
  const auto body = OrderedJson::object();
  SDCNetRequest<ResultModel> sdc(api_, "p", body);
  UACNetRequest<ResultModel> uac(api_, "p", body);
  EMCPortalNetRequest<ResultModel> emc(api_, "p", body);
  StorePortalNetRequest<ResultModel> store(api_, "p", body);
  CapNetRequest<ResultModel> cap(api_, "p", body);
  sdc.setHost("https://a.test");
  uac.setHost("https://b.test");
  emc.setHost("https://c.test");
  store.setHost("https://d.test");
  cap.setHost("https://e.test");
  EXPECT_EQ(api_.sdcUrl(), "https://a.test");
  EXPECT_EQ(api_.uacUrl(), "https://b.test");
  EXPECT_EQ(api_.emcPortalUrl(), "https://c.test");
  EXPECT_EQ(api_.storePortalUrl(), "https://d.test");
  EXPECT_EQ(api_.capUrl(), "https://e.test");
}

// Copying a stored-host request copies its host, so changing one copy leaves the other copy and
// NetAPI's URLs untouched.
TEST_F(NetRequestTest, StoredHostIsPrivateToEachCopy) {
  DeviceNetRequest<SuccessResultModel> a("https://gw1.cloud.test/api", "v1/ptz", OrderedJson::object());
  auto b = a;
  b.setHost("https://gw1-acc.cloud.test/api");
  EXPECT_EQ(a.host(), "https://gw1.cloud.test/api");
  EXPECT_EQ(b.host(), "https://gw1-acc.cloud.test/api");
  const auto before = api_.sdcUrl();
  EXPECT_EQ(api_.uacUrl(), NetUACURL::apiUrl(testConfig()));
  EXPECT_EQ(api_.sdcUrl(), before);
}

// Host and path keep their spaces and slashes, and the body keeps its key order (b before a). An
// empty body is still present as {}, not absent.
TEST_F(NetRequestTest, ConstructorsStoreArgumentsUnchangedWithPostAndNoQueryByDefault) {
  OrderedJson body = {{"meta", OrderedJson::object()}, {"data", {{"b", 1}, {"a", 2}}}};
  DynamicUrlNetRequest<SuccessResultModel> r(" https://x.test/api/ ", "/v1/app-startup ", body);
  EXPECT_EQ(r.host(), " https://x.test/api/ ");
  EXPECT_EQ(r.path(), "/v1/app-startup ");
  EXPECT_EQ(r.method(), NetHTTPMethod::post);
  EXPECT_TRUE(r.query().empty());
  ASSERT_TRUE(r.parameter().has_value());
  EXPECT_EQ(r.parameter()->dump(), R"({"meta":{},"data":{"b":1,"a":2}})");  // key order kept

  CloudStorNetRequest<ResultModel> local("http://192.168.1.9", "v1/records", OrderedJson::object(),
                                         {{"proxy", "192.168.1.9"}});
  EXPECT_EQ(local.query().at("proxy"), "192.168.1.9");

  UACNetRequest<ResultModel> empty(api_, "v1/x", OrderedJson::object());
  ASSERT_TRUE(empty.parameter().has_value());
  EXPECT_EQ(empty.parameter()->dump(), "{}");
}

// A diagnose probe carries its whole URL, query included, as the host, with an empty path and no
// body.
TEST_F(NetRequestTest, DiagnoseProbeIsAGetWithoutBody) {
  DiagnoseNetRequest<ResultModel> probe("https://probe.cloud.test/check?x=1", "");
  EXPECT_EQ(probe.method(), NetHTTPMethod::get);
  EXPECT_FALSE(probe.parameter().has_value());
  EXPECT_EQ(probe.path(), "");
  const NetRequest& asInterface = probe;
  EXPECT_EQ(asInterface.host(), "https://probe.cloud.test/check?x=1");
}

struct PathCase {
  std::optional<int> type;
  const char* path;
  const char* expected;
};

// Types 5 and 6 insert their number after every slash, so "v2/a/b" with 6 gives "v2/6/a/6/b". A
// path with no slash, an empty path, other types and no type are left unchanged.
TEST(DeviceTypePathTest, DoorbellTypesGetTheirNumberAfterEverySlash) {
  const PathCase cases[] = {
      {5, "v1/alarms-list", "v1/5/alarms-list"},
      {6, "v2/a/b", "v2/6/a/6/b"},
      {6, "alarms", "alarms"},
      {5, "", ""},
      {1, "v1/alarms-list", "v1/alarms-list"},
      {3, "v2/a/b", "v2/a/b"},
      {8, "v2/a/b", "v2/a/b"},
      {std::nullopt, "v2/a/b", "v2/a/b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(adaptPathForDeviceType(c.path, c.type), c.expected)
        << c.path << " type " << c.type.value_or(-1);
}

class FakeDevices final : public DeviceTypeSource {
 public:
  // Maps three ids to types; any other id has no type, which leaves its paths unchanged.
  std::optional<DeviceModeType> deviceType(std::string_view id) const override {
    if (id == "DOOR") return DeviceModeType::wakeUpDoorbell;
    if (id == "STATION") return DeviceModeType::stationDoorbell;
    if (id == "CAM") return DeviceModeType::camera;
    return std::nullopt;
  }
};

// With no source installed, DOOR's path is unchanged; once installed, DOOR maps to wakeUpDoorbell
// and gains 5. Clearing with nullptr restores the unchanged paths.
TEST(DeviceTypePathTest, AdapterAsksTheInstalledDeviceTypes) {
  EXPECT_EQ(apiAdapterPath("DOOR", "v1/alarms-list"), "v1/alarms-list");  // nothing installed
  setPathDeviceTypeSource(std::make_shared<FakeDevices>());
  EXPECT_EQ(apiAdapterPath("DOOR", "v1/alarms-list"), "v1/5/alarms-list");
  EXPECT_EQ(apiAdapterPath("STATION", "v2/a/b"), "v2/6/a/6/b");
  EXPECT_EQ(apiAdapterPath("CAM", "v1/alarms-list"), "v1/alarms-list");
  EXPECT_EQ(apiAdapterPath("UNKNOWN", "v1/alarms-list"), "v1/alarms-list");
  setPathDeviceTypeSource(nullptr);
  EXPECT_EQ(apiAdapterPath("DOOR", "v1/alarms-list"), "v1/alarms-list");
}

}  // namespace
}  // namespace norvale::cloud
