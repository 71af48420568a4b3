// The order list, its orders and their parts: decoded from a store reply,
// with the order's derived state, price, dates and days left, and the
// list's per-device lookups and trial answers.
#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>

#include "devices/devices_test_support.h"
#include "foundation/time_zone_scope.h"
#include "store/orders_model.h"

namespace norvale::store {
namespace {

using devices::testing::fixtureRecord;

// Each case fills a default order, so fields missing from the JSON keep their defaults.
OrderModel order(const char* json) {
  OrderModel o;
  cloud::fill(o, cloud::Json::parse(json));
  return o;
}

TEST(OrderRecords, DecodeFromTheOrderList) {
  // Reads the three-order fixture through the shared record loader.
  auto list = fixtureRecord<OrdersModel>("order_list.json");
  ASSERT_TRUE(list && list->orders);
  ASSERT_EQ(list->orders->size(), 3u);
  EXPECT_EQ(list->relDids, (std::vector<std::string>{"CAM1", "CAM2"}));

  const OrderModel& old = (*list->orders)[0];
  EXPECT_EQ(old._id, "order-old");
  EXPECT_TRUE(old.alarmVideo);
  EXPECT_EQ(old.devShareCount, 5);
  EXPECT_EQ(old.limitDevices, 4);
  EXPECT_EQ(old.genAlarmThumb, "1");
  EXPECT_EQ(old.version, "2");
  ASSERT_TRUE(old.product && old.product->plan && old.product->price);
  EXPECT_EQ(old.product->serviceMonths, "12");
  EXPECT_EQ(old.product->plan->_description, "Pro");
  ASSERT_TRUE(old.buyer);
  EXPECT_EQ(old.buyer->email, "a@example.test");
  ASSERT_TRUE(old.paypal);  // "paypal": {} gives a record with nothing in it
  EXPECT_EQ(cloud::recordToJson(*old.paypal).dump(), "{}");
  EXPECT_FALSE(old.zqcard);
  EXPECT_TRUE(old.isFullTimeOrder());
  EXPECT_TRUE(old.isIpcType());
  EXPECT_TRUE(old.isSubscription());
  EXPECT_FALSE(old.isPrepay());
  EXPECT_EQ(old.orderStatus(), OrderStatusEnum::isExpired);
  // A subscription's price is currency, amount, "/" and the period word.
  EXPECT_EQ(old.orderPrice(), "$9.99/monthly");
  EXPECT_EQ(old.subscriptionUnit(), "Monthly subscription");
  EXPECT_EQ(old.imageString(), "cloud-strage_plan_pro_");

  const OrderModel& cur = (*list->orders)[1];
  EXPECT_TRUE(cur.isFromZqcard());
  ASSERT_TRUE(cur.zqcard);
  EXPECT_EQ(cur.zqcard->no, "Z-77");
  EXPECT_TRUE(cur.isTrialPlan());
  EXPECT_FALSE(cur.isIpcType());
  EXPECT_TRUE(cur.isReallyCancelled());
  EXPECT_FALSE(cur.alarmVideo);
  EXPECT_EQ(cur.devShareCount, 3);
  EXPECT_EQ(cur.orderStatus(), OrderStatusEnum::isInUse);
  // A prepaid order shows only currency and amount, with no period.
  EXPECT_EQ(cur.orderPrice(), "€49");
  EXPECT_EQ(cur.orderUnit(), "yearly");
  EXPECT_EQ(cur.subscriptionUnit(), "One-time payment");
  EXPECT_EQ(cur.imageString(), "cloud-cloud-strage_plan_battery_extended_");
  EXPECT_EQ(cur.validTsEndTime(), std::nullopt);  // next billing "0" does not count
  EXPECT_EQ(cur.validityPeriod(), "-");

  // The list: an expired order that names the device first answers for it.
  EXPECT_TRUE(list->haveCloud());
  // CAM1's expired order supplies no storage URL but still answers the time zone.
  EXPECT_EQ(list->devCloudStorUrl("CAM1"), std::nullopt);
  EXPECT_EQ(list->devTzValue("CAM1"), "60");
  EXPECT_EQ(list->orderForDevice("CAM1"), &old);
  EXPECT_EQ(list->devCloudStorUrl("CAM2"), "https://rec2.example/api");
  EXPECT_EQ(list->devTzValue("CAM2"), "-300");
  EXPECT_EQ(list->orderForDevice("CAM2"), &cur);
  EXPECT_EQ(list->orderForDevice("CAM9"), nullptr);
  EXPECT_EQ(list->devTzValue(""), std::nullopt);  // an entry without "did" never matches
  EXPECT_FALSE(list->haveTrial());
  EXPECT_FALSE(list->isShowExperienceTips());
  EXPECT_FALSE(list->combineWithTrial());
  // The activity start date is written as short month name, dot and day.
  EXPECT_EQ(list->activityPolicy->startDateMMdd(), "May.7");
}

TEST(OrderRecords, StatusPriceAndPeriodTexts) {
  struct Case {
    const char* json;
    bool valid, canceled, expired;
    OrderStatusEnum status;
    const char* price;
    const char* unit;
    const char* subscription;
  };
  // Status "1" is in use, "2" is canceled and "3" is expired; "4" or no status matches none of
  // these yet still reads as expired. A missing currency shows "$" and a missing amount "0". The
  // units "quarter", "year" and "years" become quarterly or yearly, other unit text passes
  // through, empty stays empty and a missing unit reads "unknow". Prepay gives "One-time payment",
  // and an order without buyMode shows the unit text.
  const Case cases[] = {
      {R"({"status": "1", "product": {"buyMode": "subscription", "unit": "quarter",
           "price": {"currency": "$", "curAmount": "27"}}})",
       true, false, false, OrderStatusEnum::isInUse, "$27/quarterly", "quarterly", "Quarterly subscription"},
      {R"({"status": "2", "product": {"buyMode": "prepay", "unit": "year", "price": {"currency": "€", "curAmount": "49"}}})",
       false, true, false, OrderStatusEnum::isCanceled, "€49", "yearly", "One-time payment"},
      {R"({"status": "3", "product": {"buyMode": "subscription", "unit": "years"}})", false, false, true,
       OrderStatusEnum::isExpired, "$0/yearly", "yearly", "Yearly subscription"},
      {R"({"status": "4", "product": {"unit": "Month", "price": {"curAmount": "5"}}})", false, false, false,
       OrderStatusEnum::isExpired, "$5/Month", "Month", "Month"},
      {R"({"product": {"buyMode": "subscription", "unit": ""}})", false, false, false,
       OrderStatusEnum::isExpired, "$0/", "", ""},
      {R"({"product": {"buyMode": "subscription"}})", false, false, false, OrderStatusEnum::isExpired,
       "$0/unknow", "unknow", "unknow"},
      {R"({"status": "1"})", true, false, false, OrderStatusEnum::isInUse, "$0/unknow", "unknow", "unknow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const OrderModel o = order(c.json);
    EXPECT_EQ(o.isValid(), c.valid);
    EXPECT_EQ(o.isInUseCanceled(), c.canceled);
    EXPECT_EQ(o.isExpired(), c.expired);
    EXPECT_EQ(o.orderStatus(), c.status);
    EXPECT_EQ(o.orderPrice(), c.price);
    EXPECT_EQ(o.orderUnit(), c.unit);
    EXPECT_EQ(o.subscriptionUnit(), c.subscription);
  }
  // "4" has no status of its own, and the mapping also runs back to the raw code.
  EXPECT_EQ(orderStatusFromRaw("2"), OrderStatusEnum::isCanceled);
  EXPECT_EQ(orderStatusFromRaw("4"), std::nullopt);
  EXPECT_EQ(rawValue(OrderStatusEnum::isExpired), "3");
}

TEST(OrderRecords, DatesByZone) {
  struct Case {
    const char* zone;
    const char* json;
    const char* start;  // startTime("yyyy-MM-dd HH:mm")
    const char* period;
    std::optional<std::string> endTime;
  };
  // A positive nextBillingTs replaces validTsEnd as the end; "0" or "-5" do not count. The period
  // text leaves the start empty when it is missing and shows "-" when neither date can be written.
  const Case cases[] = {
      {"UTC", R"({"validTsStart": "1704067200000", "validTsEnd": "1706745600000"})", "2024-01-01 00:00",
       "2024.01.01-2024.02.01", "1706745600000"},
      {"America/New_York", R"({"validTsStart": "1704067200000", "validTsEnd": "1706745600000"})",
       "2023-12-31 19:00", "2023.12.31-2024.01.31", "1706745600000"},
      // Berlin in summer time: 22:30 UTC on 30 June is already 1 July.
      {"Europe/Berlin", R"({"validTsStart": "1719786600000", "paypal": {"nextBillingTs": "1722465000000"},
          "validTsEnd": "1"})",
       "2024-07-01 00:30", "2024.07.01-2024.08.01", "1722465000000"},
      {"UTC", R"({"validTsEnd": "1706745600000", "paypal": {"nextBillingTs": "0"}})", "", "-2024.02.01",
       "1706745600000"},
      {"UTC", R"({"validTsStart": "soon", "paypal": {"nextBillingTs": "-5"}})", "", "-", std::nullopt},
      {"UTC", R"({})", "", "-", std::nullopt},
      // Times beyond any calendar write nothing rather than stop.
      {"UTC", R"({"validTsStart": "1e300", "validTsEnd": "-1e300"})", "", "-", "-1e300"},
  };
  for (const auto& c : cases) {
    // Each case runs under its named zone for the rest of that loop pass.
    test::TimeZoneScope zone(c.zone);
    SCOPED_TRACE(std::string(c.zone) + " " + c.json);
    const OrderModel o = order(c.json);
    EXPECT_EQ(o.startTime("yyyy-MM-dd HH:mm"), c.start);
    EXPECT_EQ(o.validityPeriod(), c.period);
    EXPECT_EQ(o.validTsEndTime(), c.endTime);
  }
}

TEST(OrderRecords, DaysLeft) {
  const Date now{1704067200.5};  // 2024-01-01 00:00:00.5 UTC
  const std::int64_t ms = 1704067200500;
  // Builds a millisecond timestamp, as text, the given number of hours after now.
  auto at = [&](double hours) { return std::to_string(ms + static_cast<std::int64_t>(hours * 3600 * 1000)); };
  struct Case {
    std::string json;
    std::string days;
  };
  // Whole days are cut toward zero: 47 h gives 1 and 72 h gives 3. A past validTsEnd shows 0, but
  // a past nextBillingTs can go negative, so -36 h gives -1 while -12 h gives 0. An unreadable
  // nextBillingTs falls back to validTsEnd, and 24 h gives 1.
  const Case cases[] = {
      {R"({"validTsEnd": ")" + at(47) + R"("})", "1"},
      {R"({"validTsEnd": ")" + at(72) + R"(", "paypal": {"nextBillingTs": "0"}})", "3"},
      {R"({"validTsEnd": ")" + at(-47) + R"("})", "0"},
      {R"({"validTsEnd": ")" + at(0) + R"("})", "0"},
      {R"({"validTsEnd": "later"})", "0"},
      {R"({})", "0"},
      {R"({"paypal": {"nextBillingTs": ")" + at(-36) + R"("}, "validTsEnd": ")" + at(240) + R"("})", "-1"},
      {R"({"paypal": {"nextBillingTs": ")" + at(-12) + R"("}})", "0"},
      {R"({"paypal": {"nextBillingTs": ")" + at(49) + R"("}})", "2"},
      {R"({"paypal": {"nextBillingTs": "x"}, "validTsEnd": ")" + at(24) + R"("})", "1"},
      // Not a number of days at all: none left, and the process goes on.
      {R"({"paypal": {"nextBillingTs": "inf"}})", "0"},
      {R"({"validTsEnd": "nan"})", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(order(c.json.c_str()).leftMaturityDays(now), c.days) << c.json;

  // A time far beyond the 64-bit range: the whole days are written out.
  const std::string far = order(R"({"validTsEnd": "1e300"})").leftMaturityDays(now);
  // 1e300 ms is about 1.157e292 days, a whole number 293 digits long.
  EXPECT_EQ(far.size(), 293u);
  EXPECT_TRUE(far.starts_with("11574074074074")) << far;
  EXPECT_TRUE(std::all_of(far.begin(), far.end(), [](unsigned char ch) { return std::isdigit(ch); }));
}

TEST(OrderRecords, PicturesAndNamesByLevel) {
  struct Case {
    const char* json;
    const char* image;
    const char* back;
    const char* name;
  };
  // Level 4 shows the full-time picture only when supportDevTypes holds 1, and the pro picture
  // otherwise. Levels 1 and 3 without type 1 use battery pictures. Unknown levels such as 7 and -1
  // fall back to the pro picture and name.
  const Case cases[] = {
      {R"({"supportDevTypes": [1]})", "cloud-strage_plan_basic_", "cloud-strage_plan-bg-s_basic_",
       "Basic plan"},
      {R"({"supportDevTypes": [3, 1], "level": 2})", "cloud-strage_plan_extence_",
       "cloud-strage_plan-bg-s_extented_", "Extended plan"},
      {R"({"supportDevTypes": [1], "level": 4})", "cloud-strage_plan_full-time_",
       "cloud-strage_plan-bg-s_full_", "Basic Plus plan"},
      {R"({"supportDevTypes": [3], "level": 4})", "cloud-strage_plan_pro_", "cloud-strage_plan-bg-s_full_",
       "Basic Plus plan"},
      {R"({"level": 1})", "cloud-strage_plan_battery_basic_", "cloud-strage_plan-bg-s_basic_", "Basic plan"},
      {R"({"supportDevTypes": [3], "level": 3})", "cloud-strage_plan_battery_pro_",
       "cloud-strage_plan-bg-s_pro_", "Pro plan"},
      {R"({"supportDevTypes": [1], "level": 7})", "cloud-strage_plan_pro_", "cloud-strage_plan-bg-s_pro_",
       "Pro plan"},
      {R"({"level": -1})", "cloud-strage_plan_pro_", "cloud-strage_plan-bg-s_pro_", "Pro plan"},
  };
  for (const auto& c : cases) {
    const OrderModel o = order(c.json);
    EXPECT_EQ(o.imageString(), c.image) << c.json;
    EXPECT_EQ(o.backSmallBasicImageString(), c.back) << c.json;
    EXPECT_EQ(o.planName(), c.name) << c.json;
  }
}

TEST(OrderRecords, ListCloudAndTrials) {
  struct Case {
    const char* json;
    bool haveCloud, haveTrial, tips, combine;
  };
  // haveCloud holds when some order has status "1" or "2". Tips follow usedTrials being 0.
  // combineWithTrial follows the policy flag. haveTrial needs usedTrials 0 together with either no
  // policy flag set to false or the flag set to true, which an empty policy does not give.
  const Case cases[] = {
      {R"({"orders": [{"status": "3"}, {"status": "2"}]})", true, false, false, false},
      {R"({"orders": [{"status": "3"}, {}, {"status": "4"}]})", false, false, false, false},
      {R"({"orders": []})", false, false, false, false},
      {R"({"usedTrials": 0})", false, true, true, false},
      {R"({"usedTrials": 0, "activityPolicy": {"combineWithTrial": false}})", false, false, true, false},
      {R"({"usedTrials": 0, "activityPolicy": {}})", false, false, true, false},
      {R"({"usedTrials": 0, "activityPolicy": {"combineWithTrial": true}})", false, true, true, true},
      {R"({"usedTrials": 1, "activityPolicy": {"combineWithTrial": true}})", false, false, false, true},
  };
  for (const auto& c : cases) {
    OrdersModel list;
    cloud::fill(list, cloud::Json::parse(c.json));
    EXPECT_EQ(list.haveCloud(), c.haveCloud) << c.json;
    EXPECT_EQ(list.haveTrial(), c.haveTrial) << c.json;
    EXPECT_EQ(list.isShowExperienceTips(), c.tips) << c.json;
    EXPECT_EQ(list.combineWithTrial(), c.combine) << c.json;
  }
  OrdersModel skipping;
  cloud::fill(skipping, cloud::Json::parse(R"({"orders": [{"status": "1"},
      {"devices": [{"did": "D", "devCloudStorUrl": "https://a/api"}]},
      {"devices": [{"did": "D", "devCloudStorUrl": "https://b/api"}]}]})"));
  EXPECT_EQ(skipping.devCloudStorUrl("D"), "https://a/api");  // an order without devices is passed over
  // An empty list has no device entries, so every device lookup is empty.
  EXPECT_EQ(OrdersModel().devTzValue("D"), std::nullopt);
}

}  // namespace
}  // namespace norvale::store
