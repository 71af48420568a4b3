#pragma once
// The activity banners of the start-up reply: one ActivityModel per banner,
// with its image addresses (AdvUrlsModel) and title style (TitleStyleModel).
// The records interpret nothing; every field is absent until the reply gives it.
// Sub-records are shared when a record is copied.
//
// Each record also has a keyed-archive form (platform/keyed_archive.h): every
// field under its own name, nested records in their own archived form; on
// reading, a value of another kind leaves that field absent.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "cloud/result_model.h"
#include "platform/keyed_archive.h"

namespace norvale::cloud {

struct AdvUrlsModel : ResultModel {
  std::optional<std::string> large;
  std::optional<std::string> medial;  // the service's spelling of "medium"
  std::optional<std::string> small;

  static constexpr auto fields() {
    using M = AdvUrlsModel;
    return std::make_tuple(field("large", &M::large), field("medial", &M::medial), field("small", &M::small));
  }

  static constexpr std::string_view archiveClassName = "AdvUrlsModel";
  void encodeWithCoder(platform::KeyedArchiver& coder) const;
  static AdvUrlsModel initWithCoder(const platform::KeyedUnarchiver& coder);
};

struct TitleStyleModel : ResultModel {
  std::optional<std::string> color;

  static constexpr auto fields() { return std::make_tuple(field("color", &TitleStyleModel::color)); }

  static constexpr std::string_view archiveClassName = "TitleStyleModel";
  void encodeWithCoder(platform::KeyedArchiver& coder) const;
  static TitleStyleModel initWithCoder(const platform::KeyedUnarchiver& coder);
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

  static constexpr std::string_view archiveClassName = "ActivityModel";
  void encodeWithCoder(platform::KeyedArchiver& coder) const;
  static ActivityModel initWithCoder(const platform::KeyedUnarchiver& coder);
};

}  // namespace norvale::cloud
