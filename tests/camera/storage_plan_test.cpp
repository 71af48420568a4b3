/*
 * Checks storage and plan records: the card state chosen from a status digit, the text for a full
 * card's action, empty-object defaults, and whether cloud and protection plans are in service at a
 * fixed instant. Plan ends are millisecond text read with strict decimal rules, so anything beyond
 * plain digits with an optional fraction counts as not in service.
 */
#include <gtest/gtest.h>

#include "camera/plan_records.h"
#include "camera/storage_records.h"
#include "camera_test_support.h"

namespace norvale::camera {
namespace {

template <class R>
R read(const char* text) {
  return cloud::recordFromText<R>(text).value_or(R{});
}

TEST(TfCardConfig, CardStateFromStatusText) {
  // Only the exact texts "2" to "6" map to a state; "1", "0", "7", padding, names and absence all
  // give NoCard.
  const std::vector<std::pair<std::optional<std::string>, TFStatus>> cases{
      {std::nullopt, TFStatus::NoCard},
      {"1", TFStatus::NoCard},
      {"2", TFStatus::Normal},
      {"3", TFStatus::Error},
      {"4", TFStatus::Deleting},
      {"5", TFStatus::Formatting},
      {"6", TFStatus::NotSupportFileSystem},
      {"7", TFStatus::NoCard},
      {"0", TFStatus::NoCard},
      {"", TFStatus::NoCard},
      {" 2", TFStatus::NoCard},
      {"Normal", TFStatus::NoCard},
  };
  for (const auto& [status, expected] : cases) {
    TfCardConfig card;
    card.status = status;
    EXPECT_EQ(card.tfCardStatus(), expected) << status.value_or("<absent>");
  }
  EXPECT_EQ(rawValue(TFStatus::NotSupportFileSystem), "6");
  EXPECT_EQ(tfStatusFromRaw("4"), TFStatus::Deleting);
  // The raw lookup is exact too: "02" does not match "2".
  EXPECT_FALSE(tfStatusFromRaw("02"));
}

TEST(LocalStorConfig, FullCardActionOnlyForExactlyOne) {
  // Only exactly "1" selects the cover text; every other value, absence included, selects the stop
  // text.
  EXPECT_EQ(LocalStorConfig::cardWriteMode("1"), test::L("set_tfcard_full_action_cover"));
  for (const char* other : {"01", " 1", "0", "", "2"})
    EXPECT_EQ(LocalStorConfig::cardWriteMode(other), test::L("set_tfcard_full_action_stop")) << other;
  EXPECT_EQ(LocalStorConfig::cardWriteMode(std::nullopt), test::L("set_tfcard_full_action_stop"));
}

TEST(LocalStorConfig, EmptyObjectHasNoValues) {
  const auto l = read<LocalStorConfig>("{}");
  EXPECT_FALSE(l.enable);
  EXPECT_FALSE(l.policies);
  EXPECT_FALSE(l.remoteTFUrl);
}

constexpr double kNowSeconds = 1765500000.0;  // a fixed instant in 2025
// Passed to serviceIsVaild so the results do not depend on the clock.
const Date kNow{kNowSeconds};

TEST(CloudStorPlan, InServiceNeedsProductCodeAndFutureEnd) {
  struct Case {
    const char* name;
    std::optional<std::string> sku, end;
    bool expected;
  };
  // The end must be strictly after now, in milliseconds: 1765500000 × 1000 = 1765500000000, so
  // that exact value fails and one more passes. 4102444800 read as milliseconds lies before now.
  // The sku must hold some character other than spaces and tabs.
  const std::vector<Case> cases{
      {"future end", "cloud", "1765500000001", true},
      {"far future", "cloud", "4102444800000", true},
      {"fractional end just after", "cloud", "1765500000000.5", true},
      {"end equals now", "cloud", "1765500000000", false},
      {"past end", "cloud", "1765499999999", false},
      {"end in seconds", "cloud", "4102444800", false},
      {"no end", "cloud", std::nullopt, false},
      {"empty end", "cloud", "", false},
      {"not a number", "cloud", "soon", false},
      {"infinity", "cloud", "inf", false},
      {"infinity spelt out", "cloud", "Infinity", false},
      {"nan", "cloud", "nan", false},
      {"hex", "cloud", "0xFFFFFFFFFFFF", false},
      {"hex float", "cloud", "0x1p60", false},
      {"exponent", "cloud", "1e20", false},
      {"leading space", "cloud", " 4102444800000", false},
      {"no sku", std::nullopt, "4102444800000", false},
      {"empty sku", "", "4102444800000", false},
      {"blank sku", "  \t", "4102444800000", false},
      {"sku of a line break counts", "\n", "4102444800000", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CloudStorPlan plan;
    plan.sku = c.sku;
    plan.validTsEnd = c.end;
    EXPECT_EQ(plan.serviceIsVaild(kNow), c.expected);
  }
}

TEST(ProtectionPlan, InServiceWithoutProductCode) {
  // ProtectionPlan needs no sku, and its end follows the same strict rules.
  ProtectionPlan plan;
  plan.validTsEnd = "1765500000001";
  EXPECT_TRUE(plan.serviceIsVaild(kNow));
  plan.validTsEnd = "inf";
  EXPECT_FALSE(plan.serviceIsVaild(kNow));
  plan.validTsEnd = "1765500000000";
  EXPECT_FALSE(plan.serviceIsVaild(kNow));
  plan.validTsEnd = "4102444800000";
  EXPECT_TRUE(plan.serviceIsVaild());  // against the real clock, until 2100
}

TEST(CloudStorConfig, EnableReadsAsGiven) {
  EXPECT_FALSE(read<CloudStorConfig>("{}").enable);
  // enable comes back as true when given the number 1.
  EXPECT_EQ(read<CloudStorConfig>(R"({"enable": 1})").enable, true);
}

}  // namespace
}  // namespace norvale::camera
