#pragma once
// Records of the account's device-list reply ("v3/device-list"): each
// device's relation to the account (ConDeviceModel) and its general data
// (DevGeneralModel), with the text enumerations their fields are read
// through. Groups, invitations and regions are in group_records.h.
//
// Plain values filled by the one field mapping (cloud/json_mapping.h); JSON
// keys are the field names. Every field is optional. A record is filled once
// and then only read, so it may be read from any thread once published.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cloud/json_mapping.h"
#include "cloud/result_model.h"
#include "devices/device_enums.h"
#include "devices/group_records.h"
#include "foundation/product_catalog.h"

namespace norvale::cloud::mapping_detail {

// A device type travels as its integer; any other integer is no type, so the
// field stays absent.
template <>
struct Codec<DeviceModeType> {
  template <class J>
  static bool decode(const J& j, DeviceModeType& out) {
    std::int64_t raw = 0;
    if (!Codec<std::int64_t>::decode(j, raw)) return false;
    auto type = deviceModeTypeFromRaw(raw);
    if (!type) return false;
    out = *type;
    return true;
  }
  static std::optional<OrderedJson> encode(DeviceModeType v) { return OrderedJson(rawValue(v)); }
};

}  // namespace norvale::cloud::mapping_detail

namespace norvale::devices {

using cloud::field;

struct ConDeviceModel : cloud::ResultModel {
  std::optional<std::string> deviceId;
  std::optional<std::string> mac;
  std::optional<DeviceModeType> deviceType;
  std::optional<std::string> aliasName;
  std::optional<std::string> conType;
  std::optional<std::string> conStatus;
  std::optional<std::string> conTs;

  static constexpr auto fields() {
    using M = ConDeviceModel;
    return std::make_tuple(field("deviceId", &M::deviceId), field("mac", &M::mac),
                           field("deviceType", &M::deviceType), field("aliasName", &M::aliasName),
                           field("conType", &M::conType), field("conStatus", &M::conStatus),
                           field("conTs", &M::conTs));
  }

  // The entry's type; a camera (1) when the entry carries none.
  DeviceModeType curDeviceType() const { return deviceType.value_or(DeviceModeType::camera); }
  // conType read as ConAcountType ("0" when absent), Bound when it matches none.
  ConAcountType curConAcountType() const;
  // conStatus is exactly "1".
  bool isShareVaild() const { return conStatus && *conStatus == "1"; }
  // conStatus read as ShareDeviceStatus ("1" when absent), Valid when it matches none.
  ShareDeviceStatus shareDeviceConStatus() const;
  // conType is exactly "1".
  bool isShareDevice() const { return conType && *conType == "1"; }
  // A share the owner took back: shared, and the share is not valid.
  bool isRevokedShare() const { return isShareDevice() && !isShareVaild(); }
};

struct DevGeneralModel : cloud::ResultModel {
  std::optional<std::string> deviceId;
  std::optional<DeviceModeType> deviceType;
  std::optional<std::string> deviceMode;
  std::optional<std::string> vendorCode;
  std::optional<std::string> accessPubKey;
  std::optional<std::string> accessPriKey;
  std::optional<std::string> context;
  std::optional<std::vector<std::string>> slaves;
  std::optional<std::string> master;
  std::optional<std::int64_t> activeTime;
  std::optional<std::string> prodName;

  static constexpr auto fields() {
    using M = DevGeneralModel;
    return std::make_tuple(field("deviceId", &M::deviceId), field("deviceType", &M::deviceType),
                           field("deviceMode", &M::deviceMode), field("vendorCode", &M::vendorCode),
                           field("accessPubKey", &M::accessPubKey), field("accessPriKey", &M::accessPriKey),
                           field("context", &M::context), field("slaves", &M::slaves),
                           field("master", &M::master), field("activeTime", &M::activeTime),
                           field("prodName", &M::prodName));
  }

  DeviceModeType curDeviceType() const { return deviceType.value_or(DeviceModeType::camera); }
  // The "sdcName" of the "config" object inside the context JSON text; none
  // when any step fails. A context stored with escaped quotes (\" throughout)
  // is unescaped once when it does not parse as it is.
  std::optional<std::string> sdcName() const;
  // The appUrl of the first data centre of the start-up configuration with
  // that name (two absent names match); the data-centre portal URL when there
  // is no such entry or it has no appUrl. Never none.
  std::string sdcUrl() const;
};

struct DevicesModel : cloud::ResultModel {
  std::optional<std::vector<ConDeviceModel>> conDevices;
  std::optional<std::vector<DevGeneralModel>> devGenerals;
  std::optional<std::vector<RegionModel>> regions;
  std::optional<std::vector<UserInviteModel>> invites;
  std::optional<std::vector<GroupsModel>> devGroups;
  std::optional<std::vector<std::string>> devPinners;

  static constexpr auto fields() {
    using M = DevicesModel;
    return std::make_tuple(field("conDevices", &M::conDevices), field("devGenerals", &M::devGenerals),
                           field("regions", &M::regions), field("invites", &M::invites),
                           field("devGroups", &M::devGroups), field("devPinners", &M::devPinners));
  }
};

}  // namespace norvale::devices
