// deps: norvale::store
// Feeds arbitrary bytes to the store's reply records: each reply type through
// the envelope and the record mapping, then every derived price, period,
// date, day count and lookup, and the removal bodies built back from them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "cloud/result_model.h"
#include "store/cloud_recording_records.h"
#include "store/orders_model.h"
#include "store/payment_records.h"
#include "store/plan_list_records.h"
#include "store/transaction_records.h"

namespace {

using namespace norvale::store;
using norvale::Date;
using norvale::cloud::Json;

// Every derived answer of one bucket is asked for and thrown away; only faults count.
void bucketAnswers(const BucketModel& b, Date now) {
  (void)b.yearPrice();
  (void)b.curValidFloatAmount();
  (void)b.comparedLaterPrice(12);
  (void)b.comparedLaterPrice(INT64_MIN);
  (void)b.continousType();
  (void)b.currency(), (void)b.bucketUnit(), (void)b.newBucketUnit();
  (void)b.unitPricePerMonth(), (void)b.oriPricePerMonth();
  (void)b.serviceLength(), (void)b.monthsLength();
  (void)b.validityPeriod(now);
  // Both flag combinations of getRef are tried, but only when a plan is present.
  if (b.plan) (void)b.plan->getRef(true, false), (void)b.plan->getRef(false, true);
}

// Every derived answer of one order is asked for against the given clock; results are thrown away.
void orderAnswers(const OrderModel& o, Date now, std::string_view id) {
  (void)o.orderStatus(), (void)o.orderPrice(), (void)o.orderUnit(), (void)o.subscriptionUnit();
  (void)o.startTime("yyyy-MM-dd HH:mm"), (void)o.validTsEndTime(), (void)o.validityPeriod();
  (void)o.leftMaturityDays(now);
  (void)o.imageString(), (void)o.backSmallBasicImageString(), (void)o.planName();
  (void)o.isIpcType(), (void)o.isReallyCancelled(), (void)o.isFullTimeOrder();
  if (o.devices)
    for (const auto& d : *o.devices) (void)d.did.value_or(std::string(id));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // With exceptions off, bad JSON gives a discarded value, and every mapping below still sees it.
  const Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  double seconds = 1704067200.0;
  // With at least eight bytes, those bytes replace the default seconds as a host-order double, so
  // the clock can be NaN, infinite or huge.
  if (size >= sizeof seconds) std::memcpy(&seconds, data, sizeof seconds);
  const Date now{seconds};
  // The lookup id is the first eight bytes of the input, or fewer when the input is shorter.
  const std::string id(text.substr(0, 8));

  if (auto plans = norvale::cloud::parse<CloudPlansModel>(j).record) {
    (void)plans->haveTrial(), (void)plans->isShowExperienceTips(), (void)plans->combineWithTrial();
    if (plans->activityPolicy)
      (void)plans->activityPolicy->startDateMMdd(), (void)plans->activityPolicy->endDateMMdd();
    if (plans->plans)
      for (const auto& p : *plans->plans) {
        (void)p.lowestBucket(), (void)p.imageString(), (void)p.batteryBackBigBasicImageString(),
            (void)p.planName();
        // Each bucket plan is dereferenced as it comes from bucketPlans.
        for (const auto& b : p.bucketPlans()) bucketAnswers(*b, now);
      }
  }
  // Orders are looked up by the same input-derived id that orderAnswers uses as a fallback.
  if (auto orders = norvale::cloud::parse<OrdersModel>(j).record) {
    (void)orders->haveCloud(), (void)orders->haveTrial(), (void)orders->isShowExperienceTips();
    (void)orders->devCloudStorUrl(id), (void)orders->devTzValue(id), (void)orders->orderForDevice(id);
    if (orders->orders)
      for (const auto& o : *orders->orders) orderAnswers(o, now, id);
  }
  // Only transaction lists that are present are walked, asking each entry for its start time.
  if (auto transactions = norvale::cloud::parse<TransactionsModel>(j).record;
      transactions && transactions->transactions)
    for (const auto& t : *transactions->transactions) (void)t.transactionStartTime();
  (void)norvale::cloud::parse<PayModel>(j);
  (void)norvale::cloud::parse<CloudStorageGroupModel>(j);
  (void)norvale::cloud::parse<GroupCalendarModel>(j);
  // The removal bodies are built back from the read records and written out as text; the text is
  // thrown away.
  if (auto mark = norvale::cloud::parse<CloudStorageDeleModel>(j).record) (void)removalMark(*mark).dump();
  if (auto day = norvale::cloud::parse<CloudStorageDeleRealDayModel>(j).record)
    (void)removalDays(*day).dump();
  return 0;
}
