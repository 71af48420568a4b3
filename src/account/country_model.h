#pragma once
// One country entry of six texts, kept by the session store as JSON text;
// also archivable (class "CountryModel"; fields written in the order code,
// zht, en, locale, zhs, continent; on reading, only texts are taken).

#include <optional>
#include <string>
#include <tuple>

#include "cloud/record_archive.h"
#include "cloud/result_model.h"
#include "platform/keyed_archive.h"

namespace norvale::account {

struct CountryModel : cloud::ResultModel {
  std::optional<std::string> code;  // dialling code
  std::optional<std::string> zht;
  std::optional<std::string> en;
  std::optional<std::string> locale;
  std::optional<std::string> continent;
  std::optional<std::string> zhs;

  static constexpr auto fields() {
    using M = CountryModel;
    using cloud::field;
    return std::make_tuple(field("code", &M::code), field("zht", &M::zht), field("en", &M::en),
                           field("locale", &M::locale), field("continent", &M::continent),
                           field("zhs", &M::zhs));
  }

  static constexpr std::string_view archiveClassName = "CountryModel";
  void encodeWithCoder(platform::KeyedArchiver& coder) const { cloud::encodeFields(*this, coder); }
  static CountryModel initWithCoder(const platform::KeyedUnarchiver& coder) {
    return cloud::decodeFields<CountryModel>(coder);
  }
};

}  // namespace norvale::account
