/*
 * Holds the text tables behind the model-code and product-name enumerations and converts between
 * numbers, texts and enumerators. Each lookup from text scans its table for an exact match, and
 * the match's index becomes the enumerator. Each table's order must therefore follow its
 * enumeration's order.
 */
#include "foundation/product_catalog.h"

#include <array>

namespace norvale {
namespace {

// Position i holds the code of DeviceModeOption enumerator i, and rawValue reads that position.
constexpr std::array<std::string_view, kDeviceModeOptionCount> kModeCodes = {
    "NVC100", "NVC110", "NVC120", "NVC200", "NVC210", "NVO100", "NVO110", "NVO200", "NVB100", "NVB110",
    "NVB200", "NVS100", "NVS110", "NVD100", "NVD200", "NVG100", "NVG200", "NVX100", "NVX200",
};

constexpr std::array<std::string_view, kProductNameTypeCount> kProductNames = {
    "Indoor Classic",
    "Outdoor Classic",
    "Indoor C1",
    "Indoor C1 Plus",
    "Indoor C2",
    "Indoor Pan-Tilt",
    "Indoor Pan-Tilt Plus",
    "Indoor Mini",
    "Indoor Mini Plus",
    "Baby Monitor",
    "Outdoor O1",
    "Outdoor O1 Plus",
    "Outdoor O2",
    "Outdoor Floodlight",
    "Outdoor Spotlight",
    "Outdoor Bullet",
    "Outdoor Dome",
    "Outdoor Pan-Tilt",
    "Wire-Free B1",
    "Wire-Free B2",
    "Wire-Free B2 Pro",
    "Solo Battery",
    "Solo Battery Pro",
    "Solo Solar",
    "Video Doorbell",
    "Wired Doorbell",
    "Base Station",
    "Base Station Pro",
    "Smart Chime",
    "Pet Camera",
    "Car Camera",
    "Dash Camera",
    "4G Camera",
    "4G Solar",
    "Starlight Camera",
    "Night Owl Camera",
    "Dual Lens Camera",
    "Zoom Camera",
    "Camera",
};

}  // namespace

std::optional<DeviceModeType> deviceModeTypeFromRaw(int64_t raw) {
  switch (raw) {
    // Only the listed numbers convert, and each case equals an enumerator's value, which the cast
    // relies on. 7, 0, negatives and anything above 8 give none.
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
      return static_cast<DeviceModeType>(raw);
    default:
      return std::nullopt;
  }
}

std::optional<DeviceModeOption> deviceModeOptionFromRaw(std::string_view raw) {
  for (size_t i = 0; i < kModeCodes.size(); ++i)
    if (kModeCodes[i] == raw) return static_cast<DeviceModeOption>(i);
  return std::nullopt;
}

std::string_view rawValue(DeviceModeOption option) { return kModeCodes[static_cast<size_t>(option)]; }

std::optional<ProductNameType> productNameTypeFromRaw(std::string_view raw) {
  for (size_t i = 0; i < kProductNames.size(); ++i)
    if (kProductNames[i] == raw) return static_cast<ProductNameType>(i);
  return std::nullopt;
}

std::string_view rawValue(ProductNameType product) { return kProductNames[static_cast<size_t>(product)]; }

std::string ProductNameString(ProductNameType product) { return std::string(rawValue(product)); }

}  // namespace norvale
