#pragma once
// The records of the per-camera cloud-recording client: the recording groups
// of one day, the days that have recordings (both also answered by a
// camera's memory-card service), and the marks a caller builds to say what a
// removal removes. The records interpret nothing; every field starts absent.
//
// The removal marks are written into a request body by the functions below,
// not by the generic mapping: absent members go out as JSON null (or "" for a
// battery camera's mark), and the mark's delIndex never goes out.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cloud/json_mapping.h"
#include "cloud/result_model.h"

namespace norvale::store {

using cloud::field;
using cloud::ResultModel;

struct CloudStorageModel : ResultModel {
  std::optional<std::string> intraPicture;
  std::optional<std::string> m3u8Url;
  std::optional<std::string> fps;
  std::optional<std::string> encryptMode;
  std::optional<std::string> sessionKey;
  std::optional<std::string> tsStart;
  std::optional<std::string> tsEnd;
  std::optional<std::string> expireViewAt;
  std::optional<std::string> groupId;
  std::optional<std::string> recordType;

  static constexpr auto fields() {
    using M = CloudStorageModel;
    return std::make_tuple(field("intraPicture", &M::intraPicture), field("m3u8Url", &M::m3u8Url),
                           field("fps", &M::fps), field("encryptMode", &M::encryptMode),
                           field("sessionKey", &M::sessionKey), field("tsStart", &M::tsStart),
                           field("tsEnd", &M::tsEnd), field("expireViewAt", &M::expireViewAt),
                           field("groupId", &M::groupId), field("recordType", &M::recordType));
  }
};

// The reply of "v1/group-list" and "v1/group-list-ex".
struct CloudStorageGroupModel : ResultModel {
  std::optional<std::vector<CloudStorageModel>> groups;

  static constexpr auto fields() { return std::make_tuple(field("groups", &CloudStorageGroupModel::groups)); }
};

// The reply of "v1/group-calendar" and "v1/group-calendar-ex".
struct GroupCalendarModel : ResultModel {
  std::optional<std::vector<std::string>> cdates;

  static constexpr auto fields() { return std::make_tuple(field("cdates", &GroupCalendarModel::cdates)); }
};

// A start or an end mark of a removal.
struct CloudStorageDeleModel : ResultModel {
  std::optional<std::string> groupId;
  std::optional<double> tsStart;
  std::optional<double> tsEnd;
  std::optional<double> delIndex;  // no request sends it

  static constexpr auto fields() {
    using M = CloudStorageDeleModel;
    return std::make_tuple(field("groupId", &M::groupId), field("tsStart", &M::tsStart),
                           field("tsEnd", &M::tsEnd), field("delIndex", &M::delIndex));
  }
};

// The day of a removal.
struct CloudStorageDeleRealDayModel : ResultModel {
  std::optional<double> dayStartTs;
  std::optional<double> dayEndTs;

  static constexpr auto fields() {
    using M = CloudStorageDeleRealDayModel;
    return std::make_tuple(field("dayStartTs", &M::dayStartTs), field("dayEndTs", &M::dayEndTs));
  }
};

// One recording to remove from a battery camera's memory card.
struct BatteryCamDeleModel : ResultModel {
  std::optional<std::string> tsStart;

  static constexpr auto fields() { return std::make_tuple(field("tsStart", &BatteryCamDeleModel::tsStart)); }
};

// {"groupId", "tsStart", "tsEnd"}, absent members as null.
cloud::OrderedJson removalMark(const CloudStorageDeleModel& mark);
// [{"dayStartTs", "dayEndTs"}], absent members as null.
cloud::OrderedJson removalDays(const CloudStorageDeleRealDayModel& day);
// [{"tsStart": text}, ...] in order, "" for an absent start; [] for none.
cloud::OrderedJson removalList(const std::optional<std::vector<BatteryCamDeleModel>>& list);

}  // namespace norvale::store
