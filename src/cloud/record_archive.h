#pragma once
// Keyed archives of records that keep every field under its own key and in
// its own kind: the field table that maps the record from JSON also says what
// the archive holds, so one writer and one reader serve them all. On reading,
// a value of another kind leaves the field absent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "cloud/json_mapping.h"
#include "platform/keyed_archive.h"

namespace norvale::cloud {
namespace archive_detail {

template <class T>
struct ListOf : std::false_type {};
template <class T>
struct ListOf<std::vector<T>> : std::true_type {
  using Element = T;
};

template <class V>
void encodeField(platform::KeyedArchiver& coder, std::string_view key, const std::optional<V>& value) {
  if constexpr (platform::Archivable<V>) {
    if (value) coder.encodeObject(key, *value);
  } else if constexpr (ListOf<V>::value) {
    if (value) coder.encodeObjects(key, *value);
  } else {
    coder.encodeIfPresent(key, value);
  }
}

template <class V>
std::optional<V> decodeField(const platform::KeyedUnarchiver& coder, std::string_view key) {
  if constexpr (platform::Archivable<V>) {
    return coder.decodeObject<V>(key);
  } else if constexpr (ListOf<V>::value) {
    return coder.decodeObjects<typename ListOf<V>::Element>(key);
  } else if constexpr (std::is_same_v<V, std::string>) {
    return coder.decodeText(key);
  } else if constexpr (std::is_same_v<V, bool>) {
    return coder.decodeBool(key);
  } else {
    static_assert(std::is_same_v<V, std::int64_t>,
                  "an archived field is text, a Boolean, an integer or records");
    return coder.decodeInteger(key);
  }
}

}  // namespace archive_detail

template <Record R>
void encodeFields(const R& record, platform::KeyedArchiver& coder) {
  std::apply([&](const auto&... f) { (archive_detail::encodeField(coder, f.key, record.*(f.member)), ...); },
             R::fields());
}

template <Record R>
R decodeFields(const platform::KeyedUnarchiver& coder) {
  R record;
  std::apply(
      [&](const auto&... f) {
        ((record.*(f.member) = archive_detail::decodeField<
              typename std::remove_cvref_t<decltype(record.*(f.member))>::value_type>(coder, f.key)),
         ...);
      },
      R::fields());
  return record;
}

}  // namespace norvale::cloud
