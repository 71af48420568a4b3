/*
 * Answers device and product questions for the camera screens: how a device is classified, which
 * product a model or code names, whether the network is reachable, and which localised pairing tip
 * a product gets. Device types and reachability come through two seams held in one mutex-guarded
 * record that higher layers install. Each seam is copied out under the lock and used after the
 * lock is released. Products are grouped by setupKind, and most tip methods choose a localisation
 * key from that group, sometimes checking a single product first.
 */
#include "foundation/camera_utils.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "foundation/app_constants.h"
#include "foundation/string_helpers.h"
#include "foundation/unicode_text.h"

namespace norvale {
namespace {

struct Seams {
  std::mutex mutex;
  std::shared_ptr<const DeviceTypeSource> devices;
  ReachabilityFactory reachability;
};

Seams& seams() {
  // Never deleted, so calls made during static destruction still reach it.
  static auto* s = new Seams();
  return *s;
}

std::optional<DeviceModeType> typeOf(std::string_view device_id) {
  std::shared_ptr<const DeviceTypeSource> source;
  {
    std::lock_guard lock(seams().mutex);
    source = seams().devices;
  }
  // With no source installed every device has no type, which callers read as camera, not battery
  // and no wake-up.
  return source ? source->deviceType(device_id) : std::nullopt;
}

std::optional<ReachabilityStatus> reachability() {
  ReachabilityFactory factory;
  {
    std::lock_guard lock(seams().mutex);
    factory = seams().reachability;
  }
  // Each call creates a fresh monitor. With no factory installed the route-table monitor is used,
  // and a factory that returns null makes every reachability check false.
  std::unique_ptr<ReachabilityMonitor> monitor =
      factory ? factory() : std::make_unique<RouteTableReachability>();
  if (!monitor) return std::nullopt;
  return monitor->currentStatus();
}

// How a product is set up, which decides its pairing tips.
enum class SetupKind { wired, wiredSingle, stationBattery, singleBattery, doorbell, gateway, other };

// Any product not listed falls into other and gets each method's default tip.
SetupKind setupKind(ProductNameType p) {
  using P = ProductNameType;
  switch (p) {
    case P::IndoorC1:
    case P::IndoorC1Plus:
    case P::IndoorC2:
    case P::IndoorPanTilt:
    case P::IndoorPanTiltPlus:
    case P::OutdoorO1:
    case P::OutdoorO1Plus:
    case P::OutdoorO2:
    case P::OutdoorFloodlight:
    case P::OutdoorSpotlight:
    case P::OutdoorBullet:
    case P::OutdoorDome:
    case P::OutdoorPanTilt:
      return SetupKind::wired;
    case P::IndoorMini:
    case P::IndoorMiniPlus:
      return SetupKind::wiredSingle;
    case P::WireFreeB1:
    case P::WireFreeB2:
    case P::WireFreeB2Pro:
      return SetupKind::stationBattery;
    case P::SoloBattery:
    case P::SoloBatteryPro:
    case P::SoloSolar:
      return SetupKind::singleBattery;
    case P::VideoDoorbell:
    case P::WiredDoorbell:
      return SetupKind::doorbell;
    case P::BaseStation:
    case P::BaseStationPro:
      return SetupKind::gateway;
    default:
      return SetupKind::other;
  }
}

std::string L(std::string_view key) { return CameraLocalizedString(key); }

}  // namespace

void CameraUtils::setDeviceTypeSource(std::shared_ptr<const DeviceTypeSource> source) {
  std::lock_guard lock(seams().mutex);
  seams().devices = std::move(source);
}

void CameraUtils::setReachabilityFactory(ReachabilityFactory factory) {
  std::lock_guard lock(seams().mutex);
  seams().reachability = std::move(factory);
}

// The literal text "null" counts as empty, along with a missing or zero-length value.
bool CameraUtils::isEmptyStr(const std::optional<std::string_view>& text) {
  return !text || text->empty() || *text == "null";
}

std::string CameraUtils::getCountryCode(std::string_view code) {
  // Left-pads with zeros to four UTF-16 units: "86" becomes "0086", while "1234" and longer codes
  // come back unchanged.
  const int32_t length = detail::toUtf16Lenient(code).length();
  if (length >= 4) return std::string(code);
  return std::string(static_cast<size_t>(4 - length), '0') + std::string(code);
}

std::string CameraUtils::conver(std::string_view value) {
  static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB"};
  constexpr size_t kLast = std::size(kUnits) - 1;
  // Text that does not read as a number counts as 0, giving "0.00 B".
  double number = toDouble(value).value_or(0);
  if (!std::isfinite(number)) number = 0;  // "inf" would divide forever
  size_t index = 0;
  // Divides only while the value is strictly above 1024, and stops at PB: "1536" gives "1.50 KB",
  // while "1024" stays "1024.00 B".
  while (number > 1024 && index < kLast) {
    number /= 1024;
    ++index;
  }
  // The largest finite double, divided five times, still prints as about 300 characters with %.2f,
  // which fits in 400.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.2f %s", number, kUnits[index]);
  return buffer;
}

// Each of the two checks builds its own monitor, so one call can query reachability twice.
bool CameraUtils::isNetworkConnect() { return isReachableOnWWAN() || isReachableOnEthernetOrWiFi(); }

bool CameraUtils::isReachableOnWWAN() {
  const auto status = reachability();
  return status && status->wwan;
}

bool CameraUtils::isReachableOnEthernetOrWiFi() {
  const auto status = reachability();
  return status && status->ethernetOrWiFi;
}

DeviceModeType CameraUtils::getDeviceModeType(std::string_view device_id) {
  return typeOf(device_id).value_or(DeviceModeType::camera);
}

bool CameraUtils::isBatteryType(std::string_view device_id) { return isBatteryType(typeOf(device_id)); }

// Doorbells of both kinds count as battery devices here, and an unknown type does not.
bool CameraUtils::isBatteryType(std::optional<DeviceModeType> type) {
  if (!type) return false;
  switch (*type) {
    case DeviceModeType::stationBattery:
    case DeviceModeType::wakeUpBattery:
    case DeviceModeType::stationDoorbell:
    case DeviceModeType::wakeUpDoorbell:
      return true;
    default:
      return false;
  }
}

// An unknown device, or any device when no source is installed, gets IPCSupportDevType.
int64_t CameraUtils::getSupportDevType(std::string_view device_id) {
  return isBatteryType(device_id) ? BatterySupportDevType : IPCSupportDevType;
}

bool CameraUtils::settingNeedWakeUp(std::string_view device_id) {
  const auto type = typeOf(device_id);
  // Comparing the optional with an enumerator is false when the type is unknown, so unknown
  // devices never need wake-up.
  return type == DeviceModeType::wakeUpBattery || type == DeviceModeType::wakeUpDoorbell;
}

std::string CameraUtils::deviceTypeName(std::string_view device_id) {
  const auto type = typeOf(device_id);
  // Unknown types get the camera text, the same as plain cameras.
  if (type == DeviceModeType::wakeUpDoorbell || type == DeviceModeType::stationDoorbell)
    return L("common_doorbell");
  if (type == DeviceModeType::gateway) return L("add_device_gateway");
  return L("Common_camera");
}

ProductNameType CameraUtils::deviceModeToProdName(const std::optional<std::string_view>& deviceMode) {
  using O = DeviceModeOption;
  using P = ProductNameType;
  // A missing mode text is replaced by the default option's raw name. Text that names no option
  // also becomes the default option, so both cases map the way that option does.
  const O option = deviceModeOptionFromRaw(deviceMode.value_or(rawValue(kDefaultDeviceModeOption)))
                       .value_or(kDefaultDeviceModeOption);
  switch (option) {
    case O::NVC100:
    case O::NVC110:
      return P::IndoorC1;
    case O::NVC120:
      return P::IndoorC2;
    case O::NVC200:
    case O::NVC210:
      return P::IndoorPanTilt;
    case O::NVO100:
    case O::NVO110:
    case O::NVO200:
      return P::OutdoorO1;
    case O::NVB100:
      return P::WireFreeB1;
    case O::NVB110:
      return P::WireFreeB2;
    case O::NVB200:
      return P::WireFreeB2Pro;
    case O::NVS100:
      return P::SoloBattery;
    case O::NVS110:
      return P::SoloBatteryPro;
    case O::NVD100:
      return P::VideoDoorbell;
    case O::NVD200:
      return P::WiredDoorbell;
    case O::NVG100:
      return P::BaseStation;
    case O::NVG200:
      return P::BaseStationPro;
    case O::NVX100:
    case O::NVX200:
      return P::UnknownCamera;
  }
  // Reached only for a value outside the named enumerators, since the switch returns for each of
  // them.
  return P::UnknownCamera;
}

std::string CameraUtils::deviceModeToProdNameString(const std::optional<std::string_view>& deviceMode) {
  return ProductNameString(deviceModeToProdName(deviceMode));
}

bool CameraUtils::isValidProdName(const std::optional<std::string_view>& name) { return !isEmptyStr(name); }

ProductNameType CameraUtils::stringToProdNameType(std::string_view code) {
  using P = ProductNameType;
  // Prefix tests first, a longer prefix before the shorter one it extends;
  // the equality tests only see codes that no prefix caught.
  static constexpr std::pair<std::string_view, P> kPrefixes[] = {
      {"BSP", P::BaseStationPro}, {"BS", P::BaseStation},  {"DBW", P::WiredDoorbell},
      {"DB", P::VideoDoorbell},   {"SB", P::SoloBattery},  {"SS", P::SoloSolar},
      {"WF", P::WireFreeB1},      {"W", P::WireFreeB1},    {"O", P::OutdoorO1},
      {"PT", P::IndoorPanTilt},   {"P", P::IndoorPanTilt}, {"C", P::IndoorC1},
  };
  static constexpr std::pair<std::string_view, P> kExact[] = {{"M1", P::IndoorMini},
                                                              {"CHIME", P::SmartChime}};
  // Examples: "BSP2" gives BaseStationPro, "BS1" gives BaseStation, "DBW1" gives WiredDoorbell and
  // "M1" gives IndoorMini. A code that no test catches, the empty one included, gives IndoorC1.
  for (const auto& [prefix, product] : kPrefixes)
    if (code.starts_with(prefix)) return product;
  for (const auto& [exact, product] : kExact)
    if (code == exact) return product;
  return P::IndoorC1;
}

// Products without a case, including BaseStationPro and WiredDoorbell, come back as camera.
DeviceModeType CameraUtils::deviceModeType(ProductNameType product) {
  using P = ProductNameType;
  switch (product) {
    case P::WireFreeB1:
    case P::WireFreeB2:
    case P::WireFreeB2Pro:
      return DeviceModeType::stationBattery;
    case P::SoloBattery:
    case P::SoloBatteryPro:
      return DeviceModeType::wakeUpBattery;
    case P::BaseStation:
      return DeviceModeType::gateway;
    case P::VideoDoorbell:
      return DeviceModeType::wakeUpDoorbell;
    default:
      return DeviceModeType::camera;
  }
}

bool CameraUtils::deviceSupportTrialCloud(ProductNameType product) {
  return product != ProductNameType::SmartChime;
}

// Station-paired batteries, base stations and the chime are the products without SoftAP setup.
// Every other product, unknown ones included, reports support.
bool CameraUtils::supportSoftApConfiguration(ProductNameType product) {
  using P = ProductNameType;
  switch (product) {
    case P::WireFreeB1:
    case P::WireFreeB2:
    case P::WireFreeB2Pro:
    case P::BaseStation:
    case P::BaseStationPro:
    case P::SmartChime:
      return false;
    default:
      return true;
  }
}

bool CameraUtils::supportOldTessarinApp(ProductNameType product) {
  return product == ProductNameType::IndoorClassic || product == ProductNameType::OutdoorClassic;
}

// Unlike the device-id overload, this one has no gateway text, so base stations get the camera
// text.
std::string CameraUtils::deviceTypeName(ProductNameType product) {
  return setupKind(product) == SetupKind::doorbell ? L("common_doorbell") : L("Common_camera");
}

std::string CameraUtils::batteryPowerOn(ProductNameType product) {
  // Single batteries, station batteries and doorbells each get their own power-on text, while
  // wired cameras, gateways and others share the flash-check text.
  switch (setupKind(product)) {
    case SetupKind::singleBattery:
      return L("add_single_battery_power");
    case SetupKind::stationBattery:
      return L("add_check_flash_other_tips");
    case SetupKind::doorbell:
      return L("add_start_doorbell");
    default:
      return L("add_check_flash_tips");
  }
}

std::string CameraUtils::batteryPowerOnTips(ProductNameType product) {
  switch (setupKind(product)) {
    case SetupKind::singleBattery:
      return L("add_single_battery_power_tips");
    case SetupKind::doorbell:
      return L("add_start_doorbell_detial_tips");
    default:
      return L("add_confirm_power_tips");
  }
}

std::optional<std::string> CameraUtils::startSuitBattery(ProductNameType product) {
  // Only VideoDoorbell has a start text; every other product gets none.
  if (product == ProductNameType::VideoDoorbell) return L("add_start_doorbell");
  return std::nullopt;
}

std::string CameraUtils::confirmPowerOn(ProductNameType product) {
  // The product's type name fills the placeholder, for example the doorbell word for VideoDoorbell
  // and WiredDoorbell.
  return fillTextPlaceholders(L("add_confirm_camera_power_on"), {deviceTypeName(product)});
}

std::string CameraUtils::confirmPowerOnDetail(ProductNameType product) {
  if (product == ProductNameType::VideoDoorbell)
    return fillTextPlaceholders(L("add_confirm_camera_power_on"), {L("common_doorbell")});
  if (product == ProductNameType::WiredDoorbell) return L("add_confirm_doorbell_power_tips");
  return L("add_confirm_camera_power_on_detail");
}

std::string CameraUtils::checkFlashIndicatorExplain(ProductNameType product) {
  // Here station batteries get the flash tip that wired products get in batteryPowerOn, and
  // doorbells get the other-tips text.
  switch (setupKind(product)) {
    case SetupKind::stationBattery:
      return L("add_check_flash_tips");
    case SetupKind::singleBattery:
      return L("add_single_battery_pair");
    case SetupKind::doorbell:
      return L("add_check_flash_other_tips");
    default:
      return L("add_check_flash_w_single_tips");
  }
}

std::string CameraUtils::checkFlashPowerOn(ProductNameType product) {
  switch (setupKind(product)) {
    case SetupKind::singleBattery:
      return L("add_single_battery_pair_tips");
    case SetupKind::stationBattery:
      return L("add_press_until_led_flash");
    default:
      return L("add_confirm_power_tips");
  }
}

std::string CameraUtils::checkWireLEDIndicatorExplain(ProductNameType product) {
  // Battery, doorbell and gateway products all share the other-tips text here.
  switch (setupKind(product)) {
    case SetupKind::wired:
      return L("add_check_led_flashing");
    case SetupKind::wiredSingle:
      return L("add_check_flash_w_single_tips");
    default:
      return L("add_check_flash_other_tips");
  }
}

std::pair<std::string, std::string> CameraUtils::enterPairModeIndicatorExplain(ProductNameType product) {
  const auto kind = setupKind(product);
  // The first text depends on whether the product is a battery kind; the second text is the same
  // for every product.
  const bool battery = kind == SetupKind::stationBattery || kind == SetupKind::singleBattery;
  return {L(battery ? "add_long_press_tips" : "add_check_flash_other_tips"), L("add_red_blue_LEDs")};
}

std::string CameraUtils::gatewayEnterPair(ProductNameType product) {
  // Only BaseStationPro gets the LED-check text. Every other product, even one that is not a
  // gateway, gets the enter-pair text.
  return L(product == ProductNameType::BaseStationPro ? "add_check_gateway_LED" : "add_gateway_enter_pair");
}

std::string CameraUtils::zqNotFlashExplain(ProductNameType product) {
  using P = ProductNameType;
  // Three products get a two-paragraph tip joined by a blank line, naming either the doorbell or
  // the battery. WireFreeB2Pro, although station-paired, goes through the switch below and gets
  // the generic text.
  if (product == P::WireFreeB1 || product == P::WireFreeB2 || product == P::VideoDoorbell) {
    const std::string what = L(product == P::VideoDoorbell ? "common_doorbell" : "add_device_battery");
    return fillTextPlaceholders(L("add_battery_flashing_1"), {what}) + "\n\n" + L("add_battery_flashing_2");
  }
  switch (setupKind(product)) {
    case SetupKind::wired:
      return L("add_not_flashing_tips_1_w");
    case SetupKind::wiredSingle:
      return L("add_not_flashing_tips_1_w_single");
    default:
      return L("add_not_flashing_tips_1");
  }
}

std::string CameraUtils::qrScanHeardTips(ProductNameType product) {
  // Only the wiredSingle group is asked whether it heard a voice; every other product is asked
  // whether it saw the indicator.
  return L(setupKind(product) == SetupKind::wiredSingle ? "add_voice_heard" : "add_see_indicator_green_tips");
}

std::string CameraUtils::qrNotHeardOrNotSee(ProductNameType product) {
  return L(setupKind(product) == SetupKind::wiredSingle ? "add_not_heard" : "add_not_seen");
}

std::string CameraUtils::qrNotHeardOrNotSeeTitle(ProductNameType product) {
  return L(setupKind(product) == SetupKind::wiredSingle ? "add_not_heard_title" : "add_not_seen_title");
}

std::string CameraUtils::powerAndCheckLEDFlash(ProductNameType product) {
  // Gateways and mini cameras have their own confirmation text, and every other group shares the
  // wired one.
  switch (setupKind(product)) {
    case SetupKind::gateway:
      return L("add_gateway_power_confirm");
    case SetupKind::wiredSingle:
      return L("add_w_single_power_confirm");
    default:
      return L("add_w_power_confirm");
  }
}

std::string CameraUtils::notFlashTips1(ProductNameType product) {
  // Only SoloBattery gets a numbered single-battery text; every other product gets the same choice
  // as the switch in zqNotFlashExplain.
  if (product == ProductNameType::SoloBattery) return "1." + L("add_single_battery_not_pair");
  switch (setupKind(product)) {
    case SetupKind::wired:
      return L("add_not_flashing_tips_1_w");
    case SetupKind::wiredSingle:
      return L("add_not_flashing_tips_1_w_single");
    default:
      return L("add_not_flashing_tips_1");
  }
}

}  // namespace norvale
