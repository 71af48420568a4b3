/*
 * Implements the floodlight's time-window readings: a default window, start and end as clock text,
 * and picking windows "1" and "2" through one numbered lookup.
 */
#include "camera/lighting_records.h"

#include <utility>

#include "camera/record_text.h"

namespace norvale::camera {
namespace {

std::optional<TimePolicy> windowNumbered(const std::optional<std::vector<TimePolicy>>& windows,
                                         std::string_view number, bool lastOtherwise) {
  if (!windows || windows->empty()) return std::nullopt;
  for (const TimePolicy& w : *windows)
    if (w.no == number) return w;
  // Fallback when no number matches: with windows "3" and "4", timePolice1 gives "3" and
  // timePolice2 gives "4".
  return lastOtherwise ? windows->back() : windows->front();
}

}  // namespace

TimePolicy TimePolicy::createDefault(std::string no) {
  TimePolicy window;
  window.no = std::move(no);
  return window;
}

std::optional<std::string> TimePolicy::formatStartTime() const { return windowTimeText(startTime); }

std::optional<std::string> TimePolicy::formatEndTime() const { return windowTimeText(endTime); }

std::optional<TimePolicy> FloodlightConfig::timePolice1() const {
  return windowNumbered(timePolicies, "1", false);
}

std::optional<TimePolicy> FloodlightConfig::timePolice2() const {
  return windowNumbered(timePolicies, "2", true);
}

}  // namespace norvale::camera
