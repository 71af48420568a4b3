#pragma once
// CameraFacts: what the player bridge and the connection manager need to know
// about a camera, read from the device layer. The device layer sits beside the
// session layer, so both take this interface; CPlusPlusToSwift answers it from
// the play-data facade, tests answer it with a fake.
//
// Threads: every question may be asked from any thread (the dial queue, the
// device-session threads, the main thread). The two probes complete on
// whatever thread the device layer completes on.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace norvale::session {

class CameraFacts {
 public:
  using Text = std::optional<std::string>;

  virtual ~CameraFacts() = default;

  // The device's type code (1 to 6 or 8); 1 for a device the list does not know.
  virtual int cameraType(const std::string& id) = 0;
  virtual bool isSupportPrivateStream(const std::string& id) = 0;
  virtual Text accessKey(const std::string& id) = 0;
  // The listed gateway (type 8) holding the camera, or "" when none does.
  virtual std::string batteryParentId(const std::string& id) = 0;
  virtual Text p2pServerUrl(const std::string& id) = 0;
  // The cloud online code: 1 offline, 2 online, 4 upgrading, 8 hibernating.
  virtual std::int64_t onlineCode(const std::string& id) = 0;
  virtual std::vector<std::string> gatewaySubDevices(const std::string& id) = 0;
  // The account's device ids in list order.
  virtual std::vector<std::string> devicesArray() = 0;
  // The account entry is a share / the share is still valid.
  virtual bool isShareDevice(const std::string& id) = 0;
  virtual bool isShareValid(const std::string& id) = 0;
  // Asks the cloud to wake the camera; "yes" or "no", on the main thread.
  virtual void batterySingleWakeUp(const std::string& id, std::function<void(std::string)> complete) = 0;
  // The camera's LAN address when it answers the LAN probe, else none.
  virtual void cameraIsInLan(const std::string& id, std::function<void(Text lanAddress)> done) = 0;
  // The gateway's P2P play data: (request server, local address) when the
  // server is known, else (none, none).
  virtual void sendP2PCommandToIPC(const std::string& id, std::function<void(Text, Text)> done) = 0;

  // Battery cameras behind a base station.
  bool isBatteryCam(const std::string& id) {
    const int type = cameraType(id);
    return type == 3 || type == 6;
  }
};

}  // namespace norvale::session
