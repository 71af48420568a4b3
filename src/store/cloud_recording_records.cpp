/*
 * Turns the removal records into JSON pieces of a request body. Each absent optional becomes JSON
 * null through orNull, except a battery camera's start, which becomes an empty string. removalDays
 * wraps its one day object in a one-element array.
 */
#include "store/cloud_recording_records.h"

namespace norvale::store {

namespace {

template <class T>
cloud::OrderedJson orNull(const std::optional<T>& value) {
  // The value is converted as its own type, so a double stays a JSON number and a string stays
  // JSON text.
  return value ? cloud::OrderedJson(*value) : cloud::OrderedJson(nullptr);
}

}  // namespace

cloud::OrderedJson removalMark(const CloudStorageDeleModel& mark) {
  cloud::OrderedJson out = cloud::OrderedJson::object();
  out["groupId"] = orNull(mark.groupId);
  out["tsStart"] = orNull(mark.tsStart);
  out["tsEnd"] = orNull(mark.tsEnd);
  return out;
}

cloud::OrderedJson removalDays(const CloudStorageDeleRealDayModel& day) {
  cloud::OrderedJson one = cloud::OrderedJson::object();
  one["dayStartTs"] = orNull(day.dayStartTs);
  one["dayEndTs"] = orNull(day.dayEndTs);
  return cloud::OrderedJson::array({one});
}

cloud::OrderedJson removalList(const std::optional<std::vector<BatteryCamDeleModel>>& list) {
  cloud::OrderedJson out = cloud::OrderedJson::array();
  if (!list) return out;
  for (const auto& entry : *list) out.push_back(cloud::OrderedJson{{"tsStart", entry.tsStart.value_or("")}});
  return out;
}

}  // namespace norvale::store
