#pragma once
// The activity banners of the start-up reply: one ActivityModel per banner,
// with its image addresses (AdvUrlsModel) and title style (TitleStyleModel).
// The records interpret nothing; every field is absent until the reply gives it.
// Sub-records are shared when a record is copied.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "cloud/result_model.h"

namespace norvale::cloud {

struct AdvUrlsModel : ResultModel {
  std::optional<std::string> large;
  std::optional<std::string> medial;  // the service's spelling of "medium"
  std::optional<std::string> small;

  static constexpr auto fields() {
    using M = AdvUrlsModel;
    return std::make_tuple(field("large", &M::large), field("medial", &M::medial), field("small", &M::small));
  }
};

struct TitleStyleModel : ResultModel {
  std::optional<std::string> color;

  static constexpr auto fields() { return std::make_tuple(field("color", &TitleStyleModel::color)); }
};

struct ActivityModel : ResultModel {
  std::optional<std::string> title;
  std::shared_ptr<const AdvUrlsModel> iosAdvUrls;
  std::shared_ptr<const TitleStyleModel> titleStyle;
  std::optional<std::string> clickUrl;
  std::optional<std::string> clickUrlTitle;
  std::optional<std::string> startDate;
  std::optional<std::string> endDate;
  std::optional<std::string> publishTime;
  std::optional<std::int64_t> durationSec;
  std::optional<std::string> startTimestamp;
  std::optional<std::string> endTimestamp;

  static constexpr auto fields() {
    using M = ActivityModel;
    return std::make_tuple(field("title", &M::title), field("iosAdvUrls", &M::iosAdvUrls),
                           field("titleStyle", &M::titleStyle), field("clickUrl", &M::clickUrl),
                           field("clickUrlTitle", &M::clickUrlTitle), field("startDate", &M::startDate),
                           field("endDate", &M::endDate), field("publishTime", &M::publishTime),
                           field("durationSec", &M::durationSec), field("startTimestamp", &M::startTimestamp),
                           field("endTimestamp", &M::endTimestamp));
  }
};

}  // namespace norvale::cloud
