/*
 * Converts values to and from JSON. The kinds JSON cannot tell apart are tagged with "$" objects,
 * and dictionary keys that start with "$" are escaped so they cannot be taken for tags. Reading is
 * all-or-nothing: one bad element anywhere makes the whole value none. The base64 helpers write
 * and check the text form of the data kind.
 */
#include "platform/value.h"

#include <cmath>
#include <limits>

namespace norvale::platform {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each three bytes become four characters. A one-byte tail gives two characters and "==", and a
// two-byte tail gives three characters and "=". For example, two bytes are 16 bits, padded to 18
// and written as three 6-bit characters plus "=".
std::string toBase64(const Data& data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    // The bytes are unsigned, so shifting them after promotion to int adds no sign bits.
    std::uint32_t n = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(n >> s) & 63];
  }
  if (i + 1 == data.size()) {
    std::uint32_t n = data[i] << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == data.size()) {
    std::uint32_t n = (data[i] << 16) | (data[i + 1] << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<Data> fromBase64(std::string_view text) {
  // Only padded text is read: a length that is not a multiple of four is refused.
  if (text.size() % 4 != 0) return std::nullopt;
  Data out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t n = 0;
    int pad = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      char c = text[i + j];
      int v;
      // "=" counts as padding only in the third or fourth place of the last quartet. Anywhere else
      // it goes to the alphabet search and is refused.
      if (c == '=' && i + 4 == text.size() && j >= 2) {
        v = 0;
        ++pad;
      } else {
        // Once padding has started, a later non-pad character is refused, as in "QQ=Q".
        if (pad) return std::nullopt;  // data after padding
        const char* at = std::char_traits<char>::find(kAlphabet, 64, c);
        if (!at || c == '\0') return std::nullopt;
        v = static_cast<int>(at - kAlphabet);
      }
      n = (n << 6) | static_cast<std::uint32_t>(v);
    }
    // Each "=" drops one byte: "QQ==" gives one byte and "QUI=" gives two.
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

// "$x" becomes "$$x", and dictionaryFromJson strips one "$" again on reading.
std::string escapeKey(const std::string& key) { return !key.empty() && key[0] == '$' ? "$" + key : key; }

nlohmann::json dictionaryToJson(const Dictionary& d) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [k, v] : d) out[escapeKey(k)] = v.toJson();
  return out;
}

}  // namespace

bool ArchivedObject::operator==(const ArchivedObject& other) const {
  return className == other.className && values == other.values;
}

nlohmann::json Value::toJson() const {
  return std::visit(
      [](const auto& v) -> nlohmann::json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, double>) {
          if (std::isnan(v)) return {{"$real", "nan"}};
          if (std::isinf(v)) return {{"$real", v > 0 ? "inf" : "-inf"}};
          return v;
        } else if constexpr (std::is_same_v<T, Data>) {
          return {{"$data", toBase64(v)}};
        } else if constexpr (std::is_same_v<T, Array>) {
          nlohmann::json out = nlohmann::json::array();
          for (const auto& e : v) out.push_back(e.toJson());
          return out;
        } else if constexpr (std::is_same_v<T, Dictionary>) {
          return dictionaryToJson(v);
        } else if constexpr (std::is_same_v<T, ArchivedObject>) {
          return {{"$class", v.className}, {"$values", dictionaryToJson(v.values)}};
        } else {
          return v;
        }
      },
      v_);
}

std::optional<Dictionary> Value::dictionaryFromJson(const nlohmann::json& j, int depth) {
  if (!j.is_object()) return std::nullopt;
  Dictionary out;
  for (const auto& [k, v] : j.items()) {
    std::string key = k;
    if (!key.empty() && key[0] == '$') {
      // An unescaped "$" key is not a dictionary entry of ours.
      if (key.size() < 2 || key[1] != '$') return std::nullopt;
      key.erase(0, 1);
    }
    auto value = fromJson(v, depth);
    if (!value) return std::nullopt;
    out.emplace(std::move(key), std::move(*value));
  }
  return out;
}

std::optional<Value> Value::fromJson(const nlohmann::json& j) { return fromJson(j, 0); }

std::optional<Value> Value::fromJson(const nlohmann::json& j, int depth) {
  // Depth grows by one for each nesting level, because each container passes its own depth to its
  // elements. A scalar at the top has depth 1.
  if (++depth > kMaxDepth) return std::nullopt;
  switch (j.type()) {
    case nlohmann::json::value_t::boolean:
      return Value(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return Value(j.get<std::int64_t>());
    // The JSON reader stores non-negative integers as unsigned. Those above the int64 maximum,
    // such as 9223372036854775808, have no integer value here.
    case nlohmann::json::value_t::number_unsigned: {
      auto u = j.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
      return Value(static_cast<std::int64_t>(u));
    }
    case nlohmann::json::value_t::number_float:
      return Value(j.get<double>());
    case nlohmann::json::value_t::string:
      return Value(j.get<std::string>());
    case nlohmann::json::value_t::array: {
      Array out;
      out.reserve(j.size());
      for (const auto& e : j) {
        auto v = fromJson(e, depth);
        if (!v) return std::nullopt;
        out.push_back(std::move(*v));
      }
      return Value(std::move(out));
    }
    case nlohmann::json::value_t::object: {
      // toJson writes a dictionary key "$data" as "$$data", so reading a one-key "$data" object as
      // the tag never swallows a dictionary that toJson wrote.
      if (j.size() == 1 && j.contains("$data")) {
        const auto& b = j["$data"];
        if (!b.is_string()) return std::nullopt;
        auto data = fromBase64(b.get<std::string>());
        if (!data) return std::nullopt;
        return Value(std::move(*data));
      }
      if (j.size() == 1 && j.contains("$real")) {
        const auto& r = j["$real"];
        // A "$real" that is not a string equals none of the three texts and is refused.
        if (r == "nan") return Value(std::numeric_limits<double>::quiet_NaN());
        if (r == "inf") return Value(std::numeric_limits<double>::infinity());
        if (r == "-inf") return Value(-std::numeric_limits<double>::infinity());
        return std::nullopt;
      }
      // Tagged objects with the wrong member count fall through to dictionaryFromJson, which
      // refuses their unescaped "$" keys.
      if (j.size() == 2 && j.contains("$class") && j.contains("$values")) {
        if (!j["$class"].is_string()) return std::nullopt;
        auto values = dictionaryFromJson(j["$values"], depth);
        if (!values) return std::nullopt;
        return Value(ArchivedObject{j["$class"].get<std::string>(), std::move(*values)});
      }
      auto d = dictionaryFromJson(j, depth);
      if (!d) return std::nullopt;
      return Value(std::move(*d));
    }
    default:
      // JSON null, binary and discarded values end here.
      return std::nullopt;
  }
}

}  // namespace norvale::platform
