// The recording, payment and transaction records: decoded from replies,
// the removal marks as they go into a request body, and the transaction
// time as local text per time zone.
#include <gtest/gtest.h>

#include "devices/devices_test_support.h"
#include "foundation/time_zone_scope.h"
#include "store/cloud_recording_records.h"
#include "store/payment_records.h"
#include "store/transaction_records.h"

namespace norvale::store {
namespace {

using devices::testing::fixtureRecord;

// Decodes the group_list.json fixture, checks replies whose lists are missing or empty, and checks
// the JSON bodies built from removal marks.
TEST(RecordingRecords, DecodeAndRemovalBodies) {
  auto list = fixtureRecord<CloudStorageGroupModel>("group_list.json");
  ASSERT_TRUE(list && list->groups);
  ASSERT_EQ(list->groups->size(), 2u);
  const CloudStorageModel& g = (*list->groups)[0];
  EXPECT_EQ(g.fps, "15");  // a number where text is expected
  EXPECT_EQ(g.m3u8Url, "https://rec.example/1.m3u8");
  EXPECT_EQ(g.expireViewAt, "1706745600000");
  EXPECT_EQ(g.recordType, "alarm");
  EXPECT_EQ((*list->groups)[1].groupId, "G2");
  // The second group has no tsStart, and it decodes as absent.
  EXPECT_FALSE((*list->groups)[1].tsStart);

  // A result without groups still gives a record, with groups left absent.
  auto noGroups = cloud::parse<CloudStorageGroupModel>(cloud::Json::parse(R"({"status":"ok","result":{}})"));
  ASSERT_TRUE(noGroups.record);
  EXPECT_FALSE(noGroups.record->groups);
  // An empty cdates array is kept as a present, empty list, unlike a missing one.
  auto emptyDays =
      cloud::parse<GroupCalendarModel>(cloud::Json::parse(R"({"status":"ok","result":{"cdates":[]}})"));
  ASSERT_TRUE(emptyDays.record && emptyDays.record->cdates);
  EXPECT_TRUE(emptyDays.record->cdates->empty());

  struct Mark {
    CloudStorageDeleModel mark;
    const char* body;
  };
  CloudStorageDeleModel onlyGroup;
  onlyGroup.groupId = "G1";
  CloudStorageDeleModel full = onlyGroup;
  full.tsStart = 1704067200000.0;
  full.tsEnd = 1704067260000.5;
  CloudStorageDeleModel indexed = full;
  indexed.delIndex = 4;
  // removalMark always writes all three keys, with null for each unset one, writes times as floats
  // and leaves delIndex out, so the indexed mark has the same body as the full one.
  for (const Mark& m :
       {Mark{onlyGroup, R"({"groupId":"G1","tsStart":null,"tsEnd":null})"},
        Mark{full, R"({"groupId":"G1","tsStart":1704067200000.0,"tsEnd":1704067260000.5})"},
        Mark{indexed, R"({"groupId":"G1","tsStart":1704067200000.0,"tsEnd":1704067260000.5})"},
        Mark{CloudStorageDeleModel(), R"({"groupId":null,"tsStart":null,"tsEnd":null})"}})
    EXPECT_EQ(removalMark(m.mark).dump(), m.body);

  CloudStorageDeleRealDayModel day;
  day.dayStartTs = 1704067200;
  // removalDays wraps the day in a one-element array; the unset end is written as null.
  EXPECT_EQ(removalDays(day).dump(), R"([{"dayStartTs":1704067200.0,"dayEndTs":null}])");

  BatteryCamDeleModel a, b;
  a.tsStart = "1704067200";
  // Each entry writes its tsStart, as an empty string when unset; no list and an empty list both
  // give [].
  EXPECT_EQ(removalList(std::vector<BatteryCamDeleModel>{a, b}).dump(),
            R"([{"tsStart":"1704067200"},{"tsStart":""}])");
  EXPECT_EQ(removalList(std::nullopt).dump(), "[]");
  EXPECT_EQ(removalList(std::vector<BatteryCamDeleModel>{}).dump(), "[]");
}

// Decodes the pay.json fixture's two provider parts, then a reply that carries only a pay mode.
TEST(PaymentRecords, DecodeEachProvider) {
  auto pay = fixtureRecord<PayModel>("pay.json");
  ASSERT_TRUE(pay);
  EXPECT_EQ(pay->payMode, "paypal");
  ASSERT_TRUE(pay->paypal && pay->alipay);
  EXPECT_EQ(pay->paypal->approvalUrl, "https://pay.example/approve?t=1");
  // subscribeUrl is not in the fixture and stays unset.
  EXPECT_FALSE(pay->paypal->subscribeUrl);
  EXPECT_EQ(pay->paypal->orderId, "O-9");
  EXPECT_EQ(pay->alipay->orderString, "a=b&c=d");
  EXPECT_EQ(pay->alipay->gatewayUrl, "https://gw.alipay.example");

  auto modeOnly =
      cloud::parse<PayModel>(cloud::Json::parse(R"({"status":"ok","result":{"payMode":"alipay"}})"));
  ASSERT_TRUE(modeOnly.record);
  EXPECT_EQ(modeOnly.record->payMode, "alipay");
  // Without provider objects in the reply neither provider record is made.
  EXPECT_FALSE(modeOnly.record->paypal);
  EXPECT_FALSE(modeOnly.record->alipay);
}

// Decodes the transactions.json fixture, then turns transactionTime into local text in several
// zones.
TEST(TransactionRecords, DecodeAndLocalStartTime) {
  auto list = fixtureRecord<TransactionsModel>("transactions.json");
  ASSERT_TRUE(list && list->transactions);
  ASSERT_EQ(list->transactions->size(), 2u);
  const TransactionModel& t = (*list->transactions)[0];
  EXPECT_EQ(t.planName, "Pro");
  EXPECT_EQ(t.amountValue, "9.99");
  ASSERT_TRUE(t.transaction);
  const TransactionDesModel& d = *t.transaction;
  ASSERT_TRUE(d.amount && d.fee_amount && d.net_amount);
  EXPECT_EQ(d.fee_amount->value, "0.59");
  EXPECT_FALSE(d.net_amount->currency);
  EXPECT_EQ(d.payer_email, "p@example.test");
  EXPECT_EQ(d.transaction_type, "sale");
  // Only the snake_case keys fill the detail.
  EXPECT_EQ(cloud::recordToJson(d).dump().find("feeAmount"), std::string::npos);

  // A result with no transactions key gives a record whose list is absent.
  auto none = cloud::parse<TransactionsModel>(cloud::Json::parse(R"({"status":"ok","result":{}})"));
  ASSERT_TRUE(none.record);
  EXPECT_FALSE(none.record->transactions);

  struct Case {
    const char* zone;
    std::optional<std::string> time;
    std::optional<std::string> local;
  };
  // transactionStartTime honours the written offset and then shows local time: 10:20:30 at +0800
  // is 02:20:30 UTC, so 21:20:30 the day before in New York at -5. A date alone, epoch digits or
  // no time give nothing.
  const Case cases[] = {
      {"Etc/GMT-1", "2020-03-01T10:20:30+0800", "2020-03-01 03:20:30"},  // one hour east of UTC
      {"UTC", "2020-03-01T10:20:30+0800", "2020-03-01 02:20:30"},
      {"America/New_York", "2020-03-01T10:20:30+0800", "2020-02-29 21:20:30"},
      {"Australia/Sydney", "2020-03-01T10:20:30+0800", "2020-03-01 13:20:30"},  // summer time, +11
      {"Europe/Berlin", "2020-07-01T10:20:30+0800", "2020-07-01 04:20:30"},     // summer time, +2
      {"Europe/Berlin", "2020-01-01T10:20:30+0800", "2020-01-01 03:20:30"},
      {"UTC", "2020-03-01T10:20:30Z", "2020-03-01 10:20:30"},
      {"UTC", "2020-03-01", std::nullopt},
      {"UTC", "1583029230", std::nullopt},
      {"UTC", std::nullopt, std::nullopt},
  };
  // Each row runs under its own zone for that iteration.
  for (const auto& c : cases) {
    test::TimeZoneScope zone(c.zone);
    TransactionModel m;
    m.transactionTime = c.time;
    EXPECT_EQ(m.transactionStartTime(), c.local) << c.zone << " " << c.time.value_or("(absent)");
  }
  // The fixture's second transaction holds only a date, the form that yields no local time.
  EXPECT_EQ((*list->transactions)[1].transactionTime, "2020-03-01");
}

}  // namespace
}  // namespace norvale::store
