#pragma once
// A small property-list reader and writer for the per-user files.
//
// Reading takes the XML form (with its DOCTYPE, comments, the five named
// entities and character references) and the binary form ("bplist00"), and
// answers none for anything else: malformed input, a reference cycle, nesting
// deeper than kMaxPlistDepth, or text that is not valid UTF-8. It never throws
// and never reads outside the given bytes.
//
// Writing gives the XML form with a tab per nesting level, dictionary keys in
// sorted order; none when a text holds a character XML 1.0 cannot carry.
//
// Dates are kept as seconds since 2001-01-01 00:00:00 UTC (the format's own
// epoch) and written as "yyyy-MM-ddTHH:mm:ssZ". Plain values; any thread.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace norvale::account {

inline constexpr int kMaxPlistDepth = 256;

struct PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDict = std::map<std::string, PlistValue>;
using PlistData = std::vector<std::uint8_t>;
struct PlistDate {
  double secondsSince2001 = 0;
  bool operator==(const PlistDate&) const = default;
};

struct PlistValue {
  std::variant<std::string, std::int64_t, double, bool, PlistData, PlistDate, PlistArray, PlistDict> value;

  PlistValue() = default;
  template <class T>
  PlistValue(T v) : value(std::move(v)) {}  // NOLINT: implicit on purpose, as JSON values are
  PlistValue(const char* text) : value(std::string(text)) {}

  template <class T>
  const T* get() const {
    return std::get_if<T>(&value);
  }
  bool operator==(const PlistValue&) const = default;
};

std::optional<PlistValue> readPropertyList(std::string_view bytes);
std::optional<std::string> writeXmlPropertyList(const PlistValue& root);

}  // namespace norvale::account
