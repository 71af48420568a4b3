#pragma once
// PlayerBridge: the commands the connection manager sends through the player
// bridge, and YFManagementProtocol, what the bridge reports back. YFManagement
// is the one implementation over the device-session library; tests of the
// manager put a fake in its place.
//
// Results are the device-session library's (0 or a count on success, -204 no
// session, -202 bad argument); connectWithDeviceId reports only through the
// delegate.
#include <cstdint>
#include <string>

namespace norvale::session {

// Both methods run synchronously on the device-session library's threads (or
// on the dial queue for a refused dial); pointers are valid during the call.
class YFManagementProtocol {
 public:
  virtual ~YFManagementProtocol() = default;
  virtual void YFReceiveMsgDataWithSN(const char* deviceId, std::uint32_t msgType, const std::uint8_t* msg,
                                      std::uint32_t msgSize, const char* subDevId,
                                      std::uint32_t subDevIndex) = 0;
  virtual void YFReceiveAVDataWithSN(const char* deviceId, const std::uint8_t* data,
                                     std::uint32_t dataSize) = 0;
  // The gateway's play data of a camera dialled without the private stream.
  virtual void updateLocalPlayUrl(const std::string& cameraId, bool isInLAN, const std::string& localUrl) = 0;
};

class PlayerBridge {
 public:
  virtual ~PlayerBridge() = default;

  virtual void setDelegate(YFManagementProtocol* delegate) = 0;
  virtual void setSvervInfo(const std::string& id, const std::string& serverList) = 0;
  virtual void connectWithDeviceId(const std::string& id, const std::string& serverList) = 0;
  virtual int disConnectWithDeviceID(const std::string& id) = 0;

  virtual int playVideoDeviceId(const std::string& id, int resolution) = 0;
  virtual int stopPlayVideoDeviceId(const std::string& id) = 0;
  virtual int startPlayAudioWithDeviceId(const std::string& id) = 0;
  virtual int stopPlayAudioWithDeviceId(const std::string& id) = 0;
  virtual int startTalkWithDeviceId(const std::string& id) = 0;
  virtual int stopTalkWithDeviceId(const std::string& id) = 0;
  virtual int changeVideoWithCameraID(const std::string& id, int quality) = 0;
  virtual int turnPTZCommon(int command, int param, const std::string& id) = 0;
  virtual int wakeUpBatteryCam(const std::string& id) = 0;
  virtual int camSleep(const std::string& id) = 0;
  virtual int batterySingleUpgade(const std::string& id) = 0;
  virtual int batterySingleRefactory(const std::string& id) = 0;
  virtual int batterySingleSnapshot(const std::string& id) = 0;
  virtual int remoteTFCardToggleWithCameraID(const std::string& id) = 0;
  virtual int openRemoteTFTcpConnection(const std::string& id) = 0;
  virtual int closeRemoteTFTcpConnection(const std::string& id) = 0;

  int turnPTZUpDeviceId(const std::string& id) { return turnPTZCommon(1, 0, id); }
  int turnPTZDownDeviceId(const std::string& id) { return turnPTZCommon(2, 0, id); }
  int turnPTZLeftDeviceId(const std::string& id) { return turnPTZCommon(3, 0, id); }
  int turnPTZRightDeviceId(const std::string& id) { return turnPTZCommon(4, 0, id); }
  int turnPTZUpContinueDeviceId(const std::string& id) { return turnPTZCommon(1, 1, id); }
  int turnPTZDownContinueDeviceId(const std::string& id) { return turnPTZCommon(2, 1, id); }
  int turnPTZLeftContinueDeviceId(const std::string& id) { return turnPTZCommon(3, 1, id); }
  int turnPTZRightContinueDeviceId(const std::string& id) { return turnPTZCommon(4, 1, id); }
  int turnContinueStopDeviceId(const std::string& id) { return turnPTZCommon(0, 1, id); }
  int ZoomInStartDeviceId(const std::string& id) { return turnPTZCommon(96, 1, id); }
  int ZoomOutStartDeviceId(const std::string& id) { return turnPTZCommon(97, 1, id); }
  int FocusInStartDeviceId(const std::string& id) { return turnPTZCommon(98, 1, id); }
  int FocusOutStartDeviceId(const std::string& id) { return turnPTZCommon(99, 1, id); }
  int ZoomFocusStopDeviceId(const std::string& id) { return turnPTZCommon(100, 1, id); }
};

}  // namespace norvale::session
