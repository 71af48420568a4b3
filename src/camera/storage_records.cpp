/*
 * Maps memory-card states to their raw texts through one table read in both directions, and picks
 * the localised text for the full-card action.
 */
#include "camera/storage_records.h"

#include <array>
#include <utility>

#include "foundation/localization.h"

namespace norvale::camera {
namespace {

constexpr std::array<std::pair<TFStatus, std::string_view>, 6> kTfRaw{{
    {TFStatus::NoCard, "1"},
    {TFStatus::Normal, "2"},
    {TFStatus::Error, "3"},
    {TFStatus::Deleting, "4"},
    {TFStatus::Formatting, "5"},
    {TFStatus::NotSupportFileSystem, "6"},
}};

}  // namespace

std::optional<TFStatus> tfStatusFromRaw(std::string_view raw) {
  for (const auto& [status, text] : kTfRaw)
    if (text == raw) return status;
  return std::nullopt;
}

std::string_view rawValue(TFStatus status) {
  for (const auto& [s, text] : kTfRaw)
    if (s == status) return text;
  // All six cases are in the table, so this is reached only by a value outside the enumeration.
  return "1";
}

std::string LocalStorConfig::cardWriteMode(const std::optional<std::string>& writeMode) {
  return CameraLocalizedString(writeMode == "1" ? "set_tfcard_full_action_cover"
                                                : "set_tfcard_full_action_stop");
}

TFStatus TfCardConfig::tfCardStatus() const {
  // An absent status reads as "1", and an unknown text also ends at NoCard, so both land on the
  // same state.
  return tfStatusFromRaw(status.value_or("1")).value_or(TFStatus::NoCard);
}

}  // namespace norvale::camera
