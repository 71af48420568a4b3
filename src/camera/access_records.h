#pragma once
// The camera's local account, its ONVIF, RTSP and Pelco settings, its preset
// view angles, and its audio and picture settings. Carried as the reply gave
// them; only the view-angle list has a reader.
//
// Plain values filled once by the mapping; safe to read from any thread.
#include <cstdint>

#include "camera/record_base.h"

namespace norvale::camera {

struct LocalAccountConfig : ResultModel {
  Text username;
  Text password;  // kept in memory only; never stored, shown or logged

  static constexpr auto fields() {
    return std::make_tuple(field("username", &LocalAccountConfig::username),
                           field("password", &LocalAccountConfig::password));
  }
};

// Booleans and a text port here; RtspConfig keeps the other types.
struct OnvifConfig : ResultModel {
  bool enable = false;
  Text port;
  bool verify = false;

  static constexpr auto fields() {
    return std::make_tuple(field("enable", &OnvifConfig::enable), field("port", &OnvifConfig::port),
                           field("verify", &OnvifConfig::verify));
  }
};

struct RtspConfig : ResultModel {
  Text enable;
  std::optional<int64_t> port;
  Text verify;

  static constexpr auto fields() {
    return std::make_tuple(field("enable", &RtspConfig::enable), field("port", &RtspConfig::port),
                           field("verify", &RtspConfig::verify));
  }
};

struct PelcoConfig : ResultModel {
  Text baudRate;
  Text protocol;

  static constexpr auto fields() {
    return std::make_tuple(field("baudRate", &PelcoConfig::baudRate),
                           field("protocol", &PelcoConfig::protocol));
  }
};

// A position the gateway's view-angle operations turn the camera to.
struct ViewAngle : ResultModel {
  Text viewAngle;  // the identifier those operations take
  Text url;
  Text name;

  static constexpr auto fields() {
    return std::make_tuple(field("viewAngle", &ViewAngle::viewAngle), field("url", &ViewAngle::url),
                           field("name", &ViewAngle::name));
  }
};

struct ViewAnglesConfig : ResultModel {
  std::optional<std::vector<ViewAngle>> viewAngles;  // reply order; empty differs from absent

  static constexpr auto fields() {
    return std::make_tuple(field("viewAngles", &ViewAnglesConfig::viewAngles));
  }
};

struct AudioConfig : ResultModel {
  Text micEnable;
  Text speakerVolume;

  static constexpr auto fields() {
    return std::make_tuple(field("micEnable", &AudioConfig::micEnable),
                           field("speakerVolume", &AudioConfig::speakerVolume));
  }
};

struct PictureConfig : ResultModel {
  Text brightness;
  Text contrast;
  Text saturation;
  Text sharpness;

  static constexpr auto fields() {
    return std::make_tuple(
        field("brightness", &PictureConfig::brightness), field("contrast", &PictureConfig::contrast),
        field("saturation", &PictureConfig::saturation), field("sharpness", &PictureConfig::sharpness));
  }
};

}  // namespace norvale::camera
