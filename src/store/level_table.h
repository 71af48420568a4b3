#pragma once
// Picks the entry of a plan level's table: the level (0 when absent) is the
// index; an index outside the table gives the fallback. Pure.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace norvale::store {

template <std::size_t N>
constexpr std::string_view byLevel(const std::optional<std::int64_t>& level,
                                   const std::array<std::string_view, N>& table, std::string_view fallback) {
  const std::int64_t index = level.value_or(0);
  if (index < 0 || index >= static_cast<std::int64_t>(N)) return fallback;
  return table[static_cast<std::size_t>(index)];
}

}  // namespace norvale::store
