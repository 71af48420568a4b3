#pragma once
// The camera's network attachment (NetworkConfig), time zone (TimeConfig) and
// the firmware offered to it (NewFwversionModel). No defaults: the fallbacks
// ("480" for the time zone, -1 for the signal, 0 for the RSSI) are the readers'.
//
// Plain values filled once by the mapping; safe to read from any thread.
#include <cstdint>

#include "camera/record_base.h"

namespace norvale::camera {

struct NetworkConfig : ResultModel {
  Text ethMac;
  Text localDirectProbeUrl;  // LAN probe address
  Text localIp;              // address on the camera's own network
  Text localIpMask;
  Text wanIp;
  Text wlanMac;
  Text ssid;
  Text netLinkType;  // Wi-Fi when it upper-cases to "WIFI"
  std::optional<int64_t> wifiSignal;
  std::optional<int64_t> wifiRssi;  // dBm

  static constexpr auto fields() {
    using N = NetworkConfig;
    return std::make_tuple(field("ethMac", &N::ethMac), field("localDirectProbeUrl", &N::localDirectProbeUrl),
                           field("localIp", &N::localIp), field("localIpMask", &N::localIpMask),
                           field("wanIp", &N::wanIp), field("wlanMac", &N::wlanMac), field("ssid", &N::ssid),
                           field("netLinkType", &N::netLinkType), field("wifiSignal", &N::wifiSignal),
                           field("wifiRssi", &N::wifiRssi));
  }
};

struct TimeConfig : ResultModel {
  Text tzName;
  Text tzValue;  // minutes east of GMT as decimal text
  Text dst;
  Text tzGmt;
  Text tzUtc;
  Text tzString;

  static constexpr auto fields() {
    using T = TimeConfig;
    return std::make_tuple(field("tzName", &T::tzName), field("tzValue", &T::tzValue), field("dst", &T::dst),
                           field("tzGmt", &T::tzGmt), field("tzUtc", &T::tzUtc),
                           field("tzString", &T::tzString));
  }
};

struct NewFwversionModel : ResultModel {
  Text version;
  Text priority;
  Text downloadUrl;
  Text releaseNoteUrl;

  static constexpr auto fields() {
    using F = NewFwversionModel;
    return std::make_tuple(field("version", &F::version), field("priority", &F::priority),
                           field("downloadUrl", &F::downloadUrl),
                           field("releaseNoteUrl", &F::releaseNoteUrl));
  }
};

}  // namespace norvale::camera
