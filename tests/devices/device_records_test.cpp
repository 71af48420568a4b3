/*
 * Checks how the device records decode and derive their values. It covers the device type codes of
 * list entries, the account type and share state read from the conType and conStatus text, and the
 * raw-text enum conversions. It also checks how DevGeneralModel pulls a data-centre name out of
 * its context text and turns it into an address, using the start-up model's multiSdc list and
 * falling back to the portal address. The last tests cover how the summary, invite, group and
 * region records map to their JSON keys. The DataCentreUrl fixture saves and restores the
 * process-wide start-up model and portal address around each of its tests.
 */
#include "devices/device_records.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/net_api.h"
#include "cloud/start_up_model.h"
#include "devices/summary_records.h"
#include "devices_test_support.h"
#include "foundation/app_variable.h"

namespace norvale::devices {
namespace {

using cloud::Json;

// Each case pairs a raw JSON value with the type it should decode to. Decoding the entry succeeds
// even for unknown values: only the field stays empty. The text "6" is accepted like the number 6,
// while 7, 0, -1, "x" and true all leave the type empty.
TEST(DeviceRecords, DeviceTypeTakesOnlyTheSevenTypes) {
  struct Case {
    Json value;
    std::optional<DeviceModeType> type;
  };
  const std::vector<Case> cases{
      {1, DeviceModeType::camera},
      {3, DeviceModeType::stationBattery},
      {8, DeviceModeType::gateway},
      {"6", DeviceModeType::stationDoorbell},
      {7, std::nullopt},
      {0, std::nullopt},
      {-1, std::nullopt},
      {"x", std::nullopt},
      {true, std::nullopt},
  };
  for (const auto& c : cases) {
    auto entry = cloud::recordFromJson<ConDeviceModel>(Json{{"deviceType", c.value}});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->deviceType, c.type) << c.value.dump();
    // curDeviceType falls back to camera when the field is empty. For example, the value 7 decodes
    // to an empty type and reads back as camera.
    EXPECT_EQ(entry->curDeviceType(), c.type.value_or(DeviceModeType::camera)) << c.value.dump();
  }
  ConDeviceModel gateway;
  gateway.deviceType = DeviceModeType::gateway;
  // Encoding writes the numeric code and not text, so a gateway comes out as the number 8.
  EXPECT_EQ(cloud::recordToJson(gateway)["deviceType"], 8);
}

// Trace of the table: conType "1" reads as Shared and "2" as ChildDevice. Anything else, including
// a missing value, "" or "01", reads as Bound. Validity depends only on conStatus being exactly
// "1", so "2"/"1" is valid while "x"/" 1" is not. Revoked holds only for a shared entry that is
// not valid. shareDeviceConStatus maps "0" to Invalid and "2" to Disable; a missing status or an
// unknown one such as "5" reads as Valid.
TEST(DeviceRecords, ShareStateOfTheListEntry) {
  struct Case {
    std::optional<std::string> conType, conStatus;
    ConAcountType account;
    bool shared, valid, revoked;
    ShareDeviceStatus status;
  };
  const std::vector<Case> cases{
      {"1", "1", ConAcountType::Shared, true, true, false, ShareDeviceStatus::Valid},
      {"1", "0", ConAcountType::Shared, true, false, true, ShareDeviceStatus::Invalid},
      {"1", "2", ConAcountType::Shared, true, false, true, ShareDeviceStatus::Disable},
      {"1", std::nullopt, ConAcountType::Shared, true, false, true, ShareDeviceStatus::Valid},
      {"1", "5", ConAcountType::Shared, true, false, true, ShareDeviceStatus::Valid},
      {"2", "1", ConAcountType::ChildDevice, false, true, false, ShareDeviceStatus::Valid},
      {std::nullopt, "1", ConAcountType::Bound, false, true, false, ShareDeviceStatus::Valid},
      {"", "1", ConAcountType::Bound, false, true, false, ShareDeviceStatus::Valid},
      {"01", "1", ConAcountType::Bound, false, true, false, ShareDeviceStatus::Valid},
      {"x", " 1", ConAcountType::Bound, false, false, false, ShareDeviceStatus::Valid},
  };
  for (const auto& c : cases) {
    ConDeviceModel entry;
    entry.conType = c.conType;
    entry.conStatus = c.conStatus;
    const std::string what = c.conType.value_or("<none>") + "/" + c.conStatus.value_or("<none>");
    EXPECT_EQ(entry.curConAcountType(), c.account) << what;
    EXPECT_EQ(entry.isShareDevice(), c.shared) << what;
    EXPECT_EQ(entry.isShareVaild(), c.valid) << what;
    EXPECT_EQ(entry.isRevokedShare(), c.revoked) << what;
    EXPECT_EQ(entry.shareDeviceConStatus(), c.status) << what;
  }
}

// Raw text must match a case exactly, so "4" gives no invite status. senderStatus reads a missing
// or unknown sendStatus (here "9") as WaitingReceive, and reads "2" as InviteExpired.
TEST(DeviceRecords, EnumerationsMatchRawTextExactly) {
  EXPECT_EQ(inviteStatusFromRaw("3"), InviteStatus::InviteDeleted);
  EXPECT_EQ(inviteStatusFromRaw("4"), std::nullopt);
  EXPECT_EQ(rawValue(ConAcountType::ChildDevice), "2");
  EXPECT_EQ(shareDeviceStatusFromRaw("2"), ShareDeviceStatus::Disable);
  ShareSendReceiverModel invite;
  EXPECT_EQ(senderStatus(invite), InviteStatus::WaitingReceive);
  invite.sendStatus = "2";
  EXPECT_EQ(senderStatus(invite), InviteStatus::InviteExpired);
  invite.sendStatus = "9";
  EXPECT_EQ(senderStatus(invite), InviteStatus::WaitingReceive);
}

// sdcName parses the context as JSON and returns config.sdcName. It gives nothing when the context
// is missing, empty or unparsable, when the top level is not an object, when config is absent or
// not an object, or when the key is missing.
TEST(DeviceRecords, DataCentreNameFromContext) {
  struct Case {
    std::optional<std::string> context;
    std::optional<std::string> name;
  };
  const std::vector<Case> cases{
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"not json", std::nullopt},
      {R"([{"config":{"sdcName":"eu"}}])", std::nullopt},
      {R"({"other":{}})", std::nullopt},
      {R"({"config":"eu"})", std::nullopt},
      {R"({"config":{}})", std::nullopt},
      {R"({"config":{"sdcName":"eu-1"}})", "eu-1"},
      // Stored with a backslash before every quotation mark.
      {R"({\"config\":{\"sdcName\":\"eu-1\"}})", "eu-1"},
      // Escapes inside values keep their meaning.
      {R"({"config":{"sdcName":"eu \"north\""}})", "eu \"north\""},
      {R"({"config":{"sdcName":"caf\u00e9"}})", "caf\xc3\xa9"},
  };
  for (const auto& c : cases) {
    DevGeneralModel general;
    general.context = c.context;
    // Only the context is set, so the name comes from that text alone.
    EXPECT_EQ(general.sdcName(), c.name) << c.context.value_or("<none>");
  }
}

// The start-up model and portal address are shared by the whole process. SetUp saves them and
// TearDown puts them back so that one test's list does not leak into the next. A recognisable
// portal address lets each test spot the fallback.
class DataCentreUrl : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = AppVariable::sharedInstance().startUpModel();
    savedPortal_ = cloud::NetAPI::shared().sdcPortalUrl();
    cloud::NetAPI::shared().setSdcPortalUrl("https://portal.example.test");
  }
  void TearDown() override {
    AppVariable::sharedInstance().setStartUpModel(saved_);
    cloud::NetAPI::shared().setSdcPortalUrl(savedPortal_);
  }
  // Installs a start-up model whose only content is the given multiSdc list.
  static void setDataCentres(const Json& list) {
    auto model = std::make_shared<cloud::StartUpModel>();
    cloud::fill(*model, Json{{"multiSdc", list}});
    AppVariable::sharedInstance().setStartUpModel(model);
  }
  // Builds a general record whose context is the JSON text {"config":{"sdcName":name}}. Passing
  // nullopt leaves the context empty, so that record has no name.
  static DevGeneralModel named(std::optional<std::string> name) {
    DevGeneralModel g;
    if (name) g.context = Json{{"config", {{"sdcName", *name}}}}.dump();
    return g;
  }
  std::shared_ptr<cloud::StartUpModel> saved_;
  std::string savedPortal_;
};

TEST_F(DataCentreUrl, FollowsTheStartUpListAndFallsBackToThePortal) {
  // With no start-up model at all, every name falls back to the portal address.
  AppVariable::sharedInstance().setStartUpModel(nullptr);
  EXPECT_EQ(named("eu").sdcUrl(), "https://portal.example.test");

  // The list holds a duplicate "eu" whose first entry lacks an address, an entry without a name,
  // and an http-only entry.
  setDataCentres(Json::array({{{"name", "us"}, {"appUrl", "https://us.example.test"}},
                              {{"name", "eu"}},
                              {{"name", "eu"}, {"appUrl", "https://eu2.example.test"}},
                              {{"appUrl", "https://unnamed.example.test"}},
                              {{"name", "plain"}, {"appUrl", "http://plain.example.test"}}}));
  EXPECT_EQ(named("us").sdcUrl(), "https://us.example.test");
  // The first entry of the name decides, even without an address.
  EXPECT_EQ(named("eu").sdcUrl(), "https://portal.example.test");
  // A record without a name matches the entry that has no name.
  EXPECT_EQ(named(std::nullopt).sdcUrl(), "https://unnamed.example.test");
  // A name absent from the list falls back to the portal.
  EXPECT_EQ(named("asia").sdcUrl(), "https://portal.example.test");
  // Signed requests never go to a plain-text address.
  EXPECT_EQ(named("plain").sdcUrl(), "https://portal.example.test");

  // Once no entry lacks a name, a nameless record falls back to the portal.
  setDataCentres(Json::array({{{"name", "us"}, {"appUrl", "https://us.example.test"}}}));
  EXPECT_EQ(named(std::nullopt).sdcUrl(), "https://portal.example.test");
}

// Decodes the summary fixture. The first device is GW1, and the second has no deviceId. STUN
// servers stay as the raw text "s1;s2,s3" and are not split.
TEST(SummaryRecords, ReplyAndChildAddressSets) {
  auto reply = testing::fixtureRecord<CamerasSummaryModel>("dev_config.json");
  ASSERT_TRUE(reply && reply->devices);
  ASSERT_EQ(reply->devices->size(), 2u);
  const auto& gw = (*reply->devices)[0];
  EXPECT_EQ(gw.deviceId, "GW1");
  EXPECT_EQ(gw.stunServers, "s1;s2,s3");
  EXPECT_EQ(gw.appKeepAliveUrl, "https://alive.example.test");
  EXPECT_EQ((*reply->devices)[1].deviceId, std::nullopt);

  // subDevConfigsFor picks the per-kind gateway, EMC and region values for a type. Values absent
  // for a kind, such as EMC for stationBattery, stay empty.
  const auto six = gw.subDevConfigsFor(DeviceModeType::stationDoorbell);
  EXPECT_EQ(six.appGatewayUrl, "https://gw6.example.test");
  EXPECT_EQ(six.appEmcUrl, "https://emc6.example.test");
  EXPECT_EQ(six.region, "eu");
  const auto three = gw.subDevConfigsFor(DeviceModeType::stationBattery);
  EXPECT_EQ(three.appGatewayUrl, "https://gw3.example.test");
  EXPECT_EQ(three.appEmcUrl, std::nullopt);
  // A key without a kind fills nothing.
  EXPECT_EQ(gw.subDevConfigsFor(DeviceModeType::camera).appGatewayUrl, std::nullopt);

  // A result object without devices still yields a record; only its devices field stays empty.
  auto empty = cloud::parse<CamerasSummaryModel>(Json{{"status", "ok"}, {"result", Json::object()}});
  ASSERT_TRUE(empty.record);
  EXPECT_FALSE(empty.record->devices);
}

// The invite key must be the lower-case "userinvite". "userInvite" is ignored, yet decoding still
// succeeds.
TEST(GroupRecords, KeysAreSpelledAsTheServiceDoes) {
  auto invite = cloud::recordFromJson<ShareUserInviteModel>(Json{{"userInvite", {{"deviceId", "A"}}}});
  ASSERT_TRUE(invite);
  EXPECT_FALSE(invite->userinvite);
  invite = cloud::recordFromJson<ShareUserInviteModel>(Json{{"userinvite", {{"deviceId", "A"}}}});
  ASSERT_TRUE(invite && invite->userinvite);
  EXPECT_EQ(invite->userinvite->deviceId, "A");

  GroupsModel group;
  group.groupid = "g1";
  group.dids = std::vector<GroupDidModel>(2);
  (*group.dids)[0].slot = "0";
  (*group.dids)[0].did = "A";
  (*group.dids)[1].slot = "1";
  (*group.dids)[1].did = "B";
  // Encoding keeps field order: groupid before dids, and slot before did.
  EXPECT_EQ(cloud::recordToText(group),
            R"({"groupid":"g1","dids":[{"slot":"0","did":"A"},{"slot":"1","did":"B"}]})");

  auto region = cloud::recordFromJson<RegionModel>(Json{{"rooms", "Hall,Garden"}, {"deviceIds", {"A"}}});
  ASSERT_TRUE(region);
  // rooms stays comma-joined text and is not split into a list.
  EXPECT_EQ(region->rooms, "Hall,Garden");
}

}  // namespace
}  // namespace norvale::devices
