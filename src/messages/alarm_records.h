#pragma once
// Reply records of the alarm operations of both message centres: the
// account-wide summary and survey (AlarmsModel), a camera's calendar
// (AlarmsCalendarModel) and alarm list (AlarmListModel), and one alarm with
// its picture, clip and recognition entries. JSON keys equal the field names.
//
// AlarmModel's derived answers read process-wide state at each call (the
// object-store rewrite flag of AppVariable, NetAPI's object-store domains,
// the device list's type of the alarm's camera) and cache nothing.
// Plain values; any thread, as the state they read is locked by its owner.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cloud/result_model.h"

namespace norvale::messages {

using cloud::field;

// The three alarm kinds, known only by their codes.
enum class AlarmType : std::int64_t { kind1 = 1, kind2 = 2, kind4 = 4 };
std::optional<AlarmType> alarmTypeFromRaw(std::int64_t raw);

// One picture or clip entry; `tags` is one text compared as a whole.
struct AlarmSummaryModel : cloud::ResultModel {
  std::optional<std::string> tags;
  std::optional<std::string> url;
  static constexpr auto fields() {
    return std::make_tuple(field("tags", &AlarmSummaryModel::tags), field("url", &AlarmSummaryModel::url));
  }
};

struct cognitivesModel : cloud::ResultModel {
  std::optional<std::string> value;
  std::optional<std::int64_t> confidence;
  std::optional<std::string> type;
  static constexpr auto fields() {
    using M = cognitivesModel;
    return std::make_tuple(field("value", &M::value), field("confidence", &M::confidence),
                           field("type", &M::type));
  }
};

struct AlarmModel : cloud::ResultModel {
  std::optional<std::string> did;
  std::optional<std::string> ats;
  std::optional<std::string> ctime;  // "yyyyMMddHHmmss", local time
  std::optional<std::vector<AlarmSummaryModel>> avs;
  std::optional<std::vector<cognitivesModel>> cognitives;
  std::optional<std::string> cdate;
  std::optional<std::string> cts;
  std::optional<std::string> duration;
  std::optional<std::vector<AlarmSummaryModel>> images;
  std::optional<std::string> tsStart;
  std::optional<std::string> tsEnd;
  std::optional<std::string> groupId;
  bool haveRead = false;
  std::optional<std::int64_t> triggerSource;

  static constexpr auto fields() {
    using M = AlarmModel;
    return std::make_tuple(field("did", &M::did), field("ats", &M::ats), field("ctime", &M::ctime),
                           field("avs", &M::avs), field("cognitives", &M::cognitives),
                           field("cdate", &M::cdate), field("cts", &M::cts), field("duration", &M::duration),
                           field("images", &M::images), field("tsStart", &M::tsStart),
                           field("tsEnd", &M::tsEnd), field("groupId", &M::groupId),
                           field("haveRead", &M::haveRead), field("triggerSource", &M::triggerSource));
  }

  // Read unless `ats` is exactly "0"; then the kept flag decides.
  bool alarmHaveRead() const;
  // The first "thumbnail" or "original" entry's address (the two rank
  // equally), moved to the delegate domain while the rewrite flag is set.
  std::optional<std::string> coverImage() const;
  // The first "video" entry's address. While the rewrite flag is set, a
  // segment address (".ts") moves to the delegate domain and any other gets
  // the "b2cdn=true" query item.
  std::optional<std::string> videoUrl() const;
  // For the battery doorbells (types 6 and 5) the kind of `triggerSource`
  // (1 when missing or unknown); 1 for every other camera. Looks the camera
  // up in the shared device list, which keeps a record for an unknown id.
  AlarmType alarmType() const;
  // `ctime` read as local time and written with `formatter`; "" when it
  // cannot be.
  std::string alertTime(std::string_view formatter) const;
};

struct AlarmsModel : cloud::ResultModel {
  std::optional<std::vector<AlarmModel>> alarms;
  static constexpr auto fields() { return std::make_tuple(field("alarms", &AlarmsModel::alarms)); }
};

struct AlarmsCalendarModel : cloud::ResultModel {
  std::optional<std::vector<std::string>> cdates;
  static constexpr auto fields() { return std::make_tuple(field("cdates", &AlarmsCalendarModel::cdates)); }
};

struct AlarmListModel : cloud::ResultModel {
  std::optional<std::vector<AlarmModel>> alarms;
  std::optional<std::string> cts;
  std::optional<std::string> ctime;
  static constexpr auto fields() {
    using M = AlarmListModel;
    return std::make_tuple(field("alarms", &M::alarms), field("cts", &M::cts), field("ctime", &M::ctime));
  }
};

}  // namespace norvale::messages
