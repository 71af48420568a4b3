// Alarm records as the message centres' replies fill them, with the answers
// an alarm list shows: read mark, cover picture, clip address, kind and time.
#include "messages/alarm_records.h"

#include <gtest/gtest.h>

#include "cloud/json_mapping.h"
#include "cloud/net_api.h"
#include "devices/devices_manager.h"
#include "foundation/app_variable.h"
#include "foundation/time_zone_scope.h"

namespace norvale::messages {
namespace {

using Json = nlohmann::json;

// Parses one alarm object through the JSON mapping; a failed parse is reported and yields a
// default AlarmModel so that the checks can still run.
AlarmModel alarm(const Json& object) {
  auto record = cloud::recordFromJson<AlarmModel>(object);
  EXPECT_TRUE(record);
  return record.value_or(AlarmModel{});
}

// Builds an array of entry objects; a null tag or url leaves that key out, so entries with absent
// fields can be tested.
Json entries(std::initializer_list<std::pair<const char*, const char*>> list) {
  Json out = Json::array();
  for (auto [tags, url] : list) {
    Json e = Json::object();
    if (tags) e["tags"] = tags;
    if (url) e["url"] = url;
    out.push_back(e);
  }
  return out;
}

// Restores the app-wide rewrite flag.
class AlarmRecords : public ::testing::Test {
 protected:
  // The rewrite flag is app-wide, so each test clears it on exit to keep it from leaking into
  // later tests.
  void TearDown() override { AppVariable::sharedInstance().setLoadAlertError(false); }
  // Hosts as the NetAPI singleton reports them; the tests build their addresses from these values
  // rather than from fixed text.
  const std::string origin_ = cloud::NetAPI::shared().b2OriginalAPI();
  const std::string delegate_ = cloud::NetAPI::shared().b2DelegateAPI();
};

TEST_F(AlarmRecords, ReplyFillsEveryFieldAndKeepsTheReadFlagDefault) {
  auto list = cloud::recordFromJson<AlarmListModel>(
      Json{{"alarms",
            {{{"did", "CAM1"},
              {"ats", "0"},
              {"ctime", "20240305143009"},
              {"avs", entries({{"video", "https://v.test/a.mp4"}})},
              {"cognitives", {{{"value", "person"}, {"confidence", "87"}, {"type", "human"}}}},
              {"cdate", "20240305"},
              {"cts", 1709649009000},
              {"duration", "12"},
              {"images", entries({{"thumbnail", "https://i.test/t.jpg"}})},
              {"tsStart", "1"},
              {"tsEnd", "2"},
              {"groupId", "g"},
              {"triggerSource", 4}}}},
           {"cts", "9"}});
  ASSERT_TRUE(list && list->alarms);
  ASSERT_EQ(list->alarms->size(), 1u);
  const AlarmModel& a = list->alarms->front();
  EXPECT_EQ(a.did, "CAM1");
  EXPECT_EQ(a.cts, "1709649009000");  // a number in a text field is kept as its digits
  ASSERT_TRUE(a.cognitives);
  // The confidence arrives as the text "87" and is read as the number 87.
  EXPECT_EQ(a.cognitives->front().confidence, 87);
  // The reply has no haveRead, so the field keeps its default of false.
  EXPECT_FALSE(a.haveRead);
  EXPECT_EQ(a.triggerSource, 4);
  EXPECT_EQ(list->cts, "9");
  // The list carries no "ctime", so that optional stays empty.
  EXPECT_FALSE(list->ctime);

  auto calendar = cloud::recordFromJson<AlarmsCalendarModel>(Json{{"cdates", {"20240304", "20240305"}}});
  ASSERT_TRUE(calendar && calendar->cdates);
  EXPECT_EQ(calendar->cdates->size(), 2u);
}

TEST_F(AlarmRecords, ReadMark) {
  struct Case {
    Json ats;
    bool haveRead;
    bool expected;
  } cases[] = {
      {nullptr, false, true}, {"0", false, false}, {"0", true, true},
      {"1", false, true},     {"", false, true},   {0, false, false},  // a number is read as its text
  };
  // In these cases an alarm is unread only when ats is "0" (or the number 0) and haveRead is
  // false; an absent or empty ats, "1", or haveRead true all count as read.
  for (const auto& c : cases) {
    Json object{{"haveRead", c.haveRead}};
    if (!c.ats.is_null()) object["ats"] = c.ats;
    EXPECT_EQ(alarm(object).alarmHaveRead(), c.expected) << object.dump();
  }
}

// The first entry tagged exactly "thumbnail" or "original" wins, and if that entry has no url the
// answer is empty rather than the next entry; tags must match in case and spacing, and an empty or
// absent image list gives nothing.
TEST_F(AlarmRecords, CoverPictureIsTheFirstThumbnailOrOriginal) {
  struct Case {
    Json images;
    std::optional<std::string> expected;
  } cases[] = {
      {entries({{"original", "A"}, {"thumbnail", "B"}}), "A"},
      {entries({{"other", "X"}, {"thumbnail", "B"}}), "B"},
      {entries({{"thumbnail", nullptr}, {"original", "B"}}), std::nullopt},
      {entries({{"Thumbnail", "X"}, {"thumbnail ", "Y"}, {nullptr, "Z"}}), std::nullopt},
      {Json::array(), std::nullopt},
      {nullptr, std::nullopt},
  };
  // Every case runs with the flag both off and on; none of these addresses is on the original
  // host, so the flag changes nothing.
  for (bool rewrite : {false, true}) {
    AppVariable::sharedInstance().setLoadAlertError(rewrite);
    for (const auto& c : cases) {
      Json object = Json::object();
      if (!c.images.is_null()) object["images"] = c.images;
      EXPECT_EQ(alarm(object).coverImage(), c.expected) << object.dump() << " rewrite " << rewrite;
    }
  }
}

TEST_F(AlarmRecords, ObjectStoreAddressesMoveToTheDelegateOnlyWhileTheFlagIsSet) {
  ASSERT_FALSE(origin_.empty());
  // The original host appears twice, once as the host and once inside the path, and both
  // occurrences move to the delegate.
  const std::string twice = "https://" + origin_ + "/p/" + origin_ + "/t.jpg";
  const std::string moved = "https://" + delegate_ + "/p/" + delegate_ + "/t.jpg";
  const AlarmModel a = alarm({{"images", entries({{"thumbnail", twice.c_str()}})}});
  EXPECT_EQ(a.coverImage(), twice);
  // The same record answers differently once the flag is set, so the rewrite happens when the
  // address is read, not when the reply is parsed.
  AppVariable::sharedInstance().setLoadAlertError(true);
  EXPECT_EQ(a.coverImage(), moved);
  // Addresses on other hosts are returned as they are.
  const AlarmModel elsewhere = alarm({{"images", entries({{"thumbnail", "https://i.test/t.jpg"}})}});
  EXPECT_EQ(elsewhere.coverImage(), "https://i.test/t.jpg");
}

TEST_F(AlarmRecords, ClipAddress) {
  const std::string segment = "https://" + origin_ + "/c/1.ts?sig=x";
  const std::string segmentMoved = "https://" + delegate_ + "/c/1.ts?sig=x";
  struct Case {
    std::string url;
    std::string rewritten;  // with the flag set
  } cases[] = {
      // The clip address gets its query item with the separator its address needs.
      {"https://" + origin_ + "/c/1.mp4?Authorization=abc",
       "https://" + origin_ + "/c/1.mp4?Authorization=abc&b2cdn=true"},
      {"https://" + origin_ + "/c/1.mp4", "https://" + origin_ + "/c/1.mp4?b2cdn=true"},
      {"https://v.test/c/1.mp4#t=3", "https://v.test/c/1.mp4?b2cdn=true#t=3"},
      {segment, segmentMoved},
      {"https://v.test/c/1.ts", "https://v.test/c/1.ts"},
  };
  // Only the first "video" entry is used; the second one shows that later entries are ignored.
  for (const auto& c : cases) {
    const AlarmModel a = alarm({{"avs", entries({{"video", c.url.c_str()}, {"video", "https://second"}})}});
    AppVariable::sharedInstance().setLoadAlertError(false);
    EXPECT_EQ(a.videoUrl(), c.url);
    AppVariable::sharedInstance().setLoadAlertError(true);
    // With the flag set, .mp4 addresses gain b2cdn=true, joined with & after an existing query and
    // placed before any fragment, and keep their host; a .ts address on the original host has its
    // host moved, while one elsewhere stays unchanged.
    EXPECT_EQ(a.videoUrl(), c.rewritten);
  }
  // Entries without a "video" tag, or a record without avs, give no address.
  EXPECT_FALSE(alarm({{"avs", entries({{"thumbnail", "x"}})}}).videoUrl());
  EXPECT_FALSE(alarm(Json::object()).videoUrl());
}

TEST_F(AlarmRecords, KindComesFromTheTriggerOnlyForBatteryDoorbells) {
  auto& devices = devices::DevicesManager::sharedInstance();
  auto list = std::make_shared<devices::DevicesModel>();
  cloud::fill(*list, Json{{"conDevices",
                           {{{"deviceId", "ALARM-T5"}, {"deviceType", 5}},
                            {{"deviceId", "ALARM-T6"}, {"deviceType", 6}},
                            {{"deviceId", "ALARM-T1"}, {"deviceType", 1}}}}});
  // Loads three devices of types 5, 6 and 1 into the shared manager; the call must return a false
  // value for the test to go on.
  ASSERT_FALSE(devices.loadDeviceListReply(list, std::nullopt));

  struct Case {
    Json did;
    Json triggerSource;
    AlarmType expected;
  } cases[] = {
      {"ALARM-T5", 4, AlarmType::kind4}, {"ALARM-T5", 2, AlarmType::kind2},
      {"ALARM-T5", 3, AlarmType::kind1}, {"ALARM-T5", nullptr, AlarmType::kind1},
      {"ALARM-T6", 4, AlarmType::kind4}, {"ALARM-T1", 2, AlarmType::kind1},
      {nullptr, 4, AlarmType::kind1},
  };
  // In these cases, type 5 maps trigger 4 to kind4, trigger 2 to kind2 and any other or absent
  // trigger to kind1; type 6 maps 4 to kind4, type 1 gives kind1 even for trigger 2, and an absent
  // did gives kind1.
  for (const auto& c : cases) {
    Json object = Json::object();
    if (!c.did.is_null()) object["did"] = c.did;
    if (!c.triggerSource.is_null()) object["triggerSource"] = c.triggerSource;
    EXPECT_EQ(alarm(object).alarmType(), c.expected) << object.dump();
  }

  ASSERT_FALSE(devices.existingCameraInfomation("ALARM-UNKNOWN"));
  // A device the manager does not know gives kind1, even for trigger 4.
  EXPECT_EQ(alarm({{"did", "ALARM-UNKNOWN"}, {"triggerSource", 4}}).alarmType(), AlarmType::kind1);
  EXPECT_TRUE(devices.existingCameraInfomation("ALARM-UNKNOWN"));  // the lookup leaves its record
}

TEST_F(AlarmRecords, EventTimeIsRewrittenInTheCallersPattern) {
  // The same ctime text gives the same clock in every zone, so it is reformatted as written with
  // no zone conversion.
  for (const char* zone : {"UTC", "America/New_York", "Asia/Kolkata"}) {
    test::TimeZoneScope scope(zone);
    const AlarmModel a = alarm({{"ctime", "20240305143009"}});
    EXPECT_EQ(a.alertTime("HH:mm:ss"), "14:30:09") << zone;
    EXPECT_EQ(a.alertTime("yyyy/MM/dd HH:mm"), "2024/03/05 14:30") << zone;
  }
  // A ctime in any other form, an empty one or none at all gives an empty string.
  EXPECT_EQ(alarm({{"ctime", "2024-03-05"}}).alertTime("HH:mm"), "");
  EXPECT_EQ(alarm({{"ctime", ""}}).alertTime("HH:mm"), "");
  EXPECT_EQ(alarm(Json::object()).alertTime("HH:mm"), "");
}

}  // namespace
}  // namespace norvale::messages
