#pragma once
// YFManagement: the player bridge over the device-session library (APP_).
// It initialises the library with its two callbacks, dials cameras with the
// sign block, sends every command and captures, encodes (G.711 A-law) and
// sends talk audio. The connection manager owns the one instance and is its
// delegate.
//
// Command targets: a battery camera behind a base station (types 3 and 6) is
// reached through its gateway's connection with the camera as sub-device;
// the gateway id comes from CameraFacts::batteryParentId.
//
// A dial the library refuses at once (-205 already has a session, -202 bad
// argument, no connect thread) is reported to the delegate as a timed-out
// state (5), so the reconnect policy sees it like any other failure; so is a
// dial without the private stream for which the gateway has no play data.
//
// Threads: commands from any thread; the delegate is called on the library's
// threads (and on the dialling thread for a refused dial). Creating the
// bridge initialises the library when it is not yet; destroying it
// uninitialises the library it initialised, so no callback can reach a freed
// bridge. The LAN-check and play-data answers of a dial may come later than
// that; destruction waits for any in progress and later ones do nothing.
// The transport seam must be installed before creation.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/audio_io/capture_device.h"
#include "media/audio_io/yf_pcm_recorder.h"
#include "media/c_handle.h"
#include "session/app/APP_API.h"
#include "session/connection/camera_facts.h"
#include "session/connection/player_bridge.h"

namespace norvale::session {

class YFManagement final : public PlayerBridge {
 public:
  // Whole seconds since 1970, read twice per sign block.
  using TimeSource = std::function<std::uint32_t()>;

  static constexpr std::uint32_t kFlagsFastRelay = 0x1000004;
  static constexpr std::uint32_t kFlagsAll = 7;

  explicit YFManagement(std::shared_ptr<CameraFacts> facts,
                        media::CaptureDeviceFactory microphone = media::make_openal_capture_device,
                        TimeSource now_s = {});
  ~YFManagement() override;
  YFManagement(const YFManagement&) = delete;
  YFManagement& operator=(const YFManagement&) = delete;

  void setDelegate(YFManagementProtocol* delegate) override;
  void setSvervInfo(const std::string& id, const std::string& serverList) override;
  void connectWithDeviceId(const std::string& id, const std::string& serverList) override;
  int disConnectWithDeviceID(const std::string& id) override;

  int playVideoDeviceId(const std::string& id, int resolution) override;
  int stopPlayVideoDeviceId(const std::string& id) override;
  int startPlayAudioWithDeviceId(const std::string& id) override;
  int stopPlayAudioWithDeviceId(const std::string& id) override;
  int startTalkWithDeviceId(const std::string& id) override;
  int stopTalkWithDeviceId(const std::string& id) override;
  int changeVideoWithCameraID(const std::string& id, int quality) override;
  int turnPTZCommon(int command, int param, const std::string& id) override;
  int wakeUpBatteryCam(const std::string& id) override;
  int camSleep(const std::string& id) override;
  int batterySingleUpgade(const std::string& id) override;
  int batterySingleRefactory(const std::string& id) override;
  int batterySingleSnapshot(const std::string& id) override;
  int remoteTFCardToggleWithCameraID(const std::string& id) override;
  int openRemoteTFTcpConnection(const std::string& id) override;
  int closeRemoteTFTcpConnection(const std::string& id) override;

  // The 32-byte sign block of a dial (authenticate) or a wake-up.
  std::vector<std::uint8_t> signBlock(const std::string& id, bool authenticate);
  // Starts capture after the camera accepted talk (runs on the receive thread).
  int startSendTalkData();
  bool isPlaying() const { return isPlaying_; }
  std::string currentTalkDid() const;
  bool isCapturing() const;

  // Library callbacks.
  static int cb_recv_msg(const char* deviceId, std::uint32_t type, const std::uint8_t* payload,
                         std::uint32_t size, const char* subDevId, int index, void* userData);
  static int cb_recv_av(const char* deviceId, const std::uint8_t* packet, std::uint32_t size, void* userData,
                        std::uint8_t kind);
  // The capture thread's callback.
  static void RecordAudioBuffer_Callback(void* userData, media::YFPcmRecorder* queue,
                                         media::YFAudioQueueBuffer* buffer, double startTime,
                                         std::uint32_t packets, const void* descriptions);
  void processRecordAudioBuf(media::YFPcmRecorder* queue, media::YFAudioQueueBuffer* buffer);

 private:
  struct Target {
    std::string id;
    std::string subDev;
    bool hasSubDev = false;
  };
  Target batteryRule(const std::string& id);
  Target parentRule(const std::string& id);
  Target typeThreeRule(const std::string& id);
  int send(const Target& target, std::uint32_t type, std::vector<std::uint8_t> payload);
  // An authenticated dial with a LAN address prints its sign digest first.
  void dial(const std::string& id, const std::string& key, std::uint32_t flags, const std::string& lan,
            bool authenticate);
  void reportRefused(const std::string& id, int result);
  YFManagementProtocol* delegate() const;

  // Lets the dial's late answers in while the bridge lives.
  struct Gate {
    std::mutex m;
    std::condition_variable drained;
    bool open = true;
    int inside = 0;
  };
  class Pass {
   public:
    explicit Pass(std::shared_ptr<Gate> gate);
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    explicit operator bool() const { return entered_; }

   private:
    std::shared_ptr<Gate> gate_;
    bool entered_ = false;
  };
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();

  std::shared_ptr<CameraFacts> facts_;
  media::CaptureDeviceFactory microphone_;
  TimeSource now_s_;
  tagAPP_ENV sCallback{};
  bool ownsLibrary_ = false;

  // Read for every packet, so not behind mutex_.
  std::atomic<YFManagementProtocol*> delegate_{nullptr};
  mutable std::mutex mutex_;  // currentTalkDid
  std::string currentTalkDid_;
  // Separate from mutex_: deleting the recorder waits for the capture
  // callback, which reads currentTalkDid.
  mutable std::mutex recorderMutex_;
  std::unique_ptr<media::YFPcmRecorder> recorder_;
  std::atomic<bool> isPlaying_{false};

  // Used only by the capture thread while capture runs.
  media::SEAudioHandle m_pAudioHandleG711;
  std::vector<std::uint8_t> m_pAudioG711aDataBuffer;
  std::vector<std::uint8_t> m_pAudioPCMDataBuffer;
  std::uint32_t bufferDataSize = 0;
};

}  // namespace norvale::session
