#pragma once
// Small camera-related answers, the localised-text lookup helpers, network
// reachability and the product catalogue of the pairing flow.
//
// All operations are static, keep no state of their own and never throw.
// The device-type queries ask the installed DeviceTypeSource (the device list
// manager); the reachability queries make one monitor per query from the
// installed factory (the route-table monitor by default) and block for one
// read of it. Installation and queries are safe from any thread.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/device_type_source.h"
#include "foundation/localization.h"
#include "foundation/product_catalog.h"
#include "foundation/reachability.h"

namespace norvale {

class CameraUtils {
 public:
  CameraUtils() = delete;

  // Seams installed by higher layers (and tests). Null restores the default:
  // no device is known; the route-table monitor.
  static void setDeviceTypeSource(std::shared_ptr<const DeviceTypeSource> source);
  static void setReachabilityFactory(ReachabilityFactory factory);

  // Localised text and language.
  static std::string localizedString(std::string_view key) { return CameraLocalizedString(key); }
  static std::string CommonlocalizedString(std::string_view key) { return CommonCameraLocalizedString(key); }
  // Always "en": the client speaks English whatever the system's language.
  static std::string currentLanguage() { return "en"; }

  // True for none, the exact text "null" or the empty text; no trimming.
  static bool isEmptyStr(const std::optional<std::string_view>& text);
  // The dialling code left-padded with "0" to four characters.
  static std::string getCountryCode(std::string_view code);
  // A byte count text as "%.2f" and a unit B .. PB; not a finite number counts
  // as 0, and sizes past petabytes stay in PB.
  static std::string conver(std::string_view value);

  // Reachability, read once per query.
  static bool isNetworkConnect();
  static bool isReachableOnWWAN();
  static bool isReachableOnEthernetOrWiFi();

  // Device-type queries by device id.
  static DeviceModeType getDeviceModeType(std::string_view device_id);
  static bool isBatteryType(std::string_view device_id);
  static bool isBatteryType(std::optional<DeviceModeType> type);
  static int64_t getSupportDevType(std::string_view device_id);
  static bool settingNeedWakeUp(std::string_view device_id);
  static std::string deviceTypeName(std::string_view device_id);

  // Product catalogue.
  static ProductNameType deviceModeToProdName(const std::optional<std::string_view>& deviceMode);
  static std::string deviceModeToProdNameString(const std::optional<std::string_view>& deviceMode);
  static bool isValidProdName(const std::optional<std::string_view>& name);
  static ProductNameType stringToProdNameType(std::string_view code);
  static DeviceModeType deviceModeType(ProductNameType product);
  static bool deviceSupportTrialCloud(ProductNameType product);
  static bool supportSoftApConfiguration(ProductNameType product);
  static bool supportOldTessarinApp(ProductNameType product);
  static std::string deviceTypeName(ProductNameType product);

  // Tip texts of the pairing flow, localised.
  static std::string batteryPowerOn(ProductNameType product);
  static std::string batteryPowerOnTips(ProductNameType product);
  static std::optional<std::string> startSuitBattery(ProductNameType product);
  static std::string confirmPowerOn(ProductNameType product);
  static std::string confirmPowerOnDetail(ProductNameType product);
  static std::string checkFlashIndicatorExplain(ProductNameType product);
  static std::string checkFlashPowerOn(ProductNameType product);
  static std::string checkWireLEDIndicatorExplain(ProductNameType product);
  static std::pair<std::string, std::string> enterPairModeIndicatorExplain(ProductNameType product);
  static std::string gatewayEnterPair(ProductNameType product);
  static std::string zqNotFlashExplain(ProductNameType product);
  static std::string qrScanHeardTips(ProductNameType product);
  static std::string qrNotHeardOrNotSee(ProductNameType product);
  static std::string qrNotHeardOrNotSeeTitle(ProductNameType product);
  static std::string powerAndCheckLEDFlash(ProductNameType product);
  static std::string notFlashTips1(ProductNameType product);
};

}  // namespace norvale
