// The plan, price and period records and the plan list: decoded from a
// store reply, with their derived prices, texts and trial answers.
#include <cmath>

#include <gtest/gtest.h>

#include "devices/devices_test_support.h"
#include "foundation/time_zone_scope.h"
#include "store/plan_list_records.h"

namespace norvale::store {
namespace {

using devices::testing::fixtureRecord;

// Fills a default BucketModel from the given JSON through cloud::fill, so keys the JSON lacks stay
// as a fresh record has them; the table tests below rely on that for their absent-price and
// absent-month rows.
BucketModel bucket(const cloud::Json& j) {
  BucketModel b;
  cloud::fill(b, j);
  return b;
}

// Decodes the plan_list.json fixture as a CloudPlansModel and checks the raw fields first, then
// the answers derived from them: period order, lowest period, trial flags and activity dates.
TEST(PlanListRecords, DecodeFromTheStoreReply) {
  auto list = fixtureRecord<CloudPlansModel>("plan_list.json");
  ASSERT_TRUE(list);
  ASSERT_TRUE(list->trial);
  // The trial start comes back as text, not as a number.
  EXPECT_EQ(list->trial->tsStart, "1700000000000");
  EXPECT_EQ(list->totalTrials, 1);
  EXPECT_EQ(list->usedTrials, 0);
  ASSERT_TRUE(list->activityPolicy);
  EXPECT_EQ(list->activityPolicy->combineWithTrial, true);
  // usersScopeTypes keeps the scope numbers in the order the reply lists them.
  EXPECT_EQ(list->activityPolicy->usersScopeTypes, (std::vector<std::int64_t>{1, 2}));
  ASSERT_TRUE(list->plans);
  ASSERT_EQ(list->plans->size(), 2u);

  const CloudPlanModel& basic = (*list->plans)[0];
  EXPECT_EQ(basic._id, "plan-basic");
  EXPECT_EQ(basic.level, 1);
  // payModes keeps the reply's order as well.
  EXPECT_EQ(basic.payModes, (std::vector<std::string>{"paypal", "zqcard"}));
  ASSERT_TRUE(basic.monthly && basic.quarterly && basic.yearly);
  ASSERT_TRUE(basic.monthly->plan);
  EXPECT_EQ(basic.monthly->plan->_description, "Basic monthly");  // read from "description"
  ASSERT_TRUE(basic.monthly->plan->refs);
  EXPECT_EQ(basic.monthly->plan->refs->size(), 2u);
  EXPECT_EQ(basic.monthly->imageString, "img-m");
  EXPECT_EQ(basic.quarterly->serviceMonths, 3.0f);  // sent as text
  // The continuation kind is read per period: in this fixture the monthly period is Optional while
  // quarterly and yearly are Continuous.
  EXPECT_EQ(basic.monthly->continousType(), ContinuousType::Optional);
  EXPECT_EQ(basic.quarterly->continousType(), ContinuousType::Continuous);
  EXPECT_EQ(basic.yearly->continousType(), ContinuousType::Continuous);
  // Currency and original amount come back exactly as the fixture writes them, with the comma left
  // in place.
  EXPECT_EQ(basic.monthly->currency(), "€");
  EXPECT_EQ(basic.monthly->oriAmount(), "12,99");

  // yearly, quarterly, monthly; the monthly per-month price cannot be
  // worked out ("9,99"), counts as -1 and so leaves no lowest period.
  const auto buckets = basic.bucketPlans();
  ASSERT_EQ(buckets.size(), 3u);
  EXPECT_EQ(buckets[0], basic.yearly);
  EXPECT_EQ(buckets[1], basic.quarterly);
  EXPECT_EQ(buckets[2], basic.monthly);
  EXPECT_EQ(basic.lowestBucket(), nullptr);

  const CloudPlanModel& pro = (*list->plans)[1];
  // The pro plan has no quarterly period, so bucketPlans leaves it out rather than keeping an
  // empty slot, and yearly still comes before monthly.
  EXPECT_EQ(pro.bucketPlans(), (std::vector<std::shared_ptr<const BucketModel>>{pro.yearly, pro.monthly}));
  // Every period the pro plan lists has a usable price, so a lowest period exists and it is
  // yearly.
  EXPECT_EQ(pro.lowestBucket(), pro.yearly);

  // The fixture has an activity policy that combines with the trial and no trial used yet, so all
  // four answers are true.
  EXPECT_TRUE(list->havePolicy());
  EXPECT_TRUE(list->combineWithTrial());
  EXPECT_TRUE(list->haveTrial());
  EXPECT_TRUE(list->isShowExperienceTips());
  // Both activity dates are shown as a month abbreviation, a dot and the day.
  EXPECT_EQ(list->activityPolicy->startDateMMdd(), "Mar.05");
  EXPECT_EQ(list->activityPolicy->endDateMMdd(), "Dec.31");
}

// Each row parses one bucket and checks every derived price and text against it; the rows walk
// through missing keys, zero, fractions, negatives and month counts far beyond any integer.
TEST(PlanRecords, BucketPricesAndTexts) {
  struct Case {
    const char* json;
    float yearPrice;  // NaN: not a number
    // Absent where curValidFloatAmount must give nothing, as when there is no price or its text
    // does not parse.
    std::optional<float> curValid;
    // The month count handed to comparedLaterPrice, which scales the current price from
    // serviceMonths to this many months.
    std::optional<std::int64_t> laterMonths;
    // Expected later price: with serviceMonths 3, curAmount "30" and 12 months, 30 / 3 * 12 = 120;
    // with no usable price it is 0, and it is absent when laterMonths is absent or serviceMonths
    // is missing or 0.
    std::optional<float> later;
    const char* perMonth;
    const char* oriPerMonth;
    const char* serviceLength;
    const char* monthsLength;
  };
  // Expected year price for serviceMonths 0, where the yearly scaling divides by zero; the loop
  // checks it with isinf instead of EXPECT_FLOAT_EQ.
  const float inf = INFINITY;
  // Sample traces: serviceMonths 3 and curAmount "30" give 30 / 3 * 12 = 120 a year and "10.00" a
  // month, and oriAmount "33" gives "11.00". "9,99" still reads as 9.99 for the year price
  // (119.88) but leaves the per-month text "unknow". Without serviceMonths the price counts as one
  // month's (5 * 12 = 60). A count from 0 up to one month is written in days, 0.5 * 30 = 15 and
  // 0.1 * 30 = 3.
  const Case cases[] = {
      {R"({"serviceMonths": 1, "price": {"curAmount": "9,99", "oriAmount": "12,99"}})", 119.88f, 9.99f, 3,
       29.97f, "unknow", "unknow", "month", "1 monthly"},
      {R"({"serviceMonths": 3, "price": {"curAmount": "30", "oriAmount": "33"}})", 120.0f, 30.0f, 12, 120.0f,
       "10.00", "11.00", "quarter", "3 months"},
      {R"({"serviceMonths": 3, "price": {"curAmount": "29.99"}})", 119.96f, 29.99f, 1, 29.99f / 3.0f, "10.00",
       "unknow", "quarter", "3 months"},
      {R"({"price": {"curAmount": "5"}})", 60.0f, 5.0f, 3, std::nullopt, "unknow", "unknow", "unknow",
       "unknow"},
      {R"({"serviceMonths": 3, "price": {"curAmount": "5"}})", 20.0f, 5.0f, std::nullopt, std::nullopt,
       "1.67", "unknow", "quarter", "3 months"},
      {R"({"serviceMonths": 0, "price": {"curAmount": "5"}})", inf, 5.0f, 3, std::nullopt, "unknow", "unknow",
       "0.0 months", "0 days"},
      {R"({"serviceMonths": 12, "price": {"curAmount": "99"}})", 99.0f, 99.0f, 12, 99.0f, "8.25", "unknow",
       "year", "12 months"},
      {R"({"serviceMonths": 2})", 0.0f, std::nullopt, 4, 0.0f, "unknow", "unknow", "2 months", "2 months"},
      {R"({"serviceMonths": 6, "price": {"curAmount": "60"}})", 120.0f, 60.0f, 12, 120.0f, "10.00", "unknow",
       "6.0months", "6 months"},
      {R"({"serviceMonths": 6.5})", 0.0f, std::nullopt, 13, 0.0f, "unknow", "unknow", "6.5months",
       "6 months"},
      {R"({"serviceMonths": 11})", 0.0f, std::nullopt, std::nullopt, std::nullopt, "unknow", "unknow",
       "11.0months", "11 months"},
      {R"({"serviceMonths": 24, "price": {"curAmount": "-48"}})", -24.0f, -48.0f, 12, -24.0f, "-2.00",
       "unknow", "24.0 months", "24 months"},
      {R"({"serviceMonths": 0.5})", 0.0f, std::nullopt, 1, 0.0f, "unknow", "unknow", "0.5 months", "15 days"},
      {R"({"serviceMonths": 0.1})", 0.0f, std::nullopt, 1, 0.0f, "unknow", "unknow", "0.1 months", "3 days"},
      {R"({"serviceMonths": 1.5})", 0.0f, std::nullopt, 3, 0.0f, "unknow", "unknow", "1.5 months",
       "1 months"},
      {R"({"serviceMonths": -2})", 0.0f, std::nullopt, 1, 0.0f, "unknow", "unknow", "-2.0 months",
       "-2 months"},
      {R"({"serviceMonths": -0.5})", 0.0f, std::nullopt, 1, 0.0f, "unknow", "unknow", "-0.5 months",
       "0 months"},
      // A month count far beyond any integer: its whole part is written out, never cast.
      {R"({"serviceMonths": 1e30, "price": {"curAmount": "1e30"}})", 12.0f, 1e30f, 1, 1.0f, "1.00", "unknow",
       "1e+30 months", "1000000015047466219876688855040 months"},
      {R"({"serviceMonths": 3e38, "price": {"curAmount": "abc", "currency": "CHF"}})", 0.0f, std::nullopt, 1,
       0.0f, "unknow", "unknow", "3e+38 months", "300000000549775575777803994281145270272 months"},
  };
  // serviceLength names 1, 3 and 12 months as month, quarter and year; in these rows 6, 6.5 and 11
  // get one decimal with no space before months, 0, 0.5, 1.5, 24 and the negatives one decimal and
  // a space, and 2 reads "2 months". monthsLength keeps only the whole part, 1.5 giving "1
  // months".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const BucketModel b = bucket(cloud::Json::parse(c.json));
    // An infinite expectation is checked only for being infinite.
    if (std::isinf(c.yearPrice))
      EXPECT_TRUE(std::isinf(b.yearPrice()));
    else
      EXPECT_FLOAT_EQ(b.yearPrice(), c.yearPrice);
    if (c.curValid) {
      ASSERT_TRUE(b.curValidFloatAmount());
      EXPECT_FLOAT_EQ(*b.curValidFloatAmount(), *c.curValid);
    } else {
      EXPECT_FALSE(b.curValidFloatAmount());
    }
    const auto later = b.comparedLaterPrice(c.laterMonths);
    if (c.later) {
      ASSERT_TRUE(later);
      EXPECT_FLOAT_EQ(*later, *c.later);
    } else {
      EXPECT_FALSE(later);
    }
    EXPECT_EQ(b.unitPricePerMonth(), c.perMonth);
    EXPECT_EQ(b.oriPricePerMonth(), c.oriPerMonth);
    EXPECT_EQ(b.serviceLength(), c.serviceLength);
    EXPECT_EQ(b.monthsLength(), c.monthsLength);
  }
  // An empty record falls back to "$" as currency and "unknow" for both amounts.
  const BucketModel bare = bucket(cloud::Json::object());
  EXPECT_EQ(bare.currency(), "$");
  EXPECT_EQ(bare.oriAmount(), "unknow");
  EXPECT_EQ(bare.curAmount(), "unknow");
}

// Checks the unit spellings, the reference lookup by trial and continuation, the raw continuation
// names, and how Plan writes its description back to JSON.
TEST(PlanRecords, UnitsAndReferences) {
  struct Unit {
    std::optional<std::string> unit;
    const char* bucketUnit;
    const char* newBucketUnit;
  };
  // Only the lowercase forms listed map: month and monthly to monthly, quarter to quarterly, years
  // to yearly with "Billed annually" as the new text; "Month", "week" and the empty string pass
  // through unchanged, and an absent unit gives "unknow".
  const Unit units[] = {
      {std::nullopt, "unknow", "unknow"},
      {"month", "monthly", "Billed monthly"},
      {"monthly", "monthly", "Billed monthly"},
      {"Month", "Month", "Month"},
      {"quarter", "quarterly", "Billed quarterly"},
      {"years", "yearly", "Billed annually"},
      {"week", "week", "week"},
      {"", "", ""},
  };
  for (const auto& u : units) {
    BucketModel b;
    b.unit = u.unit;
    EXPECT_EQ(b.bucketUnit(), u.bucketUnit) << u.unit.value_or("(absent)");
    EXPECT_EQ(b.newBucketUnit(), u.newBucketUnit) << u.unit.value_or("(absent)");
  }

  // Two entries are plain fixed, one has no type, and the two continuous ones differ in case and
  // in the trial suffix.
  Plan plan;
  cloud::fill(plan,
              cloud::Json::parse(R"({"refs": [{"id": "a", "type": "fixed"}, {"id": "b", "type": "fixed"},
      {"id": "c"}, {"id": "d", "type": "infinite+trial"}, {"id": "e", "type": "Infinite"}]})"));
  struct Ref {
    bool trial, continuous;
    const char* id;  // null: none
  };
  // The first matching entry wins, so the plain lookup gets "a" and not "b"; there is no
  // "fixed+trial" entry, and "Infinite" with a capital does not count as continuous, so those two
  // lookups find nothing.
  for (const Ref& r :
       {Ref{false, false, "a"}, Ref{true, true, "d"}, Ref{true, false, nullptr}, Ref{false, true, nullptr}}) {
    const RefsModel* got = plan.getRef(r.trial, r.continuous);
    if (r.id) {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got->id, r.id);
      EXPECT_GE(got, plan.refs->data());  // one of the plan's own entries
    } else {
      EXPECT_EQ(got, nullptr) << r.trial << r.continuous;
    }
  }
  // Type matching is case-sensitive: "Fixed" is not fixed, and "fixed+trial" is not plain fixed,
  // so the plain lookup finds nothing.
  Plan capital;
  cloud::fill(capital, cloud::Json::parse(R"({"refs": [{"type": "Fixed"}, {"type": "fixed+trial"}]})"));
  EXPECT_EQ(capital.getRef(false, false), nullptr);
  // A plan with no refs at all gives null.
  EXPECT_EQ(Plan().getRef(true, true), nullptr);
  // The description is written under "description" and not under its field name.
  EXPECT_EQ(cloud::recordToJson(capital).dump().find("_description"), std::string::npos);
  Plan described;
  described._description = "d";
  EXPECT_EQ(cloud::recordToJson(described)["description"], "d");

  // Raw names are case-sensitive both ways: "Optional" parses, "optional" does not, and Continuous
  // writes as "infinite".
  EXPECT_EQ(continuousTypeFromRaw("infinite"), ContinuousType::Continuous);
  EXPECT_EQ(continuousTypeFromRaw("Optional"), ContinuousType::Optional);
  EXPECT_EQ(continuousTypeFromRaw("optional"), std::nullopt);
  EXPECT_EQ(rawValue(ContinuousType::Continuous), "infinite");
}

// Checks validityPeriod as a start and end day in the process time zone: the start is the local
// day of the given instant, and the end adds whole months only, clamped to the last day of a
// shorter month.
TEST(PlanRecords, ValidityPeriodByZoneAndMonths) {
  struct Case {
    const char* zone;
    double now_s;
    const char* json;
    const char* period;
  };
  // 31 January plus one month ends on 29 February in 2024; 1.9 months counts as 1, and 0.5 or no
  // count at all ends on the start day.
  const Case cases[] = {
      {"UTC", 1704456000, R"({"serviceMonths": 6})", "2024.01.05-2024.07.05"},
      {"UTC", 1706702400, R"({"serviceMonths": 1})", "2024.01.31-2024.02.29"},
      {"UTC", 1706702400, R"({"serviceMonths": 1.9})", "2024.01.31-2024.02.29"},
      {"UTC", 1706702400, R"({})", "2024.01.31-2024.01.31"},
      {"UTC", 1706702400, R"({"serviceMonths": 0.5})", "2024.01.31-2024.01.31"},
      // A negative count never ends before it starts.
      {"UTC", 1706702400, R"({"serviceMonths": -1})", "2024.01.31-2024.01.31"},
      {"UTC", 1706702400, R"({"serviceMonths": -25})", "2024.01.31-2024.01.31"},
      // Beyond any calendar: no end, and no wrapped integer.
      {"UTC", 1706702400, R"({"serviceMonths": 1e30})", "2024.01.31-"},
      // The local day decides: 2024-01-31 06:00 UTC is still 30 January in Los Angeles.
      {"America/Los_Angeles", 1706680800, R"({"serviceMonths": 1})", "2024.01.30-2024.02.29"},
      // Across the spring change to summer time: 2024-03-30 23:30 UTC is 31 March in Berlin.
      {"Europe/Berlin", 1711841400, R"({"serviceMonths": 1})", "2024.03.31-2024.04.30"},
      {"Pacific/Auckland", 1711841400, R"({"serviceMonths": 12})", "2024.03.31-2025.03.31"},
  };
  for (const auto& c : cases) {
    // Each row runs under its own zone, held by TimeZoneScope for that one iteration.
    test::TimeZoneScope zone(c.zone);
    EXPECT_EQ(bucket(cloud::Json::parse(c.json)).validityPeriod(Date{c.now_s}), c.period)
        << c.zone << " " << c.json;
  }
}

// Checks the image names and texts picked by plan level, the choice of lowest period, and the
// trial and tips answers.
TEST(PlanListRecords, LevelsLowestPeriodAndTrials) {
  struct Level {
    std::optional<std::int64_t> level;
    const char* image;
    const char* ipcBack;
    const char* batteryBack;
    const char* name;
    const char* segment;
  };
  // An absent level reads as basic, 2 as extended, and 3, 7 and -1 as pro; only the battery
  // background splits 3 from the other pro levels, using "bg" where 7 and -1 use "bg-s".
  const Level levels[] = {
      {std::nullopt, "cloud-strage_plan_basic_", "cloud-strage_plan-bg_basic_",
       "cloud-strage_battery-bg_basic_", "Basic plan", "Basic"},
      {1, "cloud-strage_plan_basic_", "cloud-strage_plan-bg_basic_", "cloud-strage_battery-bg_basic_",
       "Basic plan", "Basic"},
      {2, "cloud-strage_plan_extence_", "cloud-strage_plan-bg_extented_", "cloud-strage_battery-bg_extented_",
       "Extended plan", "Extended"},
      {3, "cloud-strage_plan_pro_", "cloud-strage_plan-bg_pro_", "cloud-strage_battery-bg_pro_", "Pro plan",
       "Pro"},
      {7, "cloud-strage_plan_pro_", "cloud-strage_plan-bg_pro_", "cloud-strage_battery-bg-s_pro_", "Pro plan",
       "Pro"},
      {-1, "cloud-strage_plan_pro_", "cloud-strage_plan-bg_pro_", "cloud-strage_battery-bg-s_pro_",
       "Pro plan", "Pro"},
  };
  for (const auto& l : levels) {
    CloudPlanModel plan;
    plan.level = l.level;
    // -100 only labels the trace when the level is absent.
    SCOPED_TRACE(l.level.value_or(-100));
    EXPECT_EQ(plan.imageString(), l.image);
    EXPECT_EQ(plan.ipcBackBigBasicImageString(), l.ipcBack);
    EXPECT_EQ(plan.batteryBackBigBasicImageString(), l.batteryBack);
    EXPECT_EQ(plan.planName(), l.name);
    EXPECT_EQ(plan.planSegmentName(), l.segment);
  }

  struct Lowest {
    const char* json;
    const char* pick;  // "yearly", "quarterly", "monthly" or null
  };
  // Per-month prices: 99 / 12 = 8.25 beats 9 and 9.99; 119.88 / 12 = 9.99 ties monthly and yearly
  // is kept; 100 / 12 = 8.333… lies just above 8.33 yet yearly is still chosen; 120 / 12 = 10
  // loses to 24 / 3 = 8. One unpriced period, or no period at all, leaves no pick.
  const Lowest lowest[] = {
      {R"({"yearly": {"serviceMonths": 12, "price": {"curAmount": "99"}},
           "quarterly": {"serviceMonths": 3, "price": {"curAmount": "27"}},
           "monthly": {"serviceMonths": 1, "price": {"curAmount": "9.99"}}})",
       "yearly"},
      {R"({"yearly": {"serviceMonths": 12, "price": {"curAmount": "119.88"}},
           "monthly": {"serviceMonths": 1, "price": {"curAmount": "9.99"}}})",
       "yearly"},
      {R"({"yearly": {"serviceMonths": 12, "price": {"curAmount": "100"}},
           "monthly": {"serviceMonths": 1, "price": {"curAmount": "8.33"}}})",
       "yearly"},
      {R"({"yearly": {"serviceMonths": 12, "price": {"curAmount": "120"}},
           "quarterly": {"serviceMonths": 3, "price": {"curAmount": "24"}}})",
       "quarterly"},
      {R"({"yearly": {"serviceMonths": 12, "price": {"curAmount": "99"}}, "monthly": {"serviceMonths": 1}})",
       nullptr},
      {R"({})", nullptr},
  };
  // fill on a default plan leaves the periods the JSON omits unset, which is how rows with fewer
  // periods are built.
  for (const auto& l : lowest) {
    CloudPlanModel plan;
    cloud::fill(plan, cloud::Json::parse(l.json));
    const auto pick = plan.lowestBucket();
    if (!l.pick) {
      EXPECT_EQ(pick, nullptr) << l.json;
      continue;
    }
    const std::string which = l.pick;
    EXPECT_EQ(pick, which == "yearly"      ? plan.yearly
                    : which == "quarterly" ? plan.quarterly
                                           : plan.monthly)
        << l.json;
  }

  struct Trial {
    const char* json;
    bool haveTrial;
    bool tips;
  };
  // haveTrial is true while usedTrials is 0 or absent, except that a trial carrying tsStart with
  // usedTrials absent counts as used; an activity policy turns it off unless combineWithTrial is
  // true. Tips follow haveTrial, but stay on under a policy that does not combine.
  const Trial trials[] = {
      {R"({"usedTrials": 0})", true, true},
      {R"({"usedTrials": 1})", false, false},
      {R"({"usedTrials": 1, "trial": {}})", false, false},
      {R"({})", true, true},
      {R"({"trial": {"days": "7"}})", true, true},
      {R"({"trial": {"tsStart": "1"}})", false, false},
      {R"({"usedTrials": 0, "trial": {"tsStart": "1"}})", true, true},
      {R"({"usedTrials": 0, "activityPolicy": {}})", false, true},
      {R"({"usedTrials": 0, "activityPolicy": {"combineWithTrial": false}})", false, true},
      {R"({"usedTrials": 0, "activityPolicy": {"combineWithTrial": true}})", true, true},
      {R"({"usedTrials": 2, "activityPolicy": {"combineWithTrial": true}})", false, false},
  };
  for (const auto& t : trials) {
    CloudPlansModel list;
    cloud::fill(list, cloud::Json::parse(t.json));
    EXPECT_EQ(list.haveTrial(), t.haveTrial) << t.json;
    EXPECT_EQ(list.isShowExperienceTips(), t.tips) << t.json;
  }
}

// Checks the month-and-day text of activity dates, then the defaults and the JSON output of the
// activity and trial records.
TEST(ActivityRecords, DatesAndTrialRecord) {
  struct Case {
    std::optional<std::string> date;
    std::optional<std::string> text;
  };
  // Dashed and compact dates both work; the day keeps its written digits, so "2021-5-7" gives
  // "May.7"; month 13, a missing day or a bare year give nothing.
  const Case cases[] = {
      {std::nullopt, std::nullopt}, {"2021-03-05", "Mar.05"}, {"20210305", "Mar.05"},
      {"2021-12-31", "Dec.31"},     {"2021-5-7", "May.7"},    {"2021-13-01", std::nullopt},
      {"2021-03", std::nullopt},    {"2021", std::nullopt},
  };
  for (const auto& c : cases) {
    CloudStorActivity a;
    a.startDate = c.date;
    a.endDate = c.date;
    EXPECT_EQ(a.startDateMMdd(), c.text) << c.date.value_or("(absent)");
    EXPECT_EQ(a.endDateMMdd(), c.text) << c.date.value_or("(absent)");
  }
  // A policy without combineWithTrial reads it as false.
  CloudStorActivity none;
  cloud::fill(none, cloud::Json::parse(R"({"subject": "s"})"));
  EXPECT_FALSE(none.combineWithTrial);

  CloudStorTrial trial;
  cloud::fill(trial, cloud::Json::parse(R"({"days": 7})"));
  EXPECT_EQ(trial.days, 7);
  // Only the set field is written; the unset ones leave no null keys.
  EXPECT_EQ(cloud::recordToJson(trial).dump(), R"({"days":7})");
}

}  // namespace
}  // namespace norvale::store
