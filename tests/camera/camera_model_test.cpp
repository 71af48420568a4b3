/*
 * Tests decoding, writing back and change-by-copy of CameraModel, the collection of a camera's
 * settings sub-records held through shared pointers to const. A full fixture file is checked for
 * every sub-record and a sample of fields, then written out to check that keys keep field order
 * and that reading back gives identical text. Tables of null, wrong-kind, out-of-range and
 * case-mismatched JSON check that each field falls back to its default or stays empty without
 * failing the whole record. The last tests show that replacing a held model, or deriving a changed
 * one, leaves the records readers already took untouched.
 */
#include "camera/camera_model.h"

#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "camera_test_support.h"

namespace norvale::camera {
namespace {

using test::L;

// Falls back to an empty model after flagging a null result, so the caller's dereferences stay
// defined and the failure is reported once.
std::shared_ptr<const CameraModel> model(std::string_view text) {
  auto record = cameraModelFromJson(Json::parse(text));
  EXPECT_NE(record, nullptr) << text;
  return record ? record : std::make_shared<CameraModel>();
}

std::string fixtureText() {
  // An unopened file yields an empty string here rather than an error, so the failure surfaces
  // when model() decodes it.
  std::ifstream in(std::string(NORVALE_TEST_DATA_DIR) + "/camera_settings.json");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CameraModel, FullSettingsRecordDecodesEverySubRecord) {
  const auto m = model(fixtureText());

  // Asserted first because the field checks below dereference every one of these sub-records.
  ASSERT_TRUE(m->autoHibernateConfig && m->base && m->capability && m->streamConfig && m->livePolicy &&
              m->localAccountConfig && m->networkConfig && m->viewAnglesConfig && m->localStorConfig &&
              m->moveMonitorConfig && m->soundMonitorConfig && m->cloudStorConfig && m->cloudStorPlan &&
              m->audioConfig && m->pictureConfig && m->timeConfig && m->tfcardConfig &&
              m->indicatorLightConfig && m->onvifConfig && m->newFwversion && m->actionDetectConfig &&
              m->lightingFreqConfig && m->hibernateConfig && m->pelcoConfig && m->detectionsConfig &&
              m->rtspConfig && m->batteryConfig && m->pirConfig && m->floodlightConfig && m->sirenConfig &&
              m->protectionPlan && m->feedTimingConfig && m->privateRegionConfig);

  EXPECT_EQ(m->autoHibernateConfig->enable, true);
  ASSERT_EQ(m->autoHibernateConfig->timePolicies->size(), 1u);
  EXPECT_EQ(m->autoHibernateConfig->timePolicies->at(0).weekDays->size(), 5u);

  const BaseSetting& b = *m->base;
  EXPECT_EQ(b.whiteBalance, "auto");
  EXPECT_EQ(b.lightMode, "1");
  EXPECT_EQ(b.deviceId, "NVL-000123-ABCDE");
  EXPECT_EQ(b.deviceMode, "NV-C310");
  EXPECT_EQ(b.onlineStatus, 2);
  EXPECT_EQ(b.accessKey, "k-abcdef");
  EXPECT_EQ(b.remoteAddr, "127.0.0.9");
  EXPECT_EQ(b.batteryCapacity, 77);
  EXPECT_EQ(b.chargeStatus, 1);
  EXPECT_EQ(b.deviceType, 2);
  EXPECT_EQ(b.prodName, "Camera Pro");
  EXPECT_TRUE(b.fwHaveNewVersion());  // 2.1.10 is newer than 2.1.9

  EXPECT_EQ(m->capability->at("qualities"), "2:SD,1:HD");
  ASSERT_EQ(m->streamConfig->streams->size(), 2u);
  EXPECT_EQ(m->streamConfig->streams->at(0).wanUrl, "rtsp://127.0.0.2/ch0");
  EXPECT_FALSE(m->streamConfig->streams->at(1).localUrl);
  EXPECT_TRUE(m->livePolicy->supportsUpnp());
  EXPECT_EQ(m->localAccountConfig->password, "secret-pw");
  EXPECT_EQ(m->networkConfig->localDirectProbeUrl, "http://127.0.0.1:8080/probe");
  EXPECT_EQ(m->networkConfig->wifiRssi, -45);
  ASSERT_EQ(m->viewAnglesConfig->viewAngles->size(), 2u);
  EXPECT_FALSE(m->viewAnglesConfig->viewAngles->at(1).url);
  EXPECT_EQ(m->localStorConfig->enable, true);
  EXPECT_EQ(m->localStorConfig->remoteTFUrl, "http://127.0.0.2/tf");
  EXPECT_EQ(m->localStorConfig->policies->at(0).formatEndTime(), "23:59");
  EXPECT_EQ(m->moveMonitorConfig->susceptiveness, 3);
  EXPECT_TRUE(m->moveMonitorConfig->genAlarmThumb);
  EXPECT_FALSE(m->soundMonitorConfig->enable);
  // The two monitor settings must be separate objects, not one shared decode.
  EXPECT_NE(m->moveMonitorConfig, m->soundMonitorConfig);
  EXPECT_EQ(m->cloudStorConfig->policies->at(0).formatEndTime(), "18:30");
  EXPECT_TRUE(m->cloudStorConfig->policies->at(0).weekDays->empty());
  EXPECT_EQ(m->cloudStorPlan->sku, "cloud-30d");
  EXPECT_EQ(m->cloudStorPlan->fullDay, false);
  EXPECT_EQ(m->audioConfig->speakerVolume, "70");
  EXPECT_EQ(m->pictureConfig->sharpness, "53");
  EXPECT_EQ(m->timeConfig->tzValue, "60");
  EXPECT_EQ(m->tfcardConfig->tfCardStatus(), TFStatus::Normal);
  EXPECT_EQ(m->tfcardConfig->hwReversion, "1.0");
  EXPECT_FALSE(m->indicatorLightConfig->enable);
  EXPECT_TRUE(m->onvifConfig->verify);
  EXPECT_EQ(m->newFwversion->releaseNoteUrl, "http://127.0.0.1/notes");
  EXPECT_FLOAT_EQ(m->actionDetectConfig->susceptiveness.value_or(0), 0.5f);
  EXPECT_TRUE(m->actionDetectConfig->backupToLocalStor);
  EXPECT_EQ(m->lightingFreqConfig->freqValue, 60);
  EXPECT_TRUE(m->hibernateConfig->isOn());
  EXPECT_EQ(m->pelcoConfig->protocol, "pelco-d");
  ASSERT_TRUE(m->detectionsConfig->share);
  EXPECT_FALSE(m->detectionsConfig->share->fullViewport);
  EXPECT_EQ(m->detectionsConfig->share->coordinateArea(), (AreaCoordinates{100, 200, 300, 400}));
  EXPECT_EQ(m->rtspConfig->port, 554);
  EXPECT_EQ(m->batteryConfig->quantity, 64);
  EXPECT_EQ(m->pirConfig->levelEnum(), LevelEnum::High);
  // switch is a C++ keyword, so the field is named switch_ while the JSON key stays switch, as the
  // write-back test confirms.
  EXPECT_EQ(m->floodlightConfig->switch_, "on");
  ASSERT_TRUE(m->floodlightConfig->autoPolicy);
  EXPECT_EQ(m->floodlightConfig->autoPolicy->triggersOn, (std::vector<std::string>{"action-detect", "pir"}));
  EXPECT_EQ(m->floodlightConfig->timePolice2()->formatStartTime(), "05:30");
  EXPECT_EQ(m->floodlightConfig->timePolice2()->endTime, "235959");  // a missing key keeps the window default
  ASSERT_TRUE(m->sirenConfig->autoPolicy);
  EXPECT_EQ(m->sirenConfig->autoPolicy->enable, "1");
  EXPECT_EQ(m->sirenConfig->autoPolicy->lightingDur, "60");
  EXPECT_EQ(m->protectionPlan->limitDevices, "4");
  EXPECT_EQ(m->protectionPlan->localStorFullDay, true);
  EXPECT_EQ(m->feedTimingConfig->timings->at(0).feedUnit, "cup");
  EXPECT_EQ(m->privateRegionConfig->coordinateArea(), (AreaCoordinates{0, 0, 5000, 5000}));
}

TEST(CameraModel, WritesBackInFieldOrderAndReadsBackTheSame) {
  const auto m = model(fixtureText());
  // Sub-records must be written in the struct's field order; the expected list follows that order,
  // not alphabetical order.
  const auto written = cloud::recordToJson(*m);
  std::vector<std::string> keys;
  for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
  const std::vector<std::string> expected{"autoHibernateConfig", "base",
                                          "capability",          "streamConfig",
                                          "livePolicy",          "localAccountConfig",
                                          "networkConfig",       "viewAnglesConfig",
                                          "localStorConfig",     "moveMonitorConfig",
                                          "soundMonitorConfig",  "cloudStorConfig",
                                          "cloudStorPlan",       "audioConfig",
                                          "pictureConfig",       "timeConfig",
                                          "tfcardConfig",        "indicatorLightConfig",
                                          "onvifConfig",         "newFwversion",
                                          "actionDetectConfig",  "lightingFreqConfig",
                                          "hibernateConfig",     "pelcoConfig",
                                          "detectionsConfig",    "rtspConfig",
                                          "batteryConfig",       "pirConfig",
                                          "floodlightConfig",    "sirenConfig",
                                          "protectionPlan",      "feedTimingConfig",
                                          "privateRegionConfig"};
  EXPECT_EQ(keys, expected);
  // Inside floodlightConfig, toggle is written first and switch is still written under its JSON
  // name.
  EXPECT_EQ(written["floodlightConfig"].begin().key(), "toggle");
  EXPECT_TRUE(written["floodlightConfig"].contains("switch"));

  // convertJson turns the written value back into a Json for a second decode, and equal text shows
  // that the round trip lost nothing.
  const auto again = cameraModelFromJson(cloud::convertJson<Json>(written));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(cloud::recordToText(*again), cloud::recordToText(*m));
}

// With no sub-records the derived values fall back: no icons or labels, capacity 0, and the link
// counted as wired, so the player icon and header text still show a cable.
TEST(CameraModel, EmptyRecordGivesTheFallbacks) {
  const auto m = model("{}");
  EXPECT_FALSE(m->base);
  EXPECT_FALSE(m->capability);
  EXPECT_FALSE(m->privateRegionConfig);
  EXPECT_FALSE(m->isCloudEnable());
  EXPECT_EQ(m->batteryCapacity(), 0);
  EXPECT_FALSE(m->wifiSignalStrengthString());
  EXPECT_FALSE(m->settingWifiSignalImage());
  EXPECT_FALSE(m->homeWifiSignalImage());
  EXPECT_FALSE(m->settingHeaderNetworkImage());
  EXPECT_FALSE(m->homeNetworkImage());
  EXPECT_EQ(m->playerNetworkImage(), "icon_cable-signal_1_");
  EXPECT_EQ(m->settingHeaderNetworkString(), L("set_wire"));
  EXPECT_EQ(cloud::recordToText(*m), "{}");
}

// Only a JSON object decodes; null, an array, a string, a number and a Boolean all give a null
// model.
TEST(CameraModel, OnlyObjectsBecomeRecords) {
  for (const char* text : {"null", "[]", "\"x\"", "3", "true"})
    EXPECT_EQ(cameraModelFromJson(Json::parse(text)), nullptr) << text;
}

struct InputCase {
  const char* name;
  const char* json;
  std::function<void(const CameraModel&)> check;
};

TEST(CameraModel, PartialNullAndWrongKindInputsDecodeSafely) {
  // Each case feeds one kind of bad input and checks only the fields it touches; the record around
  // it must still decode.
  const std::vector<InputCase> cases{
      {"null sub-record", R"({"base": null, "timeConfig": null})",
       [](const CameraModel& m) { EXPECT_FALSE(m.base || m.timeConfig); }},
      {"sub-record of wrong kind",
       R"({"base": 5, "networkConfig": "x", "pirConfig": [], "sirenConfig": true})",
       [](const CameraModel& m) { EXPECT_FALSE(m.base || m.networkConfig || m.pirConfig || m.sirenConfig); }},
      {"online code as text", R"({"base": {"onlineStatus": "2"}})",
       [](const CameraModel& m) { EXPECT_EQ(m.base->status(), CameraStatus::online); }},
      {"online code not a number keeps offline", R"({"base": {"onlineStatus": "two", "lightMode": null}})",
       [](const CameraModel& m) {
         // The unparsable code and the null lightMode both leave the defaults 1 and "0" in place.
         EXPECT_EQ(m.base->onlineStatus, 1);
         EXPECT_EQ(m.base->lightMode, "0");
       }},
      {"online code fractional or out of range", R"({"base": {"onlineStatus": 2.5, "wifiSignal": 1e300}})",
       [](const CameraModel& m) {
         // 2.5 is not an integer and 1e300 is beyond the 64-bit range, so both are refused rather
         // than truncated.
         EXPECT_EQ(m.base->onlineStatus, 1);
         EXPECT_FALSE(m.base->wifiSignal);
       }},
      {"huge unsigned integer", R"({"batteryConfig": {"quantity": 18446744073709551615}})",
       [](const CameraModel& m) { EXPECT_FALSE(m.batteryConfig->quantity); }},
      {"text field given a number or an object", R"({"base": {"lightMode": 3, "deviceId": {}}})",
       [](const CameraModel& m) {
         // A number given to a text field becomes its decimal text, while an object is refused and
         // leaves the field empty.
         EXPECT_EQ(m.base->lightMode, "3");
         EXPECT_FALSE(m.base->deviceId);
       }},
      {"integer given as text or Boolean", R"({"networkConfig": {"wifiSignal": "80", "wifiRssi": true}})",
       [](const CameraModel& m) {
         // Text holding digits converts to an integer, but a Boolean is not taken as 1.
         EXPECT_EQ(m.networkConfig->wifiSignal, 80);
         EXPECT_FALSE(m.networkConfig->wifiRssi);
       }},
      {"Boolean given as text keeps the default", R"({"indicatorLightConfig": {"enable": "false"}})",
       [](const CameraModel& m) { EXPECT_TRUE(m.indicatorLightConfig->enable); }},
      {"Boolean given as 0", R"({"onvifConfig": {"enable": 0, "verify": 1}})",
       [](const CameraModel& m) {
         // 0 and 1 are taken as Booleans, even though the text false is refused in the case
         // before.
         EXPECT_FALSE(m.onvifConfig->enable);
         EXPECT_TRUE(m.onvifConfig->verify);
       }},
      {"list with a bad element is not taken", R"({"viewAnglesConfig": {"viewAngles": [{"name": "a"}, 3]}})",
       [](const CameraModel& m) { EXPECT_FALSE(m.viewAnglesConfig->viewAngles); }},
      {"list with a null element is not taken", R"({"autoHibernateConfig": {"timePolicies": [null]}})",
       [](const CameraModel& m) { EXPECT_FALSE(m.autoHibernateConfig->timePolicies); }},
      {"list given an object", R"({"streamConfig": {"streams": {"no": "1"}}})",
       [](const CameraModel& m) { EXPECT_FALSE(m.streamConfig->streams); }},
      {"text list with numbers", R"({"moveMonitorConfig": {"policies": [{"weekDays": ["1", 2]}]}})",
       [](const CameraModel& m) {
         // A number inside a text list converts to text as a single field would, so the list is
         // kept.
         EXPECT_EQ(m.moveMonitorConfig->policies->at(0).weekDays, (std::vector<std::string>{"1", "2"}));
       }},
      {"window number as integer", R"({"floodlightConfig": {"timePolicies": [{"no": 2}], "switch": false}})",
       [](const CameraModel& m) {
         // The window number given as an integer is stored as text, and false given for switch
         // becomes off.
         EXPECT_EQ(m.floodlightConfig->timePolice2()->no, "2");
         EXPECT_EQ(m.floodlightConfig->switch_, "off");
       }},
      {"trigger list of wrong kind keeps the default",
       R"({"sirenConfig": {"autoPolicy": {"triggersOn": "x"}}})",
       [](const CameraModel& m) {
         // A trigger list given as something other than an array leaves the default list in place.
         EXPECT_EQ(m.sirenConfig->autoPolicy->triggersOn, (std::vector<std::string>{"action-detect"}));
       }},
      {"plan end as a number", R"({"cloudStorPlan": {"validTsEnd": 4102444800000, "sku": 7}})",
       [](const CameraModel& m) {
         // A number too large for 32 bits is still kept as its full decimal text, and the numeric
         // sku becomes text as well.
         EXPECT_EQ(m.cloudStorPlan->validTsEnd, "4102444800000");
         EXPECT_EQ(m.cloudStorPlan->sku, "7");
       }},
      {"nested share of wrong kind", R"({"detectionsConfig": {"share": [1, 2]}})",
       [](const CameraModel& m) { EXPECT_FALSE(m.detectionsConfig->share); }},
      {"key differing in case fills nothing",
       R"({"Base": {"onlineStatus": 2}, "feedTimingConfig": {"Timings": []}})",
       [](const CameraModel& m) {
         // Keys match case-sensitively: Base fills no base, and Timings leaves timings empty even
         // though feedTimingConfig itself decodes.
         EXPECT_FALSE(m.base);
         EXPECT_FALSE(m.feedTimingConfig->timings);
       }},
      {"unknown keys are ignored", R"({"extra": {"a": 1}, "base": {"nope": 1, "deviceId": "d"}})",
       [](const CameraModel& m) { EXPECT_EQ(m.base->deviceId, "d"); }},
      {"real given to the real field as text", R"({"actionDetectConfig": {"susceptiveness": "0.25"}})",
       [](const CameraModel& m) {
         // Text holding a real number is parsed, while the text nan is refused so the field stays
         // empty.
         EXPECT_FLOAT_EQ(m.actionDetectConfig->susceptiveness.value_or(0), 0.25f);
       }},
      {"real field refuses nan text", R"({"actionDetectConfig": {"susceptiveness": "nan"}})",
       [](const CameraModel& m) { EXPECT_FALSE(m.actionDetectConfig->susceptiveness); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto m = model(c.json);
    c.check(*m);
  }
}

// A reader that copied a sub-record pointer keeps the old values after the holder is reassigned to
// a newly decoded model.
TEST(CameraModel, ReplacementLeavesReadersWithWhatTheyTook) {
  std::shared_ptr<const CameraModel> held = model(R"({"base": {"deviceId": "a", "onlineStatus": 2}})");
  const Shared<BaseSetting> reader = held->base;
  held = model(R"({"base": {"deviceId": "a", "onlineStatus": 1}})");
  EXPECT_EQ(reader->status(), CameraStatus::online);
  EXPECT_EQ(held->base->status(), CameraStatus::offline);
}

// withSirenTriggerEnable returns a new model in which only sirenConfig's auto policy enable
// changes, other siren fields are copied and unrelated sub-records are shared; it returns null
// when there is no siren auto policy to change.
TEST(CameraModel, SirenTriggerChangeMakesANewRecord) {
  const auto held =
      model(R"({"sirenConfig": {"toggle": "on", "autoPolicy": {"enable": "0", "lightingDur": "9"}},
      "floodlightConfig": {"autoPolicy": {"enable": "0"}}, "base": {"deviceId": "d"}})");
  const auto changed = held->withSirenTriggerEnable("1");
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->sirenConfig->autoPolicy->enable, "1");
  EXPECT_EQ(changed->sirenConfig->autoPolicy->lightingDur, "9");
  EXPECT_EQ(changed->sirenConfig->toggle, "on");
  EXPECT_EQ(held->sirenConfig->autoPolicy->enable, "0");  // readers of the held record see no change
  EXPECT_EQ(changed->floodlightConfig->autoPolicy->enable, "0");
  // Equal pointers show that base is shared with the held record, not copied.
  EXPECT_EQ(changed->base, held->base);

  EXPECT_EQ(model(R"({"sirenConfig": {"toggle": "on"}})")->withSirenTriggerEnable("1"), nullptr);
  EXPECT_EQ(model("{}")->withSirenTriggerEnable("1"), nullptr);
}

}  // namespace
}  // namespace norvale::camera
