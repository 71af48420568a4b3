/*
 * Turns a promotion's start and end dates into month-and-day text through the calendar helper,
 * giving none when a date is absent or the helper returns empty text.
 */
#include "store/activity_records.h"

#include "foundation/calender_util.h"

namespace norvale::store {

namespace {

std::optional<std::string> monthAndDay(const std::optional<std::string>& date) {
  if (!date) return std::nullopt;
  std::string text = CalenderUtil::dateDescMonAndDay(*date);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> CloudStorActivity::startDateMMdd() const { return monthAndDay(startDate); }

std::optional<std::string> CloudStorActivity::endDateMMdd() const { return monthAndDay(endDate); }

}  // namespace norvale::store
