#pragma once
// One country entry of six texts, kept by the session store as JSON text;
// also archivable (class "CountryModel"; fields written in the order code,
// zht, en, locale, zhs, continent; on reading, only texts are taken).

#include <optional>
#include <string>
#include <tuple>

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
  void encodeWithCoder(platform::KeyedArchiver& coder) const {
    coder.encodeIfPresent("code", code);
    coder.encodeIfPresent("zht", zht);
    coder.encodeIfPresent("en", en);
    coder.encodeIfPresent("locale", locale);
    coder.encodeIfPresent("zhs", zhs);
    coder.encodeIfPresent("continent", continent);
  }
  static CountryModel initWithCoder(const platform::KeyedUnarchiver& coder) {
    CountryModel m;
    m.code = coder.decodeText("code");
    m.zht = coder.decodeText("zht");
    m.en = coder.decodeText("en");
    m.locale = coder.decodeText("locale");
    m.zhs = coder.decodeText("zhs");
    m.continent = coder.decodeText("continent");
    return m;
  }
};

}  // namespace norvale::account
