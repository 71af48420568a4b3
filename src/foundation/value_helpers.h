#pragma once
// Small helpers on byte buffers, reals, arrays and integers. Pure functions,
// safe from any thread, never throw.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace norvale {

// The bytes as UTF-8 text; none when they are not well-formed UTF-8.
std::optional<std::string> stringValue(std::span<const uint8_t> bytes);

// Each byte as two lower-case hex digits, no separator.
std::string hexadecimal(std::span<const uint8_t> bytes);

// Seconds to a millisecond text with "%.f": halves to the even neighbour.
std::string cautionTSToString(double seconds);

// The element at `at` when 0 <= at < size; otherwise none.
template <typename T>
std::optional<T> element(const std::vector<T>& array, int64_t at) {
  if (at < 0 || static_cast<uint64_t>(at) >= array.size()) return std::nullopt;
  return array[static_cast<size_t>(at)];
}

// The integer as a JSON number, keeping its signedness.
nlohmann::ordered_json toNumber(int64_t value);
nlohmann::ordered_json toNumber(uint64_t value);

}  // namespace norvale
