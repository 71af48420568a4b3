/*
 * Checks StartUpModel: decoding the start-up reply into nested records, the lookup helpers that
 * answer questions from those records, and the archive round trip. fixture loads a whole JSON
 * reply from the test data directory. decode runs a bare result object through recordFromText,
 * while parse runs the full envelope. Parameterised suites cover envelope outcomes and partial or
 * mistyped result objects, each row named for gtest. Plain tests cover curMultiSdc, dataCentreUrl,
 * supportOnvif, isChina, the banner values, getMallUrl and archiving, which keeps only
 * appActivity. One test swaps the global cloud environment and puts the previous one back.
 */
#include "cloud/start_up_model.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "cloud/cloud_environment.h"
#include "cloud/result_model.h"

namespace norvale::cloud {
namespace {

// Streams the whole file through rdbuf into a string, so the parser sees the complete text at
// once.
Json fixture(const char* name) {
  std::ifstream in(std::string(NORVALE_TEST_DATA_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return Json::parse(text.str());
}

// A result that fails to decode records a test failure and returns an empty model. The caller's
// checks then still run and report what is missing.
StartUpModel decode(const char* resultJson) {
  auto r = recordFromText<StartUpModel>(resultJson);
  EXPECT_TRUE(r.has_value()) << resultJson;
  return r.value_or(StartUpModel{});
}

// Walks every field of the full fixture. Several numbers such as versionValue, priority and
// mustUpgradeBeforeDays stay text as sent, while osVers is a list of integers.
TEST(StartUpModelTest, WholeReplyDecodes) {
  const auto reply = parse<StartUpModel>(fixture("app_startup_full.json"));
  ASSERT_TRUE(reply.ok());
  ASSERT_TRUE(reply.record);
  const StartUpModel& m = *reply.record;

  ASSERT_TRUE(m.appConfig);
  const auto& c = *m.appConfig;
  EXPECT_EQ(c.uacUrl, "https://uac-global.cloud.test/api");
  EXPECT_EQ(c.agreementUrl, "https://docs.cloud.test/agreement.html");
  EXPECT_EQ(c.privacyUrl, "https://docs.cloud.test/privacy.html");
  EXPECT_EQ(c.cloudStorAgreementUrl, "https://docs.cloud.test/cloudstor.html");
  EXPECT_EQ(c.capUrl, "https://cap.cloud.test/api");
  EXPECT_EQ(c.emcPortalUrl, "https://emc.cloud.test/api");
  EXPECT_EQ(c.storePortalUrl, "https://store.cloud.test/api");
  EXPECT_EQ(c.wanIp, "203.0.113.42");
  EXPECT_EQ(c.faqUrl, "https://faq.cloud.test/v1/");
  EXPECT_EQ(c.faqv2Url, "https://faq.cloud.test/v2/");
  EXPECT_EQ(c.mktCountryCodes, "US,GB,DE,FR");
  EXPECT_EQ(c.lanDiscoVendorCodes, "ZQC,ZQY");
  EXPECT_EQ(c.country, "US");
  EXPECT_EQ(c.mallUrl,
            "US=https://mall.cloud.test/us;DE=https://mall.cloud.test/de;O1=https://mall.cloud.test/");
  EXPECT_EQ(c.storePortalWebUrl, "https://web.cloud.test");

  ASSERT_TRUE(m.appVersion);
  EXPECT_EQ(m.appVersion->appName, "norvale");
  EXPECT_EQ(m.appVersion->appVendorCode, "ZQC");
  ASSERT_TRUE(m.appVersion->apps);
  ASSERT_EQ(m.appVersion->apps->size(), 2u);
  const AppModel& ios = (*m.appVersion->apps)[0];
  EXPECT_EQ(ios.os, "ios");
  EXPECT_EQ(ios.osVers, (std::vector<std::int64_t>{15, 16, 17}));
  // mustUpgradeVersions is a plain vector, so absence reads as empty. mustUpgradeBeforeDays is
  // optional and reads as nullopt.
  EXPECT_TRUE(ios.mustUpgradeVersions.empty());
  EXPECT_EQ(ios.mustUpgradeBeforeDays, std::nullopt);
  const AppModel& mac = (*m.appVersion->apps)[1];
  EXPECT_EQ(mac.os, "macos");
  EXPECT_EQ(mac.url, "https://apps.cloud.test/macos/norvale-1.2.240301.dmg");
  EXPECT_EQ(mac.urlType, "web");
  EXPECT_EQ(mac.versionName, "1.2.240301");
  EXPECT_EQ(mac.versionValue, "10240301");
  EXPECT_EQ(mac.priority, "4");
  EXPECT_EQ(mac.mustUpgradeVersions, (std::vector<std::string>{"1.1.231001", "1.1.231115"}));
  EXPECT_EQ(mac.mustUpgradeBeforeDays, "90");
  EXPECT_EQ(mac.releaseDate, "20240301");

  ASSERT_TRUE(m.appActivity);
  ASSERT_EQ(m.appActivity->size(), 2u);
  const ActivityModel& a = m.appActivity->front();
  EXPECT_EQ(a.title, "Spring offer");
  ASSERT_TRUE(a.iosAdvUrls);
  EXPECT_EQ(a.iosAdvUrls->large, "https://img.cloud.test/spring-l.png");
  EXPECT_EQ(a.iosAdvUrls->medial, "https://img.cloud.test/spring-m.png");
  EXPECT_EQ(a.iosAdvUrls->small, "https://img.cloud.test/spring-s.png");
  ASSERT_TRUE(a.titleStyle);
  EXPECT_EQ(a.titleStyle->color, "#68BF39");
  EXPECT_EQ(a.clickUrl, "https://web.cloud.test/activity/spring");
  EXPECT_EQ(a.clickUrlTitle, "Learn more");
  EXPECT_EQ(a.startDate, "2024-03-01");
  EXPECT_EQ(a.endDate, "2024-03-31");
  EXPECT_EQ(a.publishTime, "2024-02-28 10:00:00");
  EXPECT_EQ(a.durationSec, 5);
  EXPECT_EQ(a.startTimestamp, "1709251200");
  EXPECT_EQ(a.endTimestamp, "1711929599");

  ASSERT_TRUE(m.modeCapabilities);
  ASSERT_EQ(m.modeCapabilities->size(), 2u);
  const auto& row = m.modeCapabilities->front();
  EXPECT_EQ(row.deviceMode, "NV-C1");
  ASSERT_TRUE(row.capability);
  EXPECT_EQ(row.capability->diagnose, "1");
  EXPECT_EQ(row.capability->networkConfig, "ap");
  EXPECT_TRUE(row.capability->onvif);
  EXPECT_FALSE(row.capability->ptz);
  EXPECT_TRUE((*m.modeCapabilities)[1].capability->ptz);

  ASSERT_TRUE(m.multiSdc);
  ASSERT_EQ(m.multiSdc->size(), 2u);
  const auto& eu = m.multiSdc->front();
  EXPECT_EQ(eu.appUrl, "https://sdc-eu.cloud.test/api");
  EXPECT_EQ(eu.defaultOpt, true);
  EXPECT_EQ(eu.devUrl, "https://dev-eu.cloud.test");
  EXPECT_EQ(eu.name, "eu");
  EXPECT_EQ(eu.portalMgrUrl, "https://mgr-eu.cloud.test");
  EXPECT_EQ(eu.serverOpt, false);
  EXPECT_EQ(eu.regionOpts, (std::vector<std::string>{"DE", "FR"}));

  // The questions the Parts ask of it.
  ASSERT_TRUE(m.curMultiSdc());
  // "us" wins over "eu" even though "eu" comes first with defaultOpt true. The fixture's "eu" has
  // serverOpt false, and curMultiSdc looks for serverOpt before defaultOpt.
  EXPECT_EQ(m.curMultiSdc()->name, "us");
  EXPECT_TRUE(m.supportOnvif("NV-C1"));
  EXPECT_FALSE(m.supportOnvif("NV-P2"));
  EXPECT_FALSE(m.isChina());
  EXPECT_EQ(m.navTitle(), "Learn more");
  EXPECT_EQ(m.clickedUrl(), "https://web.cloud.test/activity/spring");
  EXPECT_EQ(m.startTimeStamp(), "1709251200");
  EXPECT_EQ(m.endTimeStamp(), "1711929599");
  EXPECT_EQ(m.duration(), 5);
  // imageUrl is the large image of the first activity.
  EXPECT_EQ(m.imageUrl(), "https://img.cloud.test/spring-l.png");
  EXPECT_EQ(m.getMallUrl("DE"), "https://mall.cloud.test/de");
  // "JP" has no entry of its own, so the O1 entry supplies the fallback.
  EXPECT_EQ(m.getMallUrl("JP"), "https://mall.cloud.test/");
  EXPECT_EQ(m.dataCentreUrl("eu"), "https://sdc-eu.cloud.test/api");
}

// One envelope row: a gtest-safe name, the body, whether an error is expected with its code, and
// whether a record comes back.
struct ReplyCase {
  const char* name;
  const char* body;
  bool failed;
  std::int64_t code;
  bool hasRecord;
};

class StartUpReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(StartUpReply, EnvelopeDecidesRecordAndError) {
  const auto& c = GetParam();
  const auto reply = parse<StartUpModel>(Json::parse(c.body));
  // Error and record are checked separately, and the code only when the row fails.
  EXPECT_EQ(reply.error.has_value(), c.failed);
  if (c.failed) {
    EXPECT_EQ(reply.error->eCode, c.code);
  }
  EXPECT_EQ(reply.record != nullptr, c.hasRecord);
}

// A list, null or missing result all give an ok reply with no record. {} gives a record with every
// field absent. A code sent as text falls back to -1.
INSTANTIATE_TEST_SUITE_P(
    Envelopes, StartUpReply,
    ::testing::Values(
        ReplyCase{"ok_without_result", R"({"status":"ok"})", false, 0, false},
        ReplyCase{"result_is_a_list", R"({"status":"ok","result":[{"appConfig":{}}]})", false, 0, false},
        ReplyCase{"result_is_null", R"({"status":"ok","result":null})", false, 0, false},
        ReplyCase{"empty_result", R"({"status":"ok","result":{}})", false, 0, true},
        ReplyCase{"ok_one", R"({"ok":1})", false, 0, false},
        ReplyCase{"session_ended", R"({"status":"fail","code":1008,"message":"expired"})", true, 1008, false},
        ReplyCase{"code_as_text", R"({"code":"1011"})", true, -1, false},
        ReplyCase{"not_an_object", R"([1,2])", true, -1, false}),
    [](const auto& p) { return std::string(p.param.name); });

// Partial and malformed "result" objects: each field is filled on its own;
// what does not fit leaves that field absent and the rest intact.
struct PartialCase {
  // A captureless lambda in each row converts to this function pointer and checks the decoded
  // model.
  const char* name;
  const char* result;
  void (*check)(const StartUpModel&);
};

class PartialStartUp : public ::testing::TestWithParam<PartialCase> {};

TEST_P(PartialStartUp, FillsWhatFitsAndLeavesTheRestAbsent) {
  const auto& c = GetParam();
  // Each result object is wrapped in an ok envelope so that parse reaches the record decoder.
  const auto reply = parse<StartUpModel>(Json{{"status", "ok"}, {"result", Json::parse(c.result)}});
  ASSERT_TRUE(reply.ok());
  ASSERT_TRUE(reply.record);
  c.check(*reply.record);
}

INSTANTIATE_TEST_SUITE_P(
    Results, PartialStartUp,
    ::testing::Values(
        PartialCase{"empty", "{}",
                    [](const StartUpModel& m) {
                      EXPECT_FALSE(m.appConfig);
                      EXPECT_FALSE(m.appVersion);
                      EXPECT_FALSE(m.appActivity);
                      EXPECT_FALSE(m.modeCapabilities);
                      EXPECT_FALSE(m.multiSdc);
                      // With no activity, duration falls back to 3.
                      EXPECT_EQ(m.duration(), 3);
                    }},
        PartialCase{"records_of_the_wrong_kind",
                    R"({"appConfig":"https://x","appVersion":[],"multiSdc":[{"name":"eu"}]})",
                    [](const StartUpModel& m) {
                      // A field of the wrong JSON kind stays absent, while the sibling multiSdc
                      // still decodes.
                      EXPECT_FALSE(m.appConfig);
                      EXPECT_FALSE(m.appVersion);
                      ASSERT_TRUE(m.multiSdc);
                      EXPECT_EQ(m.multiSdc->front().name, "eu");
                    }},
        PartialCase{"only_wan_ip_and_a_bad_banner",
                    R"({"appConfig":{"wanIp":"203.0.113.1"},"appActivity":[{"title":"a"},7]})",
                    [](const StartUpModel& m) {
                      ASSERT_TRUE(m.appConfig);
                      EXPECT_EQ(m.appConfig->wanIp, "203.0.113.1");
                      // Fields the object did not carry stay nullopt beside the ones it did.
                      EXPECT_EQ(m.appConfig->capUrl, std::nullopt);
                      EXPECT_FALSE(m.appActivity);  // one element that is not a banner drops the list
                    }},
        PartialCase{"nulls",
                    R"({"appConfig":null,"appActivity":null,"modeCapabilities":[{"deviceMode":"X"}]})",
                    [](const StartUpModel& m) {
                      EXPECT_FALSE(m.appConfig);
                      EXPECT_FALSE(m.appActivity);
                      ASSERT_TRUE(m.modeCapabilities);
                      // A null record is read as absent, the same as a missing one, both at the
                      // top level and inside a row.
                      EXPECT_FALSE(m.modeCapabilities->front().capability);
                    }},
        // Flags take true/false and 0/1; other kinds leave them as they were.
        PartialCase{"flags_as_numbers_and_text",
                    R"({"multiSdc":[{"serverOpt":1,"defaultOpt":"true"},{"serverOpt":0,"defaultOpt":null}],
                        "modeCapabilities":[{"capability":{"onvif":"yes","ptz":1}}]})",
                    [](const StartUpModel& m) {
                      ASSERT_TRUE(m.multiSdc);
                      // 1 reads as true and 0 as false. The text "true" and null leave defaultOpt
                      // unset.
                      EXPECT_EQ((*m.multiSdc)[0].serverOpt, true);
                      EXPECT_EQ((*m.multiSdc)[0].defaultOpt, std::nullopt);
                      EXPECT_EQ((*m.multiSdc)[1].serverOpt, false);
                      EXPECT_EQ((*m.multiSdc)[1].defaultOpt, std::nullopt);
                      // "yes" is not a flag value, so onvif is not set, while ptz takes 1 as true.
                      EXPECT_FALSE(m.modeCapabilities->front().capability->onvif);
                      EXPECT_TRUE(m.modeCapabilities->front().capability->ptz);
                    }},
        // Numbers travel as text and texts as numbers.
        PartialCase{
            "numbers_and_texts_swapped",
            R"({"appConfig":{"wanIp":5},"appActivity":[{"durationSec":"12","title":3.5},{"durationSec":"twelve"}],
                        "appVersion":{"apps":[{"osVers":["14",15],"mustUpgradeVersions":"x"}]}})",
            [](const StartUpModel& m) {
              // The number 5 becomes the text "5" and 3.5 becomes "3.5". The text "12" becomes 12,
              // while "twelve" leaves durationSec absent. osVers ["14",15] becomes {14, 15}, and
              // text where a list belongs leaves mustUpgradeVersions empty.
              EXPECT_EQ(m.appConfig->wanIp, "5");
              EXPECT_EQ((*m.appActivity)[0].durationSec, 12);
              EXPECT_EQ((*m.appActivity)[0].title, "3.5");
              EXPECT_EQ((*m.appActivity)[1].durationSec, std::nullopt);
              const auto& app = m.appVersion->apps->front();
              EXPECT_EQ(app.osVers, (std::vector<std::int64_t>{14, 15}));
              EXPECT_TRUE(app.mustUpgradeVersions.empty());
            }},
        PartialCase{"release_list_with_a_bad_entry",
                    R"({"appVersion":{"appName":"n","apps":[{"os":"macos"},"x"]}})",
                    [](const StartUpModel& m) {
                      ASSERT_TRUE(m.appVersion);
                      EXPECT_EQ(m.appVersion->appName, "n");
                      // The bad "x" entry drops only the apps list; appName from the same object
                      // survives.
                      EXPECT_FALSE(m.appVersion->apps);
                    }},
        // A medium image sent under any key but "medial" is not read.
        PartialCase{"medium_image_key",
                    R"({"appActivity":[{"iosAdvUrls":{"large":"L","medium":"M","small":"S"}}]})",
                    [](const StartUpModel& m) {
                      const auto& urls = *m.appActivity->front().iosAdvUrls;
                      EXPECT_EQ(urls.large, "L");
                      // "medium" is not read, so medial stays unset while large and small fill.
                      EXPECT_EQ(urls.medial, std::nullopt);
                      EXPECT_EQ(urls.small, "S");
                    }}),
    [](const auto& p) { return std::string(p.param.name); });

// The rows give the rule. The first entry with serverOpt true wins, even over an earlier
// defaultOpt. Only when none has serverOpt does the first defaultOpt win. With neither, or with no
// list, the result is nullptr.
TEST(StartUpModelTest, CurrentDataCentrePrefersServerThenDefault) {
  const struct {
    const char* json;
    const char* expected;  // name, or nullptr for none
  } cases[] = {
      {R"({"multiSdc":[{"name":"a","serverOpt":true},{"name":"b","serverOpt":true}]})", "a"},
      {R"({"multiSdc":[{"name":"a","serverOpt":false,"defaultOpt":true},{"name":"b","serverOpt":true}]})",
       "b"},
      {R"({"multiSdc":[{"name":"a"},{"name":"b","defaultOpt":true}]})", "b"},
      {R"({"multiSdc":[{"name":"a","serverOpt":false,"defaultOpt":false}]})", nullptr},
      {R"({"multiSdc":[]})", nullptr},
      {R"({})", nullptr},
  };
  for (const auto& c : cases) {
    const auto m = decode(c.json);
    const auto* sdc = m.curMultiSdc();
    if (!c.expected) {
      EXPECT_EQ(sdc, nullptr) << c.json;
    } else {
      ASSERT_NE(sdc, nullptr) << c.json;
      EXPECT_EQ(sdc->name, c.expected) << c.json;
    }
  }
}

// A device's data centre is only taken when its address is usable; otherwise
// the caller keeps its default data centre.
TEST(StartUpModelTest, DataCentreUrlIgnoresUnusableAddresses) {
  const auto m =
      decode(R"({"multiSdc":[{"name":"eu","appUrl":""},{"name":"eu","appUrl":"https://second.test"},
                                        {"name":"us","appUrl":"http://us.test/api"},{"name":"ap"},
                                        {"name":"cn","appUrl":"https://cn.test/api"}]})");
  EXPECT_EQ(m.dataCentreUrl("eu"), std::nullopt);  // the first entry of the name decides
  // An http address counts as unusable here.
  EXPECT_EQ(m.dataCentreUrl("us"), std::nullopt);
  // An entry with no appUrl counts as unusable too.
  EXPECT_EQ(m.dataCentreUrl("ap"), std::nullopt);
  EXPECT_EQ(m.dataCentreUrl("cn"), "https://cn.test/api");
  EXPECT_EQ(m.dataCentreUrl("jp"), std::nullopt);
  // A model with no multiSdc list has no data centre for any name.
  EXPECT_EQ(StartUpModel{}.dataCentreUrl("eu"), std::nullopt);
}

// The first row whose deviceMode equals the argument decides, and case counts. nullopt matches the
// row that has no deviceMode, and a matching row with no capability answers false.
TEST(StartUpModelTest, OnvifSupportIsDecidedByTheFirstMatchingRow) {
  const auto m = decode(R"({"modeCapabilities":[
      {"deviceMode":"X","capability":{"onvif":false}},
      {"deviceMode":"X","capability":{"onvif":true}},
      {"capability":{"onvif":true}},
      {"deviceMode":"Y"},
      {"deviceMode":"Z","capability":{"onvif":true}}]})");
  EXPECT_FALSE(m.supportOnvif("X"));
  EXPECT_TRUE(m.supportOnvif(std::nullopt));  // matches the row without a model
  EXPECT_FALSE(m.supportOnvif("Y"));          // no capability
  EXPECT_TRUE(m.supportOnvif("Z"));
  EXPECT_FALSE(m.supportOnvif("z"));
  EXPECT_FALSE(m.supportOnvif("W"));
  EXPECT_FALSE(StartUpModel{}.supportOnvif("Z"));
}

// Only the exact text "CN" counts; another case, a leading space or a missing country all give
// false.
TEST(StartUpModelTest, ChinaIsExactlyCountryCN) {
  EXPECT_TRUE(decode(R"({"appConfig":{"country":"CN"}})").isChina());
  for (const char* json : {R"({"appConfig":{"country":"cn"}})", R"({"appConfig":{"country":" CN"}})",
                           R"({"appConfig":{}})", R"({})"})
    EXPECT_FALSE(decode(json).isChina()) << json;
}

// Banner values come only from the first activity. An explicit durationSec of 0 is kept rather
// than replaced by 3. imageUrl reads only the large image. A click address or title on a later
// activity is never used.
TEST(StartUpModelTest, BannerValuesComeFromTheFirstActivity) {
  const auto none = decode(R"({})");
  EXPECT_EQ(none.duration(), 3);
  EXPECT_EQ(none.navTitle(), std::nullopt);
  EXPECT_EQ(none.imageUrl(), std::nullopt);
  EXPECT_EQ(decode(R"({"appActivity":[]})").duration(), 3);
  EXPECT_EQ(decode(R"({"appActivity":[{"durationSec":0}]})").duration(), 0);
  EXPECT_EQ(decode(R"({"appActivity":[{"title":"a"},{"durationSec":9}]})").duration(), 3);
  EXPECT_EQ(decode(R"({"appActivity":[{"iosAdvUrls":{"small":"s","medial":"m"}}]})").imageUrl(),
            std::nullopt);
  const auto later =
      decode(R"({"appActivity":[{"title":"a"},{"clickUrl":"https://b.test","clickUrlTitle":"b"}]})");
  EXPECT_EQ(later.clickedUrl(), std::nullopt);
  EXPECT_EQ(later.navTitle(), std::nullopt);
}

// Entries split on ';' and each key ends at the first '=', so "US=a=b" yields "a=b". Keys compare
// with exact case. A region with no entry falls back to O1: "O1=b;DE;O1=c" with FR gives "c", the
// later O1, while asking for O1 itself gives the first. No region, "" or "null" gives nullopt.
TEST(StartUpModelTest, MallUrlForTheAccountRegion) {
  const struct {
    const char* mallUrl;
    std::optional<std::string> region;
    std::optional<std::string> expected;
  } cases[] = {
      {"US=a;O1=b", "US", "a"},
      {"US=a;O1=b", "DE", "b"},
      {"US=a;O1=b", std::nullopt, std::nullopt},
      {"US=a;O1=b", "null", std::nullopt},
      {"US=a;O1=b", "", std::nullopt},
      {"O1=b;DE;O1=c", "FR", "c"},
      {"O1=b;DE;O1=c", "DE", "c"},  // "DE" without "=" matches nothing
      {"US=", "US", ""},
      {"O1=first;US=u;O1=second", "O1", "first"},
      {"US=a=b;;", "US", "a=b"},
      {"US=a", "us", std::nullopt},
      {"", "US", std::nullopt},
  };
  for (const auto& c : cases) {
    StartUpModel m;
    auto config = std::make_shared<ServerUrlsModel>();
    config->mallUrl = c.mallUrl;
    m.appConfig = config;
    EXPECT_EQ(m.getMallUrl(c.region), c.expected) << c.mallUrl << " / " << c.region.value_or("<none>");
  }
  EXPECT_EQ(StartUpModel{}.getMallUrl("US"), std::nullopt);
}

TEST(StartUpModelTest, MallUrlAsksTheInstalledSessionForTheRegion) {
  // getMallUrl with no argument takes the region from the installed cloud environment. The
  // previous environment is restored at the end; the non-fatal EXPECTs let that line run even
  // after a failure.
  auto env = std::make_shared<MemoryCloudEnvironment>();
  auto previous = cloudEnvironment();
  installCloudEnvironment(env);
  const auto m = decode(R"({"appConfig":{"mallUrl":"US=a;O1=b"}})");
  EXPECT_EQ(m.getMallUrl(), std::nullopt);  // no stored sign-in record
  env->setAccountRegion("US");
  EXPECT_EQ(m.getMallUrl(), "a");
  installCloudEnvironment(previous);
}

// Archiving keeps appActivity alone. Each activity must come back equal in JSON form, in order,
// and an empty model's archive brings back no list.
TEST(StartUpModelArchiveTest, KeepsOnlyTheActivityList) {
  const auto reply = parse<StartUpModel>(fixture("app_startup_full.json"));
  ASSERT_TRUE(reply.record);
  const auto data = platform::archivedDataWithRootObject(*reply.record);
  const auto back = platform::unarchiveObjectWithData<StartUpModel>(data);
  ASSERT_TRUE(back.has_value());
  EXPECT_FALSE(back->appConfig);
  EXPECT_FALSE(back->appVersion);
  EXPECT_FALSE(back->modeCapabilities);
  EXPECT_FALSE(back->multiSdc);
  ASSERT_TRUE(back->appActivity);
  ASSERT_EQ(back->appActivity->size(), 2u);
  EXPECT_EQ(recordToJson(back->appActivity->front()), recordToJson(reply.record->appActivity->front()));
  EXPECT_EQ(recordToJson((*back->appActivity)[1]), recordToJson((*reply.record->appActivity)[1]));

  const auto empty =
      platform::unarchiveObjectWithData<StartUpModel>(platform::archivedDataWithRootObject(StartUpModel{}));
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(empty->appActivity);
}

// Text, a list of numbers, or a list holding an archived object of another class under
// "appActivity" all leave the list absent. Unarchiving a root of a different class gives no model
// at all.
TEST(StartUpModelArchiveTest, AnythingButAnActivityListLeavesTheListAbsent) {
  for (auto value :
       {platform::Value("text"), platform::Value(platform::Array{platform::Value(1)}),
        platform::Value(platform::Array{platform::Value(platform::archiveObject(TitleStyleModel{}))})}) {
    platform::KeyedArchiver coder("StartUpModel");
    coder.encode("appActivity", value);
    const auto back = platform::unarchiveObjectWithData<StartUpModel>(coder.archivedData());
    ASSERT_TRUE(back.has_value());
    EXPECT_FALSE(back->appActivity);
  }
  EXPECT_FALSE(platform::unarchiveObjectWithData<StartUpModel>(
      platform::archivedDataWithRootObject(ActivityModel{})));  // another class
}

}  // namespace
}  // namespace norvale::cloud
