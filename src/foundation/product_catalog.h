#pragma once
// The device types, model codes and product names of the maker's devices, and
// the fixed tables between them. Immutable data; safe from any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvale {

// Device type of a device-list entry, referred to by its number. 1 is an
// ordinary camera (also the type assumed when an entry has none), 3 and 6 sit
// behind a base station, 4 and 5 are woken through the cloud, 5 and 6 are
// doorbells, 8 is a base station.
enum class DeviceModeType : int64_t {
  camera = 1,
  other = 2,
  stationBattery = 3,
  wakeUpBattery = 4,
  wakeUpDoorbell = 5,
  stationDoorbell = 6,
  gateway = 8,
};

// None for any integer that is not one of the seven types.
std::optional<DeviceModeType> deviceModeTypeFromRaw(int64_t raw);
constexpr int64_t rawValue(DeviceModeType type) { return static_cast<int64_t>(type); }

// Model codes, the text a device reports as its mode.
enum class DeviceModeOption {
  NVC100,
  NVC110,
  NVC120,
  NVC200,
  NVC210,
  NVO100,
  NVO110,
  NVO200,
  NVB100,
  NVB110,
  NVB200,
  NVS100,
  NVS110,
  NVD100,
  NVD200,
  NVG100,
  NVG200,
  NVX100,
  NVX200,
};
inline constexpr int kDeviceModeOptionCount = 19;
// The option assumed for a device without a known model code.
inline constexpr DeviceModeOption kDefaultDeviceModeOption = DeviceModeOption::NVC100;

// Exact, case-sensitive match with a model code; none otherwise.
std::optional<DeviceModeOption> deviceModeOptionFromRaw(std::string_view raw);
std::string_view rawValue(DeviceModeOption option);

// Product names. The first two are the products of the old app; the last is
// the fallback product.
enum class ProductNameType {
  IndoorClassic,
  OutdoorClassic,
  IndoorC1,
  IndoorC1Plus,
  IndoorC2,
  IndoorPanTilt,
  IndoorPanTiltPlus,
  IndoorMini,
  IndoorMiniPlus,
  BabyMonitor,
  OutdoorO1,
  OutdoorO1Plus,
  OutdoorO2,
  OutdoorFloodlight,
  OutdoorSpotlight,
  OutdoorBullet,
  OutdoorDome,
  OutdoorPanTilt,
  WireFreeB1,
  WireFreeB2,
  WireFreeB2Pro,
  SoloBattery,
  SoloBatteryPro,
  SoloSolar,
  VideoDoorbell,
  WiredDoorbell,
  BaseStation,
  BaseStationPro,
  SmartChime,
  PetCamera,
  CarCamera,
  DashCamera,
  Lte4GCamera,
  Lte4GSolar,
  StarlightCamera,
  NightOwlCamera,
  DualLensCamera,
  ZoomCamera,
  UnknownCamera,
};
inline constexpr int kProductNameTypeCount = 39;

// Exact, case-sensitive match with a product name; none otherwise.
std::optional<ProductNameType> productNameTypeFromRaw(std::string_view raw);
std::string_view rawValue(ProductNameType product);
// The product's name (its raw value).
std::string ProductNameString(ProductNameType product);

}  // namespace norvale
