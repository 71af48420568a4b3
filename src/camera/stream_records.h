#pragma once
// The camera's streams and live paths (Stream, StreamConfig, LivePolicy) and
// the reply of the live security-token request (LiveSecToken).
//
// Plain values filled once by the mapping; safe to read from any thread.
#include "camera/record_base.h"

namespace norvale::camera {

struct Stream : ResultModel {
  Text bitRate;
  Text frameRate;
  Text localUrl;  // play address on the camera's own network
  Text no;
  Text quality;
  Text resHeight;
  Text resWidth;
  Text wanUrl;  // play address through the camera's UPnP mapping

  static constexpr auto fields() {
    return std::make_tuple(field("bitRate", &Stream::bitRate), field("frameRate", &Stream::frameRate),
                           field("localUrl", &Stream::localUrl), field("no", &Stream::no),
                           field("quality", &Stream::quality), field("resHeight", &Stream::resHeight),
                           field("resWidth", &Stream::resWidth), field("wanUrl", &Stream::wanUrl));
  }
};

struct StreamConfig : ResultModel {
  std::optional<std::vector<Stream>> streams;
  static constexpr auto fields() { return std::make_tuple(field("streams", &StreamConfig::streams)); }
};

struct LivePolicy : ResultModel {
  Text p2p;
  Text relay;
  Text rtmp;
  Text upnp;  // "1" when a UPnP play address may be asked for

  static constexpr auto fields() {
    return std::make_tuple(field("p2p", &LivePolicy::p2p), field("relay", &LivePolicy::relay),
                           field("rtmp", &LivePolicy::rtmp), field("upnp", &LivePolicy::upnp));
  }
  bool supportsUpnp() const { return upnp == "1"; }
};

struct LiveSecToken : ResultModel {
  Text reqType;
  Text reqServer;  // relay server of request type "3"
  Shared<Stream> stream;
  Text token;
  Text encrytMode;  // the service's spelling; "encryptMode" does not fill it
  Text sessionKey;

  static constexpr auto fields() {
    return std::make_tuple(
        field("reqType", &LiveSecToken::reqType), field("reqServer", &LiveSecToken::reqServer),
        field("stream", &LiveSecToken::stream), field("token", &LiveSecToken::token),
        field("encrytMode", &LiveSecToken::encrytMode), field("sessionKey", &LiveSecToken::sessionKey));
  }
};

}  // namespace norvale::camera
