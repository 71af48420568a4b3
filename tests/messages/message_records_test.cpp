// System messages, push payloads, web-bridge messages, sharing invitations,
// set-up results and diagnosis tasks, read by the one mapping, with their
// derived answers.
#include <gtest/gtest.h>

#include "cloud/json_mapping.h"
#include "foundation/localization.h"
#include "foundation/time_zone_scope.h"
#include "messages/diagnose_records.h"
#include "messages/push_payload.h"
#include "messages/setup_records.h"
#include "messages/share_records.h"
#include "messages/system_message_records.h"
#include "messages/web_bridge.h"

namespace norvale::messages {
namespace {

using Json = nlohmann::json;

// Each record is read through the one mapping; a failed read is flagged and replaced by a default
// record, so the remaining checks still run.
template <class R>
R read(const Json& object) {
  auto record = cloud::recordFromJson<R>(object);
  EXPECT_TRUE(record) << object.dump();
  return record.value_or(R{});
}

// Wraps the given entries as the message's "acts" array.
Json acts(std::initializer_list<Json> list) { return Json{{"acts", Json(list)}}; }

// Matching is exact and case-sensitive: "MallHome", "App", "WEB" and a trailing slash all miss.
// When the first entry has no url, there is no action even though the second entry has one, yet
// its "web" tag still gives Web.
TEST(SystemMessageRecords, ActionAndOpeningModeLookOnlyAtTheFirstEntry) {
  struct Case {
    Json message;
    std::optional<MessagePushAction> action;
    PopActionEnum pop;
  } cases[] = {
      {acts({{{"url", "app://mallHome"}, {"tags", "app"}}}), MessagePushAction::MallHome,
       PopActionEnum::InApp},
      {acts({{{"url", "app://purchaseCloudStorage"}, {"tags", "web"}}}),
       MessagePushAction::PurchaseCloudStorage, PopActionEnum::Web},
      {acts({{{"url", "app://cloudStorageHome"}, {"tags", "none"}}}), MessagePushAction::CloudStorageHome,
       PopActionEnum::None},
      {acts({{{"url", "app://MallHome"}, {"tags", "App"}}}), std::nullopt, PopActionEnum::None},
      {acts({{{"url", "app://mallHome/"}, {"tags", "WEB"}}}), std::nullopt, PopActionEnum::None},
      {acts({{{"tags", "web"}}, {{"url", "app://systemMessage"}, {"tags", "app"}}}), std::nullopt,
       PopActionEnum::Web},
      {acts({}), std::nullopt, PopActionEnum::None},
      {Json::object(), std::nullopt, PopActionEnum::None},
  };
  for (const auto& c : cases) {
    const auto m = read<SystemMsgModel>(c.message);
    EXPECT_EQ(m.actionUrl(), c.action) << c.message.dump();
    EXPECT_EQ(m.popAction(), c.pop) << c.message.dump();
  }
  // The detail image is the first image's url or nothing; a later image's url is never used.
  EXPECT_EQ(read<SystemMsgModel>({{"images", {{{"tags", "x"}}, {{"url", "later"}}}}}).detailImageUrl(),
            std::nullopt);
  EXPECT_EQ(read<SystemMsgModel>({{"images", {{{"url", "first"}}, {{"url", "later"}}}}}).detailImageUrl(),
            "first");
  EXPECT_EQ(read<SystemMsgModel>(Json::object()).detailImageUrl(), std::nullopt);
}

// The creation date formats cts milliseconds in the current zone as "yyyy.MM.dd HH:mm", and the
// zone is pinned to UTC here. For example, 1577836800999 stays at 00:00 and -1500 falls to the
// minute before the epoch. The number 1577836860000 is read as well as text.
TEST(SystemMessageRecords, CreationDateStatusAndList) {
  test::TimeZoneScope utc("UTC");
  struct Case {
    Json cts;
    std::optional<std::string> expected;
  } cases[] = {
      {"1577836800000", "2020.01.01 00:00"},
      {"1577836800999", "2020.01.01 00:00"},
      {"-1500", "1969.12.31 23:59"},
      {1577836860000, "2020.01.01 00:01"},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {nullptr, std::nullopt},
      {"1e300", std::nullopt},
  };
  for (const auto& c : cases) {
    Json object = Json::object();
    // A null case leaves the key out entirely.
    if (!c.cts.is_null()) object["cts"] = c.cts;
    const auto created = read<SystemMsgModel>(object).createDate();
    // The call above still runs for "1e300"; only its result goes unchecked.
    if (c.cts == "1e300") continue;  // outside the data model: only that it returns
    EXPECT_EQ(created, c.expected) << object.dump();
  }
  // Only the exact text "1" means new messages; "01", "2", true or an absent key do not.
  for (auto [status, expected] :
       {std::pair<Json, bool>{"1", true}, {"01", false}, {"2", false}, {true, false}, {nullptr, false}}) {
    Json object = Json::object();
    if (!status.is_null()) object["status"] = status;
    EXPECT_EQ(read<SystemMsgStatusModel>(object).haveNewMessage(), expected) << object.dump();
  }
  EXPECT_FALSE(read<SystemMsgListModel>(Json::object()).messages);  // absent, not empty
  // Nested messages and their avs entries are read through the same mapping, including the "_id"
  // key.
  const auto one = read<SysMsgGoModel>({{"message", {{"title", "t"}, {"avs", {{{"_id", "m1"}}}}}}});
  ASSERT_TRUE(one.message && one.message->avs);
  EXPECT_EQ(one.message->avs->front()._id, "m1");
}

// A type is read as text or as a number. Surrounding spaces are not trimmed, and unknown codes
// give EMC_NONE.
TEST(PushPayload, ActionCodeAndShape) {
  struct Case {
    Json type;
    EMCAction expected;
  } cases[] = {
      {"4020", EMCAction::EMC_WARN_CHARGE_FULL},
      {"4025", EMCAction::EMC_WARN_POWER_LOW},
      {"4030", EMCAction::EMC_WARN_TAMPER},
      {"5010", EMCAction::EMC_ALERT},
      {"1010", EMCAction::EMC_CAM_ROM},
      {"9010", EMCAction::EMC_SYSTEM_MSG},
      {"9020", EMCAction::EMC_KICK_OUT},
      {"6010", EMCAction::EMC_CALL_OUT},
      {"404", EMCAction::EMC_NONE},
      {5010, EMCAction::EMC_ALERT},
      {nullptr, EMCAction::EMC_NONE},
      {"", EMCAction::EMC_NONE},
      {" 5010", EMCAction::EMC_NONE},
      {"5010 ", EMCAction::EMC_NONE},
      {"7777", EMCAction::EMC_NONE},
  };
  for (const auto& c : cases) {
    Json object = Json::object();
    if (!c.type.is_null()) object["type"] = c.type;
    EXPECT_EQ(read<ApnsModel>(object).alertType(), c.expected) << object.dump();
  }

  // downwloadUrl is filled only from the key spelled exactly like the field; "downloadUrl" is
  // ignored.
  const auto full = read<ApnsModel>({{"aps", {{"alert", {{"title", "Motion"}, {"body", "Front door"}}}}},
                                     {"type", "5010"},
                                     {"downloadUrl", "https://wrong-key"},
                                     {"downwloadUrl", "https://d.test/pkg"},
                                     {"did", "CAM1"}});
  ASSERT_TRUE(full.aps && full.aps->alert);
  EXPECT_EQ(full.aps->alert->title, "Motion");
  EXPECT_EQ(full.downwloadUrl, "https://d.test/pkg");
  EXPECT_FALSE(read<ApnsModel>({{"downloadUrl", "x"}}).downwloadUrl);
  // aps may be present without an alert, and absent altogether.
  const auto noAlert = read<ApnsModel>({{"aps", Json::object()}, {"msgid", "m"}});
  ASSERT_TRUE(noAlert.aps);
  EXPECT_FALSE(noAlert.aps->alert);
  EXPECT_EQ(noAlert.msgid, "m");
  EXPECT_FALSE(read<ApnsModel>({{"msgid", "m"}}).aps);

  // Every enumerator from 0 up to EMC_NONE round-trips through its raw text; all raw texts have
  // four characters except EMC_NONE's, which has three.
  for (int i = 0; i <= static_cast<int>(EMCAction::EMC_NONE); ++i) {
    const auto action = static_cast<EMCAction>(i);
    EXPECT_EQ(emcActionFromRaw(rawValue(action)), action);
    EXPECT_EQ(rawValue(action).size(), action == EMCAction::EMC_NONE ? 3u : 4u);
  }

  const auto body = cloud::recordFromJson<MessageBody>(Json{{"event", "ring"}, {"context", "door"}});
  ASSERT_TRUE(body);
  EXPECT_EQ(body->event, "ring");
  EXPECT_EQ(body->context, "door");
}

// Only the first case counts as subscribed; an uppercase "OK" without a name does not. Leaving for
// the browser needs the mode to read as the text "1": true, "01" and "2" do not.
TEST(WebBridge, SubscriptionAndOutsideBrowser) {
  struct Case {
    Json message;
    bool subscribed;
    bool outside;
  } cases[] = {
      {{{"name", "subscribe"}, {"param", {{"status", "ok"}}}}, true, false},
      {{{"param", {{"status", "OK"}, {"mode", "1"}}}}, false, true},
      {{{"param", {{"mode", true}}}}, false, false},
      {{{"param", {{"mode", "01"}}}}, false, false},
      {{{"param", {{"mode", "2"}}}}, false, false},
      {{{"param", {{"mode", 1}}}}, false, true},  // a number in a text field is read as its digits
      {{{"name", "close"}}, false, false},
  };
  for (const auto& c : cases) {
    const auto m = read<WebBridgeParamsModel>(c.message);
    EXPECT_EQ(m.subsSuccess(), c.subscribed) << c.message.dump();
    EXPECT_EQ(m.toOutBrowser(), c.outside) << c.message.dump();
  }
  // "callbackName" in camel case is not read into callbackname, and the text "42" is read as the
  // number 42.
  const auto m = read<WebBridgeParamsModel>(
      {{"param",
        {{"callbackName", "cb"}, {"code", "42"}, {"email", "a@b.test"}, {"statusBarColor", "#fff"}}}});
  ASSERT_TRUE(m.param);
  EXPECT_FALSE(m.param->callbackname);
  EXPECT_EQ(m.param->code, 42);
  EXPECT_EQ(m.param->statusBarColor, "#fff");
  EXPECT_EQ(read<WebBridgeParamsModel>({{"param", {{"callbackname", "cb"}}}}).param->callbackname, "cb");
}

// An empty invitation reads as Invalid received, WaitingReceive sent, active and apple account. An
// absent or null optStatus counts as active, while "0" and "" do not. receiverType is
// case-sensitive, so "Email" falls back to apple.
TEST(ShareRecords, StatesOfAnInvitation) {
  struct Case {
    Json invite;
    ReceiveStatus received;
    devices::InviteStatus sent;
    bool active;
    cloud::LoginType account;
  } cases[] = {
      {Json::object(), ReceiveStatus::Invalid, devices::InviteStatus::WaitingReceive, true,
       cloud::LoginType::apple},
      {{{"rcvStatus", "0"}, {"sendStatus", "3"}, {"optStatus", "0"}, {"receiverType", "email"}},
       ReceiveStatus::WaitingReceive,
       devices::InviteStatus::InviteDeleted,
       false,
       cloud::LoginType::email},
      {{{"rcvStatus", "1"}, {"sendStatus", "1"}, {"optStatus", "1"}, {"receiverType", "phone"}},
       ReceiveStatus::ReceiveSuccess,
       devices::InviteStatus::InviteSuccess,
       true,
       cloud::LoginType::moblie},
      {{{"rcvStatus", "2"}, {"sendStatus", "2"}, {"optStatus", ""}, {"receiverType", "Email"}},
       ReceiveStatus::Invalid,
       devices::InviteStatus::InviteExpired,
       false,
       cloud::LoginType::apple},
      {{{"rcvStatus", "3"}, {"sendStatus", "4"}, {"optStatus", nullptr}},
       ReceiveStatus::Invalid,
       devices::InviteStatus::WaitingReceive,
       true,
       cloud::LoginType::apple},
  };
  for (const auto& c : cases) {
    // Each invitation is checked through the four derived answers, whose inputs are its status
    // fields and receiver type.
    const auto invite = read<ShareSendReceiverModel>(c.invite);
    EXPECT_EQ(receiveStatus(invite), c.received) << c.invite.dump();
    EXPECT_EQ(senderStatus(invite), c.sent) << c.invite.dump();
    EXPECT_EQ(isShareActivate(invite), c.active) << c.invite.dump();
    EXPECT_EQ(receiverUserAccountType(invite), c.account) << c.invite.dump();
  }
  // An entry without the key is written back as the active one it counts as.
  EXPECT_EQ(cloud::recordToJson(read<ShareSendReceiverModel>(Json::object()))["optStatus"], "1");
}

// A title is a localized label, ": " and the receiver name; with no label it starts with ": ".
TEST(ShareRecords, TitleAndTime) {
  const std::string email = CameraLocalizedString("login_email");
  const std::string phone = CameraLocalizedString("me_bound_number");
  const std::string apple = CameraLocalizedString("set_share_apple_id");
  const std::string google = CameraLocalizedString("set_share_google_id");
  ASSERT_NE(apple, "set_share_apple_id");  // the table has the texts
  struct Case {
    Json invite;
    std::string title;
  } cases[] = {
      {{{"receiverType", "email"}, {"receiverName", "Ann"}}, email + ": Ann"},
      {{{"receiverType", "phone"}, {"receiverName", "Gus"}}, phone + ": Gus"},
      {{{"receiverName", "Ann"}}, apple + ": Ann"},
      {{{"receiverType", "apple"}, {"receiverName", "Gus"}}, google + ": Gus"},
      {{{"receiverName", "ann"}}, ": ann"},
      {{{"receiverName", "gus"}}, ": gus"},
      {Json::object(), ": "},
  };
  for (const auto& c : cases) EXPECT_EQ(inviteTitle(read<ShareSendReceiverModel>(c.invite)), c.title);

  test::TimeZoneScope utc("UTC");
  // 1577836859999 ms is 59.999 seconds past midnight, so the time still reads 00:00.
  EXPECT_EQ(inviteTime(read<ShareSendReceiverModel>({{"createTs", "1577836859999"}})), "2020.01.01 00:00");
  // A createTs that is not a number, or none at all, gives no time; "1e400" only has to return.
  EXPECT_FALSE(inviteTime(read<ShareSendReceiverModel>({{"createTs", "soon"}})));
  EXPECT_FALSE(inviteTime(read<ShareSendReceiverModel>(Json::object())));
  (void)inviteTime(read<ShareSendReceiverModel>({{"createTs", "1e400"}}));  // must return
}

TEST(SetupRecords, BindingAndGatewayStates) {
  // A retCode of 0 means success and 7 (number or text) means bound by another account; any other
  // value, or none, stays Binding.
  for (auto [retCode, expected] : {std::pair<Json, BindStatus>{nullptr, BindStatus::Binding},
                                   {0, BindStatus::Success},
                                   {1, BindStatus::Binding},
                                   {7, BindStatus::BoundByOther},
                                   {2, BindStatus::Binding},
                                   {"7", BindStatus::BoundByOther}}) {
    Json object = Json::object();
    if (!retCode.is_null()) object["retCode"] = retCode;
    EXPECT_EQ(bindStatus(read<account::DeviceBindStatus>(object)), expected) << object.dump();
  }
  // The username comes only from oriAccount.username; an account with only a uid gives none.
  EXPECT_FALSE(username(read<account::DeviceBindStatus>(Json::object())));
  EXPECT_FALSE(username(read<account::DeviceBindStatus>({{"oriAccount", {{"uid", "u"}}}})));
  EXPECT_EQ(username(read<account::DeviceBindStatus>({{"oriAccount", {{"username", "owner"}}}})), "owner");

  // Codes "0", "1", "3" and "4" map to their states; anything else, including "00" or an absent
  // code, is ConfigFail.
  for (auto [code, expected] :
       {std::pair<Json, GatewayConnectStatus>{nullptr, GatewayConnectStatus::ConfigFail},
        {"0", GatewayConnectStatus::Succuss},
        {"1", GatewayConnectStatus::AnalysisFail},
        {"3", GatewayConnectStatus::PasswordError},
        {"4", GatewayConnectStatus::TokenError},
        {"5", GatewayConnectStatus::ConfigFail},
        {"00", GatewayConnectStatus::ConfigFail}}) {
    Json object = Json::object();
    if (!code.is_null()) object["code"] = code;
    EXPECT_EQ(read<GatewaySetWiFiModel>(object).configStatus(), expected) << object.dump();
  }
}

// A network without open reads as closed, and one without signal gets 30.
TEST(SetupRecords, WiFiScan) {
  const auto scan = read<WiFiResponseModel>(
      {{"code", "0"},
       {"result", {{"wifilist", {{{"ssid", "home"}}, {{"ssid", "cafe"}, {"open", true}, {"signal", 80}}}}}}});
  ASSERT_TRUE(scan.result && scan.result->wifilist);
  const auto& list = *scan.result->wifilist;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FALSE(list[0].open);
  EXPECT_EQ(list[0].signal, 30);
  EXPECT_TRUE(list[1].open);
  EXPECT_EQ(list[1].signal, 80);
  // A missing result and a result without a list are both absent rather than empty.
  EXPECT_FALSE(read<WiFiResponseModel>({{"code", "0"}}).result);
  const auto noList = read<WiFiResponseModel>({{"result", Json::object()}});
  ASSERT_TRUE(noList.result);
  EXPECT_FALSE(noList.result->wifilist);
  EXPECT_EQ(read<BindInviteCameraModel>({{"deviceId", "CAM9"}}).deviceId, "CAM9");
}

// Fields the mapping cannot read keep their initial values: the "failed" status leaves the task
// waiting, and requestAcc stays false.
TEST(DiagnoseRecords, TasksKeepTheirInitialValuesForWhatTheyCannotRead) {
  const auto task = read<DiagnoseTaskModel>({{"serviceName", "s"},
                                             {"connectType", "wss"},
                                             {"services", {{{"serviceUrl", "https://a.test"}}}},
                                             {"status", "failed"}});
  EXPECT_EQ(task.serviceName, "s");
  EXPECT_EQ(task.connectType, DiagnoseConnectType::websocket);
  ASSERT_EQ(task.services.size(), 1u);
  EXPECT_FALSE(task.services[0].requestAcc);
  EXPECT_EQ(task.status, DiagnoseStatus::waiting);

  // Only the exact lowercase "wss" selects websocket; other text, numbers, null and "" give http.
  for (const Json& type : {Json("WSS"), Json(1), Json(nullptr), Json("")})
    EXPECT_EQ(read<DiagnoseTaskModel>({{"connectType", type}}).connectType, DiagnoseConnectType::http)
        << type;

  const auto empty = read<DiagnoseTaskModel>(Json::object());
  EXPECT_TRUE(empty.serviceName.empty() && empty.countries.empty() && empty.services.empty());
  EXPECT_TRUE(read<DiagnoseTasksModel>(Json::object()).diagnoseServices.empty());
  // ok is true only for the number 1 here, not for the text "yes".
  EXPECT_FALSE(read<DiagnoseModel>({{"ok", "yes"}}).ok);
  EXPECT_TRUE(read<DiagnoseModel>({{"ok", 1}, {"service", "uac"}}).ok);

  // Written back, the connect type is its raw text and the state is not sent.
  const auto back = cloud::recordToJson(task);
  EXPECT_EQ(back["connectType"], "wss");
  EXPECT_FALSE(back.contains("status"));
  EXPECT_EQ(cloud::recordFromJson<DiagnoseTaskModel>(back)->connectType, DiagnoseConnectType::websocket);
}

}  // namespace
}  // namespace norvale::messages
