// The cloud-recording and store-portal clients through the one sender to the
// simulated cloud: every operation's request as the cloud records it (path,
// host, data, query, signature), hosts and region paths looked up at every
// call, the camera's own memory-card service reached unsigned over plain
// http, and replies coming back as their records.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/cloud_test_support.h"
#include "cloud/net_manager.h"
#include "devices/devices_manager.h"
#include "devices/devices_test_support.h"
#include "devices/play_view_data_manager.h"
#include "foundation/app_constants.h"
#include "foundation/app_variable.h"
#include "foundation/camera_utils.h"
#include "foundation/defaults_fixture.h"
#include "store/cloud_stor_portal_net_manager.h"
#include "store/cloud_storage_manager.h"

namespace norvale::store {
namespace {

using nlohmann::json;
using simcloud::Reply;
using Done = std::function<void()>;

// The server's reading of a raw query: pairs percent-decoded.
std::vector<std::pair<std::string, std::string>> decodedQuery(const std::string& raw) {
  // Percent-decodes one query part: a '%' with two characters after it turns them, read as hex,
  // into one byte, a '%' nearer the end is kept as written, and '+' is left alone.
  auto decode = [](std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '%' && i + 2 < s.size()) {
        out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
        i += 2;
      } else {
        out.push_back(s[i]);
      }
    }
    return out;
  };
  // Splits on '&' and then on the first '='; a part with no '=' becomes a pair with an empty
  // value. An empty query gives no pairs, which matches the cases that expect none.
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  while (start < raw.size()) {
    std::size_t end = raw.find('&', start);
    if (end == std::string::npos) end = raw.size();
    const std::string_view item(raw.data() + start, end - start);
    const std::size_t eq = item.find('=');
    pairs.emplace_back(decode(item.substr(0, eq)),
                       eq == std::string_view::npos ? "" : decode(item.substr(eq + 1)));
    start = end + 1;
  }
  return pairs;
}

// Test fixture wiring both clients to a simulated cloud: a signed-in session, the sender installed
// as the current NetManager, a device list with summaries, camera settings and cached orders, and
// fixed answers for every store path.
class StoreSimCloud : public ::testing::Test {
 protected:
  void SetUp() override {
    // The plain http listener's port goes into every camera card address and into PLAIN's
    // recording address, so those hosts reach the same simulated cloud.
    plainPort_ = std::to_string(world_.cloud->startPlainHttp());
    world_.session->signIn(world_.cloud->tokens(), world_.now_s(), 3600);
    // The clients send through the current NetManager; TearDown sets it back to null.
    cloud::NetManager::setCurrent(&sender_);
    // Past the gate's first start-up fetch and token refresh, so that each
    // call's one request is all the cloud records.
    world_.api->setHaveLoadAppStartUpRequestSuccess(true);
    world_.api->setHaveFirstRefreshedToken(true);
    // TearDown resets the path and camera-utility device-type sources to null.
    devices::DevicesManager::installDeviceTypeSource();
    auto list = std::make_shared<devices::DevicesModel>();
    // Types 1, 5, 3, 8 and 6; GW8 is listed as a general device with BAT3 as its slave, which is
    // where BAT3's card removal goes, while LOST6 appears under no general device.
    cloud::fill(*list,
                json{{"conDevices",
                      {{{"deviceId", "CAM1"}, {"deviceType", 1}},
                       {{"deviceId", "DOOR5"}, {"deviceType", 5}},
                       {{"deviceId", "BAT3"}, {"deviceType", 3}},
                       {{"deviceId", "GW8"}, {"deviceType", 8}},
                       {{"deviceId", "NOSUM"}, {"deviceType", 1}},
                       {{"deviceId", "NOURL"}, {"deviceType", 1}},
                       {{"deviceId", "PLAIN"}, {"deviceType", 1}},
                       {{"deviceId", "LOST6"}, {"deviceType", 6}}}},
                     {"devGenerals", {{{"deviceId", "GW8"}, {"deviceType", 8}, {"slaves", {"BAT3"}}}}}});
    // loadDeviceListReply yields a false value when the list is accepted.
    ASSERT_FALSE(devices().loadDeviceListReply(list, std::nullopt));
    // Four devices get a recording address from a summary; NOURL has a summary without one, PLAIN
    // one over plain http, and NOSUM and GW8 have no summary at all.
    for (const char* id : {"CAM1", "DOOR5", "BAT3", "LOST6"}) summary(id, world_.url("rec"));
    summary("NOURL", std::nullopt);
    summary("PLAIN", "http://rec.cloud.test:" + plainPort_ + "/api");
    // CAM1 has a local and a remote card address and the zone "60", which its requests send as
    // tzValue; DOOR5 has only a local card address, and GW8 only its local IP.
    camera("CAM1",
           {{"localStorConfig", {{"playUrlRoot", card("cam1.lan")}, {"remoteTFUrl", card("cam1.remote")}}},
            {"timeConfig", {{"tzValue", "60"}}}});
    camera("DOOR5", {{"localStorConfig", {{"playUrlRoot", card("door5.lan")}}}});
    camera("GW8", {{"networkConfig", {{"localIp", "gw8.lan:" + plainPort_}}}});
    // The cached orders give NOSUM an address and zone "-300", NOURL an address only, and DOOR5
    // only zone "330", which its requests use since its settings name none.
    auto orders = std::make_shared<OrdersModel>();
    cloud::fill(
        *orders,
        json{{"orders",
              {{{"status", "1"},
                {"devices",
                 {{{"did", "NOSUM"}, {"devCloudStorUrl", world_.url("orders-rec")}, {"devTzValue", "-300"}},
                  {{"did", "NOURL"}, {"devCloudStorUrl", world_.url("orders-rec")}},
                  {{"did", "DOOR5"}, {"devTzValue", "330"}}}}}}}});
    AppVariable::sharedInstance().setCloudOrdersModel(orders);
    serve();
  }
  // Resets each shared singleton this fixture touched, so later tests see none of its devices,
  // orders, sender or card switch.
  void TearDown() override {
    cloud::NetManager::setCurrent(nullptr);
    devices().clearAccountCameras();
    cloud::setPathDeviceTypeSource(nullptr);
    CameraUtils::setDeviceTypeSource(nullptr);
    AppVariable::sharedInstance().setCloudOrdersModel(nullptr);
    devices::PlayViewDataManager::sharedInstance().setIsUsingTfLcalURL(false);
  }

  static devices::DevicesManager& devices() { return devices::DevicesManager::sharedInstance(); }
  // A camera card address on the plain listener's port, so the request reaches the simulated cloud
  // while the host name still shows which address was chosen.
  std::string card(const std::string& host) const { return "http://" + host + ":" + plainPort_ + "/api"; }
  // Replaces the device's summary with one holding only the given recording address.
  void summary(const std::string& id, std::optional<std::string> url) {
    auto s = std::make_shared<devices::CameraSummaryModel>();
    s->cloudStorUrl = std::move(url);
    devices().cameraInfomation(id)->setSummary(s);
  }
  void camera(const std::string& id, const json& settings) {
    // Sets the device's camera settings to a model built from this JSON, replacing the earlier
    // model.
    devices().cameraInfomation(id)->setCamera(camera::cameraModelFromJson(settings));
  }
  // Writes the region flag under kLoginTypeIsNorvaleCNKey, or removes it when no value is given.
  void setRegion(std::optional<platform::Value> value) {
    if (value)
      defaults_.store.set(kLoginTypeIsNorvaleCNKey, std::move(*value));
    else
      defaults_.store.remove(kLoginTypeIsNorvaleCNKey);
  }

  // What the services answer, as the real ones would.
  void serve() {
    // Each answer is the fixture's result object, so the clients decode what the record tests
    // decode.
    auto result = [](const char* fixture) { return devices::testing::fixtureJson(fixture)["result"]; };
    const json groups = result("group_list.json"), plans = result("plan_list.json"),
               orders = result("order_list.json"), pay = result("pay.json"),
               transactions = result("transactions.json");
    const json days = {{"cdates", {"20240101", "20240105"}}};
    // Every path a case can reach: the v1 forms and the v2 and v4 forms of the same operations,
    // and the type-5 forms.
    const std::vector<std::pair<std::string, json>> routes{
        {"v1/group-list", groups},
        {"v1/5/group-list", groups},
        {"v1/group-list-ex", groups},
        {"v1/5/group-list-ex", groups},
        {"v1/group-calendar", days},
        {"v1/group-calendar-ex", days},
        {"v1/5/group-calendar", days},
        {"v1/remove-groups", json::object()},
        {"v1/5/remove-groups", json::object()},
        {"v4/plan-list-ext", plans},
        {"v1/plan-list-ext", plans},
        {"v4/order-list-ex", orders},
        {"v4/order-rel-device", {{"value", true}}},
        {"v4/order-unrel-device", json::object()},
        {"v4/order-reqnew", pay},
        {"v1/order-reqnew", pay},
        {"v1/order-reqnew-chn", pay},
        {"v1/trial-order-reqnew-chn", pay},
        {"v2/order-cancel", {{"value", true}}},
        {"v1/order-cancel", {{"value", true}}},
        {"v2/paypal-cancel", {{"value", true}}},
        {"v2/paypal-return", {{"value", true}}},
        {"v1/order-remove", {{"value", true}}},
        {"v1/transaction-list", transactions},
    };
    for (const auto& [path, reply] : routes) {
      // The handler keeps its own copy of the answer, since routes goes away when serve returns.
      const json answer = reply;
      world_.cloud->route("/api/" + path, [answer](const simcloud::Recorded&) { return Reply::ok(answer); });
    }
  }

  // Runs the call and the main queue until its one completion.
  void await(const std::function<void(Done)>& call) {
    bool done = false;
    call([&] { done = true; });
    // pumpUntil runs the main queue until done is set; if it gives up, the test stops here instead
    // of going on without a completion.
    ASSERT_TRUE(cloudtest::pumpUntil(world_.queue, [&] { return done; }));
  }

  // The path of the one request the call sent.
  std::string sentPath(const std::function<void(Done)>& call) {
    // Clears earlier requests so that exactly this call's request is checked; with none it returns
    // an empty path, which fails the caller's comparison.
    world_.cloud->clearRequests();
    await(call);
    const auto sent = world_.cloud->requests();
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? "" : sent[0].request.path;
  }

  test::ScopedDefaults defaults_;
  cloudtest::CloudWorld world_;
  // Built from world_, so it must be declared after it.
  cloud::NetManager sender_{world_.sessionConfig(), *world_.api, "cloud.test"};
  std::string plainPort_;
  CloudStorPortalNetManager& recordings_ = CloudStorPortalNetManager::shared();
  CloudStorageManager& store_ = CloudStorageManager::sharedInstance();
};

// Completions that expect success and hand back what they got.
auto ok(Done done) {
  // gtest evaluates the streamed message only when the expectation fails, so e->eMessage is read
  // only when an error is present.
  return [done](std::optional<cloud::ErrorModel> e) {
    EXPECT_FALSE(e) << e->eMessage;
    done();
  };
}
template <class R>
auto record(Done done, std::function<void(const R&)> check = {}) {
  // The check runs only on a record that arrived, and done is called in every case so await can
  // return.
  return [done, check](std::shared_ptr<R> r, std::optional<cloud::ErrorModel> e) {
    EXPECT_FALSE(e) << e->eMessage;
    EXPECT_TRUE(r);
    if (r && check) check(*r);
    done();
  };
}

// Drives every recording and store operation once and compares the one request the simulated cloud
// records with the expected path, host, data, query and signature.
TEST_F(StoreSimCloud, EveryOperationSendsItsRequest) {
  // start carries delIndex 9, which never shows in startBody.
  CloudStorageDeleModel start, end;
  start.groupId = "G1";
  start.tsStart = 1704067200;
  start.delIndex = 9;
  end.tsEnd = 1704067260.5;
  CloudStorageDeleRealDayModel day;
  day.dayStartTs = 1704067200;
  day.dayEndTs = 1704153599;
  // nlohmann compares integer and floating numbers by value, so these whole-number literals match
  // times the client writes as floats.
  const json startBody = {{"groupId", "G1"}, {"tsStart", 1704067200}, {"tsEnd", nullptr}};
  const json endBody = {{"groupId", nullptr}, {"tsStart", nullptr}, {"tsEnd", 1704067260.5}};
  const json dayBody = json::array({{{"dayStartTs", 1704067200}, {"dayEndTs", 1704153599}}});
  BatteryCamDeleModel first, second;
  first.tsStart = "1704067200";
  // The proxy holds '?', '&', '#' and a space, so it arrives intact only if the client
  // percent-encodes it into the query.
  const std::string proxy = "http://192.168.1.20:8080/sd?from=1&to=2#x y";
  const std::string rec = "rec.cloud.test", portal = "store-portal.cloud.test";

  struct Case {
    std::string name;
    std::function<void(Done)> call;
    std::string path, host;
    json data;
    // Cloud services must see a valid signature; false marks a camera's own card service.
    bool isSigned = true;
    std::vector<std::pair<std::string, std::string>> query{};
  };
  const std::vector<Case> cases{
      {"group list",
       [&](Done d) {
         // CAM1's zone "60" comes from its settings and its host from its summary.
         recordings_.getVideoList("CAM1", "key-1", 1704067200, 1704153599,
                                  record<CloudStorageGroupModel>(d, [](const CloudStorageGroupModel& r) {
                                    ASSERT_TRUE(r.groups);
                                    EXPECT_EQ(r.groups->size(), 2u);
                                  }));
       },
       "/api/v1/group-list",
       rec,
       {{"deviceId", "CAM1"},
        {"accessKey", "key-1"},
        {"tzValue", "60"},
        {"dayStartTs", 1704067200},
        {"dayEndTs", 1704153599}}},
      {"group list of a shared device, type 5",
       [&](Done d) {
         // A type-5 device gets /5/ in its cloud path, an absent accessKey goes out as an empty
         // string, and the zone "330" comes from the cached orders.
         recordings_.getVideoList_ex("MASTER", "DOOR5", std::nullopt, 1.5, 2.5,
                                     record<CloudStorageGroupModel>(d));
       },
       "/api/v1/5/group-list-ex",
       rec,
       {{"masterUid", "MASTER"},
        {"deviceId", "DOOR5"},
        {"accessKey", ""},
        {"tzValue", "330"},
        {"dayStartTs", 1.5},
        {"dayEndTs", 2.5}}},
      {"calendar from the cached orders",
       [&](Done d) {
         // NOSUM has no summary, so both its address and its zone "-300" come from the cached
         // orders.
         recordings_.getGroupVideoCalendar(
             "NOSUM", "k", record<GroupCalendarModel>(d, [](const GroupCalendarModel& r) {
               EXPECT_EQ(r.cdates, (std::vector<std::string>{"20240101", "20240105"}));
             }));
       },
       "/api/v1/group-calendar",
       "orders-rec.cloud.test",
       {{"deviceId", "NOSUM"}, {"accessKey", "k"}, {"tzValue", "-300"}}},
      {"calendar of a shared device",
       [&](Done d) { recordings_.getGroupVideoCalendar_ex("M", "CAM1", "k", record<GroupCalendarModel>(d)); },
       "/api/v1/group-calendar-ex",
       rec,
       {{"masterUid", "M"}, {"deviceId", "CAM1"}, {"accessKey", "k"}, {"tzValue", "60"}}},
      {"removal",
       [&](Done d) { recordings_.deleteVideoList("DOOR5", "k", start, end, day, ok(d)); },
       "/api/v1/5/remove-groups",
       rec,
       {{"deviceId", "DOOR5"},
        {"accessKey", "k"},
        {"start", startBody},
        {"end", endBody},
        {"tzValue", "330"},
        {"relDays", dayBody}}},
      {"card group list, type 5 path unchanged",
       [&](Done d) {
         // On the card the type-5 path keeps its plain form, the data carries no tzValue, and the
         // proxy travels in the query.
         recordings_.getLocalVideoList("DOOR5", "k", 10, 20, proxy, record<CloudStorageGroupModel>(d));
       },
       "/api/v1/group-list",
       "door5.lan",
       {{"deviceId", "DOOR5"}, {"accessKey", "k"}, {"dayStartTs", 10}, {"dayEndTs", 20}},
       false,
       {{"proxy", proxy}}},
      {"card calendar",
       [&](Done d) {
         // An absent accessKey becomes an empty string here too.
         recordings_.getLocalGroupVideoCalendar("CAM1", std::nullopt, record<GroupCalendarModel>(d));
       },
       "/api/v1/group-calendar",
       "cam1.lan",
       {{"deviceId", "CAM1"}, {"accessKey", ""}},
       false},
      {"card removal",
       [&](Done d) { recordings_.deleteLocalVideoList("CAM1", "k", start, end, day, ok(d)); },
       "/api/v1/remove-groups",
       "cam1.lan",
       {{"deviceId", "CAM1"},
        {"accessKey", "k"},
        {"start", startBody},
        {"end", endBody},
        {"tzValue", "60"},
        {"relDays", dayBody}},
       false},
      {"battery card removal at the base station",
       [&](Done d) {
         // BAT3 is reached through GW8's local IP because GW8 lists it as a slave; the tzValue
         // "480" is sent though neither its settings nor the orders name a zone.
         recordings_.deleteBatteryCamLocalVideoList("BAT3", "k",
                                                    std::vector<BatteryCamDeleModel>{first, second}, ok(d));
       },
       "/api/v1/remove-groups",
       "gw8.lan",
       {{"deviceId", "BAT3"},
        {"accessKey", "k"},
        {"deleteList", json::array({{{"tsStart", "1704067200"}}, {{"tsStart", ""}}})},
        {"tzValue", "480"}},
       false},
      {"battery card removal, no list",
       [&](Done d) { recordings_.deleteBatteryCamLocalVideoList("BAT3", "k", std::nullopt, ok(d)); },
       "/api/v1/remove-groups",
       "gw8.lan",
       {{"deviceId", "BAT3"}, {"accessKey", "k"}, {"deleteList", json::array()}, {"tzValue", "480"}},
       false},
      {"plan list",
       [&](Done d) {
         // The defaults send the IPC type name and sale region 1; the battery case below still
         // sends the IPC name.
         store_.fetchCloudPlanList(record<CloudPlansModel>(d, [](const CloudPlansModel& r) {
           ASSERT_TRUE(r.plans);
           EXPECT_EQ(r.plans->size(), 2u);
         }));
       },
       "/api/v4/plan-list-ext",
       portal,
       {{"supportDevTypeName", "IPC"}, {"saleRegion", 1}}},
      {"plan list, battery, region 2",
       [&](Done d) { store_.fetchCloudPlanList(BatterySupportDevType, 2, record<CloudPlansModel>(d)); },
       "/api/v4/plan-list-ext",
       portal,
       {{"supportDevTypeName", "IPC"}, {"saleRegion", 2}}},
      {"order list, master \"null\"",
       [&](Done d) {
         // The text "null" counts as no master, so masterUid is left out, and an empty status list
         // goes out as [].
         store_.fetchOrderList_ex(
             "null", IPCSupportDevType, {},
             record<OrdersModel>(d, [](const OrdersModel& r) { EXPECT_TRUE(r.haveCloud()); }));
       },
       "/api/v4/order-list-ex",
       portal,
       {{"status", json::array()}, {"supportDevTypeName", "IPC"}}},
      {"order list, no master",
       [&](Done d) { store_.fetchOrderList_ex(std::nullopt, 1, {"1"}, record<OrdersModel>(d)); },
       "/api/v4/order-list-ex",
       portal,
       {{"status", {"1"}}, {"supportDevTypeName", "IPC"}}},
      {"order list, empty master",
       [&](Done d) { store_.fetchOrderList_ex("", 1, {"1"}, record<OrdersModel>(d)); },
       "/api/v4/order-list-ex",
       portal,
       {{"status", {"1"}}, {"supportDevTypeName", "IPC"}}},
      {"order list of a master",
       [&](Done d) {
         // A real master id adds masterUid to the data.
         store_.fetchOrderList_ex("M1", 1, {"1", "2"}, record<OrdersModel>(d));
       },
       "/api/v4/order-list-ex",
       portal,
       {{"status", {"1", "2"}}, {"supportDevTypeName", "IPC"}, {"masterUid", "M1"}}},
      {"link a device",
       [&](Done d) {
         // The given body becomes data unchanged, nested null included.
         store_.orderRelevanceDevice(
             cloud::OrderedJson{{"orderId", "O1"}, {"dids", {"CAM1"}}, {"x", {{"y", nullptr}}}},
             record<cloud::SuccessResultModel>(
                 d, [](const cloud::SuccessResultModel& r) { EXPECT_TRUE(r.value); }));
       },
       "/api/v4/order-rel-device",
       portal,
       {{"orderId", "O1"}, {"dids", {"CAM1"}}, {"x", {{"y", nullptr}}}}},
      {"unlink a device",
       [&](Done d) { store_.orderUnrelevanceDevice("O1", "CAM1", ok(d)); },
       "/api/v4/order-unrel-device",
       portal,
       {{"orderId", "O1"}, {"did", "CAM1"}}},
      {"new order",
       [&](Done d) {
         store_.requireOrder(cloud::OrderedJson{{"planId", "P"}, {"months", 3}},
                             record<PayModel>(d, [](const PayModel& r) { EXPECT_EQ(r.payMode, "paypal"); }));
       },
       "/api/v4/order-reqnew",
       portal,
       {{"planId", "P"}, {"months", 3}}},
      {"cancel",
       [&](Done d) { store_.cancelOrder("O1", record<cloud::SuccessResultModel>(d)); },
       "/api/v2/order-cancel",
       portal,
       {{"orderId", "O1"}}},
      {"approval cancelled",
       [&](Done d) { store_.cancelContext("ctx", "O1", record<cloud::SuccessResultModel>(d)); },
       "/api/v2/paypal-cancel",
       portal,
       {{"context", "ctx"}, {"orderId", "O1"}}},
      {"approval returned",
       [&](Done d) { store_.returnContext("ctx", "O1", record<cloud::SuccessResultModel>(d)); },
       "/api/v2/paypal-return",
       portal,
       {{"context", "ctx"}, {"orderId", "O1"}}},
      {"remove an order",
       [&](Done d) { store_.deleteOrder("O1", record<cloud::SuccessResultModel>(d)); },
       "/api/v1/order-remove",
       portal,
       {{"orderId", "O1"}}},
      {"transactions, refreshed",
       [&](Done d) {
         // The refresh flag is sent as the text "1" or "0".
         store_.fetchTransactionList("O1", true, record<TransactionsModel>(d, [](const TransactionsModel& r) {
                                       ASSERT_TRUE(r.transactions);
                                       EXPECT_EQ(r.transactions->size(), 2u);
                                     }));
       },
       "/api/v1/transaction-list",
       portal,
       {{"orderId", "O1"}, {"refresh", "1"}}},
      {"transactions",
       [&](Done d) { store_.fetchTransactionList("O1", false, record<TransactionsModel>(d)); },
       "/api/v1/transaction-list",
       portal,
       {{"orderId", "O1"}, {"refresh", "0"}}},
      {"new order, China",
       [&](Done d) { store_.orderReqnewAP(cloud::OrderedJson::object(), record<PayModel>(d)); },
       "/api/v1/order-reqnew-chn", portal, json::object()},
      {"trial order, China",
       [&](Done d) {
         // The China trial order passes its body through as data.
         store_.trialOrderReqnewAP(cloud::OrderedJson{{"planId", "T"}}, record<PayModel>(d));
       },
       "/api/v1/trial-order-reqnew-chn",
       portal,
       {{"planId", "T"}}},
  };
  // Each case must produce exactly one POST whose body holds data and a meta object with
  // appVendorCode.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world_.cloud->clearRequests();
    await(c.call);
    const auto sent = world_.cloud->requests();
    ASSERT_EQ(sent.size(), 1u);
    const auto& r = sent[0];
    EXPECT_EQ(r.request.method, "POST");
    EXPECT_EQ(r.request.path, c.path);
    // Recorded hosts include the port, and the ':' makes the name end exactly where the port
    // begins.
    EXPECT_TRUE(r.host.starts_with(c.host + ":")) << r.host;
    ASSERT_TRUE(r.json.is_object());
    EXPECT_EQ(r.json["data"], c.data);
    ASSERT_TRUE(r.json["meta"].is_object());
    EXPECT_TRUE(r.json["meta"].contains("appVendorCode"));
    // Only the card list sends a query, holding its proxy; every other case expects none.
    EXPECT_EQ(decodedQuery(r.request.rawQuery), c.query) << r.request.rawQuery;
    if (c.isSigned) {
      EXPECT_TRUE(r.signature.valid) << r.signature.problem;
    } else {
      // A camera's own service sees none of the account's credentials.
      for (const char* header : {"authorization", "x-uac-signature", "x-agent-token"})
        EXPECT_EQ(r.request.headers.count(header), 0u) << header;
    }
  }
}

// Changes the region flag between rounds and checks that the next call of each operation already
// uses the matching path; only the lowercase text "yes" selects the China paths, while "YES", a
// Boolean true and "no" do not.
TEST_F(StoreSimCloud, RegionPathsFollowTheSwitchAtEveryCall) {
  auto plans = [&](Done d) { store_.fetchCloudPlanList(record<CloudPlansModel>(d)); };
  auto order = [&](Done d) { store_.requireOrder(cloud::OrderedJson::object(), record<PayModel>(d)); };
  auto cancel = [&](Done d) { store_.cancelOrder("O1", record<cloud::SuccessResultModel>(d)); };
  auto remove = [&](Done d) { store_.deleteOrder("O1", record<cloud::SuccessResultModel>(d)); };
  auto paypal = [&](Done d) { store_.returnContext("c", "O1", record<cloud::SuccessResultModel>(d)); };
  auto orders = [&](Done d) { store_.fetchOrderList_ex(std::nullopt, 1, {}, record<OrdersModel>(d)); };
  struct Case {
    const char* name;
    std::optional<platform::Value> value;
    bool china;
  };
  const Case cases[] = {
      {"absent", std::nullopt, false},
      {"no", platform::Value("no"), false},
      {"a Boolean", platform::Value(true), false},
      {"YES", platform::Value("YES"), false},
      {"yes", platform::Value("yes"), true},
      {"back to absent", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setRegion(c.value);
    EXPECT_EQ(sentPath(plans), c.china ? "/api/v1/plan-list-ext" : "/api/v4/plan-list-ext");
    EXPECT_EQ(sentPath(order), c.china ? "/api/v1/order-reqnew" : "/api/v4/order-reqnew");
    EXPECT_EQ(sentPath(cancel), c.china ? "/api/v1/order-cancel" : "/api/v2/order-cancel");
    // Removal, PayPal return and the order list keep one path in both regions.
    EXPECT_EQ(sentPath(remove), "/api/v1/order-remove");
    EXPECT_EQ(sentPath(paypal), "/api/v2/paypal-return");
    EXPECT_EQ(sentPath(orders), "/api/v4/order-list-ex");
  }
}

// Each case lacks a usable host; the call must fail with code -1 and "camera info error" on the
// calling thread before it returns, and nothing may reach the cloud.
TEST_F(StoreSimCloud, WithoutAHostNothingIsSent) {
  using Call = std::function<void(std::function<void(std::optional<cloud::ErrorModel>)>)>;
  // Wraps getVideoList so its failure reaches the case's callback and no record comes with it.
  auto list = [&](std::string id) -> Call {
    return [this, id](auto fail) {
      recordings_.getVideoList(id, "k", 1, 2, [fail](auto r, auto e) {
        EXPECT_FALSE(r);
        fail(e);
      });
    };
  };
  auto cardList = [&](std::string id) -> Call {
    return [this, id](auto fail) {
      recordings_.getLocalVideoList(id, "k", 1, 2, "10.0.0.1", [fail](auto r, auto e) {
        EXPECT_FALSE(r);
        fail(e);
      });
    };
  };
  auto cardRemoval = [&](std::string id) -> Call {
    // The removal completion takes the error alone, so the case's callback is passed straight
    // through.
    return [this, id](auto fail) { recordings_.deleteBatteryCamLocalVideoList(id, "k", std::nullopt, fail); };
  };
  struct Case {
    const char* name;
    Call call;
    bool tfSwitch = false;
  };
  const std::vector<Case> cases{
      // A summary decides even without an address; the cached orders' address is not used.
      {"summary without an address", list("NOURL")},
      // The account's token never travels over plain http.
      {"recording host over http", list("PLAIN")},
      {"neither summary nor order", list("GW8")},
      {"camera without settings", cardList("NOSUM")},
      {"battery camera without a listed base station", cardRemoval("LOST6")},
      {"card switch on, no remote address", cardList("DOOR5"), true},
      {"unknown device", cardList("CAM404")},
  };
  // Counted before the loop, since the CAM404 lookup adds a record.
  const std::size_t recordsBefore = devices().recordCount();
  world_.cloud->clearRequests();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the DOOR5 row turns the card switch on; the row after it turns it off again.
    devices::PlayViewDataManager::sharedInstance().setIsUsingTfLcalURL(c.tfSwitch);
    std::optional<cloud::ErrorModel> error;
    bool called = false;
    // The failure must arrive on this thread, not through the queue.
    const auto caller = std::this_thread::get_id();
    c.call([&](std::optional<cloud::ErrorModel> e) {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      called = true;
      error = std::move(e);
    });
    ASSERT_TRUE(called);  // before the call returned
    ASSERT_TRUE(error);
    EXPECT_EQ(error->eCode, -1);
    EXPECT_EQ(error->eMessage, "camera info error");
  }
  // Draining the queue first means a send queued by any case would be recorded before the check.
  world_.queue.runUntilIdle();
  EXPECT_TRUE(world_.cloud->requests().empty());
  // Asking about an unknown id leaves its empty record behind.
  EXPECT_EQ(devices().recordCount(), recordsBefore + 1);
  EXPECT_TRUE(devices().existingCameraInfomation("CAM404"));
}

// Hosts and zones are read at each call, so a summary, settings or card switch set between calls
// changes the very next request.
TEST_F(StoreSimCloud, HostsAreLookedUpAtEveryCall) {
  auto calendar = [&](const std::string& id) {
    return [this, id](Done d) { recordings_.getGroupVideoCalendar(id, "k", record<GroupCalendarModel>(d)); };
  };
  auto cardCalendar = [&](const std::string& id) {
    return [this, id](Done d) {
      recordings_.getLocalGroupVideoCalendar(id, "k", record<GroupCalendarModel>(d));
    };
  };
  // Host of the latest recorded request, or empty when none was sent.
  auto hostOfLast = [&] {
    const auto sent = world_.cloud->requests();
    return sent.empty() ? std::string() : sent.back().host;
  };

  // A summary that arrives later wins over the cached orders from then on.
  sentPath(calendar("NOSUM"));
  EXPECT_TRUE(hostOfLast().starts_with("orders-rec.cloud.test:"));
  // With a summary now present, NOSUM's next call goes to the summary's address instead of the
  // orders' one.
  summary("NOSUM", world_.url("rec"));
  sentPath(calendar("NOSUM"));
  EXPECT_TRUE(hostOfLast().starts_with("rec.cloud.test:"));

  // The card switch chooses the camera's remote address for every type.
  sentPath(cardCalendar("CAM1"));
  EXPECT_TRUE(hostOfLast().starts_with("cam1.lan:"));
  devices::PlayViewDataManager::sharedInstance().setIsUsingTfLcalURL(true);
  sentPath(cardCalendar("CAM1"));
  EXPECT_TRUE(hostOfLast().starts_with("cam1.remote:"));
  // Under the switch BAT3 uses its own remote address and not its base station's.
  camera("GW8", {{"localStorConfig", {{"remoteTFUrl", card("gw8.remote")}}}});
  camera("BAT3", {{"localStorConfig", {{"remoteTFUrl", card("bat3.remote")}}}});
  sentPath(cardCalendar("BAT3"));
  EXPECT_TRUE(hostOfLast().starts_with("bat3.remote:"));
  // Switched back so the later calls in this test use local card addresses.
  devices::PlayViewDataManager::sharedInstance().setIsUsingTfLcalURL(false);

  // The camera's time zone, once its settings say one, replaces the order's.
  world_.cloud->clearRequests();
  // With no zone in DOOR5's settings, the orders' "330" is sent.
  await([&](Done d) { recordings_.getVideoList("DOOR5", "k", 1, 2, record<CloudStorageGroupModel>(d)); });
  EXPECT_EQ(world_.cloud->requests().at(0).json["data"]["tzValue"], "330");
  // New settings naming the zone "-120" take over from the orders at the next call.
  camera("DOOR5", {{"timeConfig", {{"tzValue", "-120"}}}});
  world_.cloud->clearRequests();
  await([&](Done d) { recordings_.getVideoList("DOOR5", "k", 1, 2, record<CloudStorageGroupModel>(d)); });
  EXPECT_EQ(world_.cloud->requests().at(0).json["data"]["tzValue"], "-120");
}

// Injects faults into single replies and checks what each completion receives.
TEST_F(StoreSimCloud, RepliesReachTheCallerAsTheSenderDeliversThem) {
  // Success without a record: a removal reports no error, a record operation neither record nor error.
  world_.cloud->fault("/api/v1/remove-groups", {simcloud::FaultKind::kOkOne});
  await([&](Done d) { recordings_.deleteLocalVideoList("CAM1", "k", {}, {}, {}, ok(d)); });
  world_.cloud->fault("/api/v2/paypal-cancel", {simcloud::FaultKind::kOkOne});
  await([&](Done d) {
    store_.cancelContext("c", "O1", [d](auto r, auto e) {
      EXPECT_FALSE(r);
      EXPECT_FALSE(e);
      d();
    });
  });
  // A refusal passes on with its code, from the cloud and from a camera alike.
  world_.cloud->fault("/api/v4/order-unrel-device", {simcloud::FaultKind::kCode, 1100, "no such order"});
  // The cloud's message reaches the caller with the code appended in parentheses.
  await([&](Done d) {
    store_.orderUnrelevanceDevice("O9", "CAM1", [d](std::optional<cloud::ErrorModel> e) {
      ASSERT_TRUE(e);
      EXPECT_EQ(e->eCode, 1100);
      EXPECT_EQ(e->eMessage, "no such order (1100)");
      d();
    });
  });
  // A card service's refusal code reaches the caller the same way.
  world_.cloud->fault("/api/v1/group-calendar", {simcloud::FaultKind::kCode, 2001, "card missing"});
  await([&](Done d) {
    recordings_.getLocalGroupVideoCalendar("CAM1", "k", [d](auto r, auto e) {
      EXPECT_FALSE(r);
      ASSERT_TRUE(e);
      EXPECT_EQ(e->eCode, 2001);
      d();
    });
  });
  // A camera's own service cannot end the account's session.
  world_.session->loggedIn = true;
  // A logout answer from the card service surfaces as error 1008, while the session stays signed
  // in with no logout counted.
  world_.cloud->fault("/api/v1/group-calendar", {simcloud::FaultKind::kLogout});
  await([&](Done d) {
    recordings_.getLocalGroupVideoCalendar("CAM1", "k", [d](auto, auto e) {
      ASSERT_TRUE(e);
      EXPECT_EQ(e->eCode, 1008);
      d();
    });
  });
  EXPECT_EQ(world_.session->logouts, 0);
  EXPECT_TRUE(world_.session->loggedIn);
}

}  // namespace
}  // namespace norvale::store
