#pragma once
// The simulated camera: the device side of the device session over a
// CameraTransport. It listens under its device id, checks the sign block of
// E_MSG_AUTH against its access key, answers play video (257), audio (261),
// quality (new key frame at the new size), pan-tilt (recorded) and talk
// (265; talk frames are checked against the PCM the test says it sends),
// sends its device parameters (149) once the client is accepted, and streams
// its generated video and AAC frames with millisecond time stamps.
//
// On demand it misbehaves (Misbehaviour). One serving thread per camera;
// the observation calls may come from any thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "simcamera/camera_media.h"
#include "simcamera/camera_transport.h"

namespace norvale::simcamera {

enum class AuthAnswer {
  kCheck,   // accept a sign block made with our key, reject any other
  kSilent,  // never answer
};

struct Misbehaviour {
  bool bytesBeforeHead = false;  // 10 bytes of rubbish before every packet
  bool splitPackets = false;     // every packet written in three pieces with pauses
  bool badSize = false;          // after accepting, a frame head with a negative size
  bool exceedMaxUser = false;    // after accepting, a 153 report with state 3
  int dropAfterFrames = -1;      // close the session after this many video frames
};

struct SimCameraConfig {
  std::string deviceId = "NORV-000001-ABCDE";
  std::string accessKey = "camera-key";
  AuthAnswer auth = AuthAnswer::kCheck;
  bool encrypt = false;      // RC4 on message and frame payloads, keyed with the access key
  int frameInterval_ms = 0;  // 0: 1000 / fps, real time
  Misbehaviour misbehave;
  std::vector<int16_t> talkReference;  // PCM the client encodes into its talk frames
};

struct TalkReport {
  int frames = 0;
  size_t samples = 0;     // decoded samples received
  size_t mismatches = 0;  // samples that differ from the reference's A-law round trip
  int badHeads = 0;       // talk frames whose head is not codec 258, 8000 Hz, mono
  bool started = false;
  bool stopped = false;
};

class SimCamera {
 public:
  SimCamera(CameraTransport& transport, SimCameraConfig config, std::shared_ptr<const CameraMedia> media);
  ~SimCamera();
  SimCamera(const SimCamera&) = delete;
  SimCamera& operator=(const SimCamera&) = delete;

  void start();
  void stop();

  // Observations.
  std::vector<std::vector<uint8_t>> sentFrames();  // every audio/video frame, head included, in order (clear)
  std::vector<std::array<uint8_t, 16>> ptzCommands();
  std::vector<int> qualityCodes();
  std::vector<uint16_t> messagesReceived();  // types, in order
  TalkReport talk();
  int sessionsServed() const { return sessions_; }

 private:
  struct Serving;
  void run();
  void serve(int handle);

  CameraTransport& transport_;
  const SimCameraConfig config_;
  const std::shared_ptr<const CameraMedia> media_;
  std::atomic<bool> running_{false};
  std::atomic<int> sessions_{0};
  std::thread thread_;
  std::mutex m_;  // guards what follows
  std::vector<std::vector<uint8_t>> sent_;
  std::vector<std::array<uint8_t, 16>> ptz_;
  std::vector<int> quality_;
  std::vector<uint16_t> received_;
  TalkReport talk_;
};

}  // namespace norvale::simcamera
