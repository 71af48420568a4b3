#pragma once
// The one JSON-to-record mapping every cloud record goes through.
//
// A record declares its fields once, in the order they go on the wire:
//
//   struct StreamModel : ResultModel {
//     std::optional<std::string> url;
//     std::optional<int32_t> quality;
//     bool isMain = false;                  // declared default
//     std::optional<bool> switch_;          // key is a C++ keyword
//     static constexpr auto fields() {
//       return std::make_tuple(field("url", &StreamModel::url),
//                              field("quality", &StreamModel::quality),
//                              field("isMain", &StreamModel::isMain),
//                              field("switch", &StreamModel::switch_));
//     }
//   };
//
// A derived record extends its base's table with std::tuple_cat(Base::fields(), ...).
//
// Reading (fill, recordFromJson, recordFromText) never throws on any input:
// - a missing key or JSON null leaves the field as it was (its default);
// - text fields also take numbers, written in shortest decimal form;
// - integer and real fields also take decimal text read as the text helpers
//   read numbers (toInt, toDouble: whole text, C locale, one optional sign),
//   finite and in range; integer fields also take integral reals;
// - Booleans take true/false and the numbers 0 and 1;
// - any other kind leaves the field at its default; a list or dictionary is
//   taken only when every element reads, so a field is never half-filled.
// Writing (recordToJson, recordToText) follows the table's order and omits
// absent optionals, null shared records and non-finite reals.
//
// Supported field types: bool, integers, float, double, std::string,
// nlohmann::json (kept as is), records, std::optional<T>,
// std::shared_ptr<T> / std::shared_ptr<const T> (shared sub-records),
// std::vector<T> and std::map<std::string, T> of any of these.

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/string_helpers.h"

namespace norvale::cloud {

using Json = nlohmann::json;                 // replies are parsed into this
using OrderedJson = nlohmann::ordered_json;  // bodies are written in this (key order kept)

template <class R, class M>
struct Field {
  std::string_view key;
  M R::*member;
};

template <class R, class M>
constexpr Field<R, M> field(std::string_view key, M R::*member) {
  return {key, member};
}

template <class T>
concept Record = requires {
  T::fields();
};

template <class J>
concept JsonValue = std::same_as<J, Json> || std::same_as<J, OrderedJson>;

// Converts between the two JSON flavours without a text round trip.
template <JsonValue Out, JsonValue In>
Out convertJson(const In& in) {
  if constexpr (std::same_as<Out, In>) {
    return in;
  } else {
    switch (in.type()) {
      case nlohmann::detail::value_t::object: {
        Out out = Out::object();
        for (auto it = in.begin(); it != in.end(); ++it) out[it.key()] = convertJson<Out>(it.value());
        return out;
      }
      case nlohmann::detail::value_t::array: {
        Out out = Out::array();
        for (const auto& e : in) out.push_back(convertJson<Out>(e));
        return out;
      }
      case nlohmann::detail::value_t::string:
        return Out(in.template get_ref<const std::string&>());
      case nlohmann::detail::value_t::boolean:
        return Out(in.template get<bool>());
      case nlohmann::detail::value_t::number_integer:
        return Out(in.template get<std::int64_t>());
      case nlohmann::detail::value_t::number_unsigned:
        return Out(in.template get<std::uint64_t>());
      case nlohmann::detail::value_t::number_float:
        return Out(in.template get<double>());
      default:
        return Out();
    }
  }
}

namespace mapping_detail {

// Decimal text read by the text helpers' number rule (whole text, C locale,
// one optional sign), limited to plain decimal forms: digits, sign, one
// point, an exponent; "inf", "nan" and hexadecimal text never read. Values
// out of the field's range do not read either.
template <class T>
bool parseDecimal(std::string_view text, T& out) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  if constexpr (std::is_floating_point_v<T>) {
    const auto v = norvale::toDouble(text);
    if (!v || !std::isfinite(*v)) return false;
    if (*v > static_cast<double>(std::numeric_limits<T>::max()) ||
        *v < -static_cast<double>(std::numeric_limits<T>::max()))
      return false;
    out = static_cast<T>(*v);
    return true;
  } else {
    const auto v = norvale::toInt(text);
    if (!v) return false;
    if constexpr (std::is_signed_v<T>) {
      if (*v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          *v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
        return false;
    } else {
      if (*v < 0 || static_cast<std::uint64_t>(*v) > std::numeric_limits<T>::max()) return false;
    }
    out = static_cast<T>(*v);
    return true;
  }
}

inline std::string shortestDecimal(double v) {
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) return {};
  return std::string(buf, p);
}

template <class T>
bool fitsInteger(double d) {
  if (!std::isfinite(d) || std::trunc(d) != d) return false;
  // 2^63 and 2^64 are exact doubles; compare against them, not max().
  const double lo = static_cast<double>(std::numeric_limits<T>::min());
  const double hiExclusive = std::ldexp(1.0, std::numeric_limits<T>::digits);
  return d >= lo && d < hiExclusive;
}

template <class T, class = void>
struct Codec;  // decode(const J&, T&) -> bool; encode(const T&) -> optional<OrderedJson>

template <>
struct Codec<bool> {
  template <class J>
  static bool decode(const J& j, bool& out) {
    if (j.is_boolean()) {
      out = j.template get<bool>();
      return true;
    }
    if (j.is_number_integer() || j.is_number_unsigned()) {
      const auto v = j.template get<std::int64_t>();
      if (v == 0 || v == 1) {
        out = v == 1;
        return true;
      }
    }
    return false;
  }
  static std::optional<OrderedJson> encode(bool v) { return OrderedJson(v); }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  template <class J>
  static bool decode(const J& j, T& out) {
    if (j.is_number_unsigned()) {
      const auto v = j.template get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
      out = static_cast<T>(v);
      return true;
    }
    if (j.is_number_integer()) {
      const auto v = j.template get<std::int64_t>();
      if constexpr (std::is_signed_v<T>) {
        if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
          return false;
      } else {
        if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max()) return false;
      }
      out = static_cast<T>(v);
      return true;
    }
    if (j.is_number_float()) {
      const double d = j.template get<double>();
      if (!fitsInteger<T>(d)) return false;
      out = static_cast<T>(d);
      return true;
    }
    if (j.is_string()) return parseDecimal<T>(j.template get_ref<const std::string&>(), out);
    return false;
  }
  static std::optional<OrderedJson> encode(T v) { return OrderedJson(v); }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  template <class J>
  static bool decode(const J& j, T& out) {
    if (j.is_number()) {
      const double d = j.template get<double>();
      if (!std::isfinite(d)) return false;
      out = static_cast<T>(d);
      return true;
    }
    if (j.is_string()) return parseDecimal<T>(j.template get_ref<const std::string&>(), out);
    return false;
  }
  static std::optional<OrderedJson> encode(T v) {
    if (!std::isfinite(v)) return std::nullopt;
    return OrderedJson(v);
  }
};

template <>
struct Codec<std::string> {
  template <class J>
  static bool decode(const J& j, std::string& out) {
    if (j.is_string()) {
      out = j.template get_ref<const std::string&>();
      return true;
    }
    if (j.is_number_unsigned()) {
      out = std::to_string(j.template get<std::uint64_t>());
      return true;
    }
    if (j.is_number_integer()) {
      out = std::to_string(j.template get<std::int64_t>());
      return true;
    }
    if (j.is_number_float()) {
      const double d = j.template get<double>();
      if (!std::isfinite(d)) return false;
      out = shortestDecimal(d);
      return true;
    }
    return false;
  }
  static std::optional<OrderedJson> encode(const std::string& v) { return OrderedJson(v); }
};

template <JsonValue JF>
struct Codec<JF> {
  template <class J>
  static bool decode(const J& j, JF& out) {
    out = convertJson<JF>(j);
    return true;
  }
  static std::optional<OrderedJson> encode(const JF& v) { return convertJson<OrderedJson>(v); }
};

template <class T>
struct Codec<std::optional<T>> {
  template <class J>
  static bool decode(const J& j, std::optional<T>& out) {
    T v{};
    if (out) v = *out;  // a nested record keeps what it had
    if (!Codec<T>::decode(j, v)) return false;
    out = std::move(v);
    return true;
  }
  static std::optional<OrderedJson> encode(const std::optional<T>& v) {
    if (!v) return std::nullopt;
    return Codec<T>::encode(*v);
  }
};

template <class T>
struct Codec<std::shared_ptr<T>> {
  using Plain = std::remove_const_t<T>;
  template <class J>
  static bool decode(const J& j, std::shared_ptr<T>& out) {
    auto v = std::make_shared<Plain>();
    if (!Codec<Plain>::decode(j, *v)) return false;
    out = std::move(v);
    return true;
  }
  static std::optional<OrderedJson> encode(const std::shared_ptr<T>& v) {
    if (!v) return std::nullopt;
    return Codec<Plain>::encode(*v);
  }
};

template <class T>
struct Codec<std::vector<T>> {
  template <class J>
  static bool decode(const J& j, std::vector<T>& out) {
    if (!j.is_array()) return false;
    std::vector<T> v;
    v.reserve(j.size());
    for (const auto& e : j) {
      T item{};
      if (e.is_null() || !Codec<T>::decode(e, item)) return false;
      v.push_back(std::move(item));
    }
    out = std::move(v);
    return true;
  }
  static std::optional<OrderedJson> encode(const std::vector<T>& v) {
    OrderedJson out = OrderedJson::array();
    for (const auto& e : v) {
      auto x = Codec<T>::encode(e);
      out.push_back(x ? std::move(*x) : OrderedJson());
    }
    return out;
  }
};

template <class T>
struct Codec<std::map<std::string, T>> {
  template <class J>
  static bool decode(const J& j, std::map<std::string, T>& out) {
    if (!j.is_object()) return false;
    std::map<std::string, T> m;
    for (auto it = j.begin(); it != j.end(); ++it) {
      T item{};
      if (it.value().is_null() || !Codec<T>::decode(it.value(), item)) return false;
      m.emplace(it.key(), std::move(item));
    }
    out = std::move(m);
    return true;
  }
  static std::optional<OrderedJson> encode(const std::map<std::string, T>& m) {
    OrderedJson out = OrderedJson::object();
    for (const auto& [k, v] : m) {
      auto x = Codec<T>::encode(v);
      if (x) out[k] = std::move(*x);
    }
    return out;
  }
};

template <class R>
struct Codec<R, std::enable_if_t<Record<R>>> {
  template <class J>
  static bool decode(const J& j, R& out) {
    if (!j.is_object()) return false;
    fillFields(out, j);
    return true;
  }
  static std::optional<OrderedJson> encode(const R& r) { return writeFields(r); }

  template <class J>
  static void fillFields(R& r, const J& obj) {
    std::apply(
        [&](const auto&... f) {
          (
              [&] {
                auto it = obj.find(f.key);
                if (it == obj.end() || it->is_null()) return;
                using M = std::remove_cvref_t<decltype(r.*(f.member))>;
                Codec<M>::decode(*it, r.*(f.member));
              }(),
              ...);
        },
        R::fields());
  }

  static OrderedJson writeFields(const R& r) {
    OrderedJson out = OrderedJson::object();
    std::apply(
        [&](const auto&... f) {
          (
              [&] {
                using M = std::remove_cvref_t<decltype(r.*(f.member))>;
                auto v = Codec<M>::encode(r.*(f.member));
                if (v) out[std::string(f.key)] = std::move(*v);
              }(),
              ...);
        },
        R::fields());
    return out;
  }
};

}  // namespace mapping_detail

// Fills `record` from a JSON object by key; anything but an object leaves it unchanged.
template <Record R, JsonValue J>
void fill(R& record, const J& object) {
  if (object.is_object()) mapping_detail::Codec<R>::fillFields(record, object);
}

// A new record from a JSON object; no record for any other kind.
template <Record R, JsonValue J>
std::optional<R> recordFromJson(const J& object) {
  if (!object.is_object()) return std::nullopt;
  R r{};
  mapping_detail::Codec<R>::fillFields(r, object);
  return r;
}

// A new record from JSON text; no record when the text is not a JSON object.
template <Record R>
std::optional<R> recordFromText(std::string_view text) {
  Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  return recordFromJson<R>(j);
}

// Reads one value of a field type from JSON with the mapping's rules.
template <class T, JsonValue J>
bool decodeValue(const J& j, T& out) {
  if (j.is_null()) return false;
  return mapping_detail::Codec<T>::decode(j, out);
}

// The record written back, keys in the order of its field table.
template <Record R>
OrderedJson recordToJson(const R& record) {
  return mapping_detail::Codec<R>::writeFields(record);
}

template <Record R>
std::string recordToText(const R& record) {
  return recordToJson(record).dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

}  // namespace norvale::cloud
