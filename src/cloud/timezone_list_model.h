#pragma once
// The cloud's time-zone reference list, the reply of the portal's
// "v1/timezones": time zones and time-zone districts, each with its zone
// texts and a display text per language (Japanese under "jp"). The records
// interpret nothing; every field is absent until the reply gives it.
//
// Each record is also kept as a keyed archive under its own class name,
// every field under its key, display texts included, so that a stored list
// comes back whole. On reading, a value of another kind leaves its field
// absent, and a list with one element of another class is absent as a whole.
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cloud/record_archive.h"
#include "cloud/result_model.h"

namespace norvale::cloud {

struct TimezoneModel : ResultModel {
  using Text = std::optional<std::string>;
  Text tzGmt, tzName, tzString, tzUtc, tzValue;
  Text en, zh, fr, de, es, pt, jp, it, ko, tr;

  static constexpr auto fields() {
    using M = TimezoneModel;
    return std::make_tuple(
        field("tzGmt", &M::tzGmt), field("tzName", &M::tzName), field("tzString", &M::tzString),
        field("tzUtc", &M::tzUtc), field("tzValue", &M::tzValue), field("en", &M::en), field("zh", &M::zh),
        field("fr", &M::fr), field("de", &M::de), field("es", &M::es), field("pt", &M::pt),
        field("jp", &M::jp), field("it", &M::it), field("ko", &M::ko), field("tr", &M::tr));
  }

  static constexpr std::string_view archiveClassName = "TimezoneModel";
  void encodeWithCoder(platform::KeyedArchiver& coder) const { encodeFields(*this, coder); }
  static TimezoneModel initWithCoder(const platform::KeyedUnarchiver& coder) {
    return decodeFields<TimezoneModel>(coder);
  }
};

struct TZDistrictModel : ResultModel {
  using Text = std::optional<std::string>;
  Text tzName, tzUtc;
  Text en, zh, fr, de, es, pt, jp, it, ko, tr;

  static constexpr auto fields() {
    using M = TZDistrictModel;
    return std::make_tuple(field("tzName", &M::tzName), field("tzUtc", &M::tzUtc), field("en", &M::en),
                           field("zh", &M::zh), field("fr", &M::fr), field("de", &M::de), field("es", &M::es),
                           field("pt", &M::pt), field("jp", &M::jp), field("it", &M::it), field("ko", &M::ko),
                           field("tr", &M::tr));
  }

  static constexpr std::string_view archiveClassName = "TZDistrictModel";
  void encodeWithCoder(platform::KeyedArchiver& coder) const { encodeFields(*this, coder); }
  static TZDistrictModel initWithCoder(const platform::KeyedUnarchiver& coder) {
    return decodeFields<TZDistrictModel>(coder);
  }
};

struct TimezoneListModel : ResultModel {
  std::optional<std::string> version;
  std::optional<std::vector<TimezoneModel>> timeZones;
  std::optional<std::vector<TZDistrictModel>> tzDistricts;

  static constexpr auto fields() {
    using M = TimezoneListModel;
    return std::make_tuple(field("version", &M::version), field("timeZones", &M::timeZones),
                           field("tzDistricts", &M::tzDistricts));
  }

  static constexpr std::string_view archiveClassName = "TimezoneListModel";
  void encodeWithCoder(platform::KeyedArchiver& coder) const { encodeFields(*this, coder); }
  static TimezoneListModel initWithCoder(const platform::KeyedUnarchiver& coder) {
    return decodeFields<TimezoneListModel>(coder);
  }
};

}  // namespace norvale::cloud
