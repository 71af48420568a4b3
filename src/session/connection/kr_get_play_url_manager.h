#pragma once
// KRGetPlayUrlManager: how a camera's live stream can be reached from here,
// for the stream-player path: its LAN address when it answers the LAN probe,
// its UPnP address when it supports UPnP, else a relay address rewritten to
// a local port served by the relay agent (KRP2PHelper). Also the plain LAN
// check that precedes a dial.
//
// The LAN probe carries the camera's access key, so it goes only to an
// http(s) address whose host is the camera's own LAN address; any other
// probe address fails the check without a request. A reply counts only when
// it is a JSON object whose "result" object holds the camera id as "deviceId".
//
// Live types: 1 LAN, 2 UPnP, 3 relay. Failure codes: 1 not online, 2 no
// address from the gateway, 5 relay agent failed.
//
// Threads: one request sequence at a time per manager. Probe completions run
// on the probe's thread; the facade's on the main thread; the relay step on
// the background queue.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/main_queue.h"

namespace norvale::session {

// The play-data facade as this resolver needs it.
class PlayUrlSource {
 public:
  using Text = std::optional<std::string>;
  using AddressComplete = std::function<void(Text address, Text errorText)>;
  using ServerComplete = std::function<void(Text server, Text stream, Text errorText)>;
  virtual ~PlayUrlSource() = default;
  virtual std::int64_t cameraIsOnline(const std::string& id) = 0;
  virtual Text getDefaultCameraReslutionNum(const std::string& id) = 0;
  virtual Text getCameraWanIP(const std::string& id) = 0;
  // The application's public address: the start-up reply's, else the facade's.
  virtual std::string appWanIp() = 0;
  virtual Text getCameraLocalDirectProbeUrl(const std::string& id) = 0;
  virtual Text getCameraAccessKey(const std::string& id) = 0;
  virtual Text getCameraLocalNetwork(const std::string& id) = 0;
  virtual Text cameraIsSupportUPNP(const std::string& id) = 0;
  virtual Text getP2PServerUrl(const std::string& id) = 0;
  virtual void getLocalPlayUrl(const std::string& id, const std::string& quality,
                               AddressComplete complete) = 0;
  virtual void getUPNPPlayUrl(const std::string& id, const std::string& quality,
                              AddressComplete complete) = 0;
  virtual void getP2PserverStart(const std::string& id, const std::string& quality,
                                 ServerComplete complete) = 0;
};

// POSTs a JSON body with a time-out; completes with the reply body, or none
// on a transport error.
using ProbePoster = std::function<void(const std::string& url, const std::string& body, long timeout_ms,
                                       std::function<void(std::optional<std::string>)> complete)>;
// The default: libcurl on a thread of its own, http and https only.
ProbePoster curlProbePoster();

// The relay agent. Its operations are entry points: it answers nothing, so
// the relay step waits for ever, as the design leaves it.
class KRP2PHelper {
 public:
  virtual ~KRP2PHelper() = default;
  virtual void tcpRelayInitWithDeviceID(const std::string& deviceId, const std::string& p2pServerIP,
                                        const std::string& relayServerIP, int port,
                                        std::function<void(std::string channel)> success,
                                        std::function<void(std::string error)> fail);
  virtual void tcpRelayDeinit(int channel);
};

// A TCP port free at the moment of the call (host order), or -1.
int get_free_port();

// The relay play address with its host and port replaced by 127.0.0.1:<port>;
// none when the address lacks "://" before "/live/".
std::optional<std::string> rewriteRelayUrl(const std::string& playUrl, int port);

class KRGetPlayUrlManager : public std::enable_shared_from_this<KRGetPlayUrlManager> {
 public:
  using Success = std::function<void(const std::string& playUrl, int liveType)>;
  using Failed = std::function<void(int code)>;
  using Background = std::function<void(std::function<void()>)>;
  using HelperFactory = std::function<std::shared_ptr<KRP2PHelper>()>;

  static constexpr long kProbeTimeout_ms = 1000;

  KRGetPlayUrlManager(std::shared_ptr<PlayUrlSource> source, ProbePoster poster,
                      platform::MainQueue& mainQueue, Background background, HelperFactory helpers = {});

  void getPlayUrlWithCameraID(const std::string& id, Success success, Failed failed);
  void changeResolutionWithCameraID(const std::string& id, const std::string& quality, int liveType,
                                    Success success, Failed failed);
  void cameraIsInLanWitHCameraID(const std::string& id, std::function<void()> success,
                                 std::function<void()> failed);
  void playLocalCameraStream(const std::string& quality);
  void cameraGetUPNPUrl(const std::string& quality);
  void globalP2PR();
  void reset();
  bool cameraIsOnline();

  std::string cameraID() const;
  std::string qualiNum() const;
  void setQualiNum(std::string q);
  int localPort() const;
  int channelNum() const;
  bool needToQiut() const;
  bool hasP2PHelper() const;

 private:
  // The LAN probe; answers whether the camera said it is `id`.
  void probe(const std::string& id, std::function<void(bool)> answer);
  void succeed(const std::string& url, int type);
  void fail(int code);

  std::shared_ptr<PlayUrlSource> source_;
  ProbePoster poster_;
  platform::MainQueue& mainQueue_;
  Background background_;
  HelperFactory helpers_;

  mutable std::mutex mutex_;
  std::string cameraID_;
  std::string qualiNum_;
  int localPort_ = 0;
  int channelNum_ = 0;
  bool needToQiut_ = false;
  std::shared_ptr<KRP2PHelper> P2PHelper_;
  Success getPlayUrlSuccess_;  // "GetPlayUrlSuccess"
  Failed getPlayUrlFail_;      // "GetPlayUrlFail"
};

}  // namespace norvale::session
