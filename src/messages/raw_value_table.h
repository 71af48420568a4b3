#pragma once
// The enumerations of these records with text raw values keep one table of
// (value, raw text) each; construction from text is an exact,
// case-sensitive match against it.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace norvale::messages {

template <class E, std::size_t N>
using RawTable = std::array<std::pair<E, std::string_view>, N>;

template <class E, std::size_t N>
constexpr std::optional<E> fromRaw(const RawTable<E, N>& table, std::string_view raw) {
  for (const auto& [value, text] : table)
    if (text == raw) return value;
  return std::nullopt;
}

template <class E, std::size_t N>
constexpr std::string_view toRaw(const RawTable<E, N>& table, E value) {
  for (const auto& [v, text] : table)
    if (v == value) return text;
  return {};
}

}  // namespace norvale::messages
