/*
 * Tests ActivityModel and its nested records, the advertisement addresses and the title style.
 * Decoding from JSON fills only the keys the object carries. A keyed-archive round trip is
 * compared through recordToJson, which covers every field and nested record at once. Archived
 * values of the wrong kind come back absent: text for an integer, another class for a nested
 * record, a number for a text. The fields around them survive, and a whole-number double still
 * reads as an integer.
 */
#include "cloud/activity_model.h"

#include <gtest/gtest.h>

namespace norvale::cloud {
namespace {

TEST(ActivityModelTest, FillsOnlyWhatTheObjectCarries) {
  const auto a = recordFromText<ActivityModel>(
      R"({"title":"Sale","iosAdvUrls":{"large":"https://l.test","small":"https://s.test"},"durationSec":5})");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->title, "Sale");
  ASSERT_TRUE(a->iosAdvUrls);
  EXPECT_EQ(a->iosAdvUrls->large, "https://l.test");
  EXPECT_EQ(a->iosAdvUrls->small, "https://s.test");
  EXPECT_EQ(a->iosAdvUrls->medial, std::nullopt);
  EXPECT_EQ(a->durationSec, 5);
  EXPECT_FALSE(a->titleStyle);
  // Each optional text the object omitted must stay absent rather than empty.
  for (const auto& f : {a->clickUrl, a->clickUrlTitle, a->startDate, a->endDate, a->publishTime,
                        a->startTimestamp, a->endTimestamp})
    EXPECT_EQ(f, std::nullopt);
}

// Fills every field, the duration negative so its sign is checked through the archive; value_or
// gives an empty model if decoding fails, so checks fail rather than crash.
ActivityModel fullActivity() {
  auto a =
      recordFromText<ActivityModel>(R"({"title":"Sale","iosAdvUrls":{"large":"L","medial":"M","small":"S"},
      "titleStyle":{"color":"#112233"},"clickUrl":"https://c.test","clickUrlTitle":"Go","startDate":"2024-01-01",
      "endDate":"2024-01-31","publishTime":"2023-12-30","durationSec":-7,"startTimestamp":"1704067200",
      "endTimestamp":"1706745599"})");
  return a.value_or(ActivityModel{});
}

TEST(ActivityModelTest, KeyedArchiveRoundTripKeepsEveryFieldAndNestedRecord) {
  const auto a = fullActivity();
  const auto back = platform::unarchiveObjectWithData<ActivityModel>(platform::archivedDataWithRootObject(a));
  ASSERT_TRUE(back.has_value());
  // Equal JSON forms prove every field and nested record matched in one comparison.
  EXPECT_EQ(recordToJson(*back), recordToJson(a));
  ASSERT_TRUE(back->titleStyle);
  EXPECT_EQ(back->titleStyle->color, "#112233");
  EXPECT_EQ(back->durationSec, -7);

  // Only the title is set; absent nested records must come back absent, not as empty records.
  ActivityModel sparse;
  sparse.title = "only";
  const auto sparseBack =
      platform::unarchiveObjectWithData<ActivityModel>(platform::archivedDataWithRootObject(sparse));
  ASSERT_TRUE(sparseBack.has_value());
  EXPECT_EQ(recordToJson(*sparseBack), recordToJson(sparse));
  EXPECT_FALSE(sparseBack->iosAdvUrls);
}

TEST(ActivityModelTest, ArchivedValuesOfAnotherKindComeBackAbsent) {
  const auto a = fullActivity();
  platform::KeyedArchiver coder("ActivityModel");
  a.encodeWithCoder(coder);
  // Each later encode under a key replaces the earlier value: a text where an integer belongs.
  coder.encode("durationSec", platform::Value("5"));
  // An archived AdvUrlsModel under the titleStyle key is of the wrong class, so titleStyle comes
  // back absent.
  coder.encode("titleStyle", platform::Value(platform::archiveObject(AdvUrlsModel{})));  // another class
  coder.encode("clickUrl", platform::Value(3));
  const auto back = platform::unarchiveObjectWithData<ActivityModel>(coder.archivedData());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->durationSec, std::nullopt);
  EXPECT_FALSE(back->titleStyle);
  EXPECT_EQ(back->clickUrl, std::nullopt);
  EXPECT_EQ(back->title, "Sale");
  ASSERT_TRUE(back->iosAdvUrls);
  EXPECT_EQ(back->iosAdvUrls->medial, "M");

  platform::KeyedArchiver whole("ActivityModel");
  // A double with no fraction, 12.0, is read as the integer 12; after 12.5 replaces it under the
  // same key, the value has no exact integer and comes back absent.
  whole.encode("durationSec", platform::Value(12.0));
  EXPECT_EQ(platform::unarchiveObjectWithData<ActivityModel>(whole.archivedData())->durationSec, 12);
  whole.encode("durationSec", platform::Value(12.5));
  EXPECT_EQ(platform::unarchiveObjectWithData<ActivityModel>(whole.archivedData())->durationSec,
            std::nullopt);
}

}  // namespace
}  // namespace norvale::cloud
