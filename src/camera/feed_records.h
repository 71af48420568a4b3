#pragma once
// A feeder's timers (feedTimingConfig, timingsModel) and the reply of the
// feed-log request (feedLogsModel, feedLogModel). Carried whole; nothing reads
// their fields. The lower-case type names are the service's own.
//
// Plain values filled once by the mapping; safe to read from any thread.
#include "camera/record_base.h"

namespace norvale::camera {

struct timingsModel : ResultModel {
  Text no;
  Text enable;
  Text type;
  Text startTime;
  Text repeatWeeks;
  Text onceTimestamp;
  Text feedQuantity;
  Text feedUnit;

  static constexpr auto fields() {
    using T = timingsModel;
    return std::make_tuple(field("no", &T::no), field("enable", &T::enable), field("type", &T::type),
                           field("startTime", &T::startTime), field("repeatWeeks", &T::repeatWeeks),
                           field("onceTimestamp", &T::onceTimestamp), field("feedQuantity", &T::feedQuantity),
                           field("feedUnit", &T::feedUnit));
  }
};

struct feedTimingConfig : ResultModel {
  std::optional<std::vector<timingsModel>> timings;
  static constexpr auto fields() { return std::make_tuple(field("timings", &feedTimingConfig::timings)); }
};

struct feedLogModel : ResultModel {
  Text did;
  Text cdate;
  Text ctime;
  Text cts;
  Text pts;
  Text ats;
  Text feedQuantity;
  Text feedUnit;
  Text performTs;
  Text performTz;
  Text performResult;
  Text expireViewAt;
  Text expireDelAt;

  static constexpr auto fields() {
    using L = feedLogModel;
    return std::make_tuple(field("did", &L::did), field("cdate", &L::cdate), field("ctime", &L::ctime),
                           field("cts", &L::cts), field("pts", &L::pts), field("ats", &L::ats),
                           field("feedQuantity", &L::feedQuantity), field("feedUnit", &L::feedUnit),
                           field("performTs", &L::performTs), field("performTz", &L::performTz),
                           field("performResult", &L::performResult), field("expireViewAt", &L::expireViewAt),
                           field("expireDelAt", &L::expireDelAt));
  }
};

struct feedLogsModel : ResultModel {
  std::optional<std::vector<feedLogModel>> feedLogs;
  Text ctime;

  static constexpr auto fields() {
    return std::make_tuple(field("feedLogs", &feedLogsModel::feedLogs),
                           field("ctime", &feedLogsModel::ctime));
  }
};

}  // namespace norvale::camera
