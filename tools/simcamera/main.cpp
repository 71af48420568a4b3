// norvale_simcamera_server <device id> <server list> <time-out and flags> [options]
//
// Serves the simulated camera over the P2P device side until SIGINT or
// SIGTERM: logs the id in at the servers of the list (host1,host2,host3) and
// takes one client session after another, each listen lasting the time-out
// (seconds, low 24 bits) with the flags above it. Prints "ready" once its media is
// made, and "served <sessions>" at the end. The rendezvous server port and
// the LAN search port come from NORVALE_P2P_SERVER_PORT and
// NORVALE_P2P_LAN_PORT. Before the end line it prints what the clients
// asked of it: "ptz <commands> quality <last code or -1> talk <frames>".
//
// SIGUSR2 prints that report line at any time without stopping.
//
// Options: --key <access key>, --h265, --silent (never answer
// authentication), --rc4, --rubbish, --split, --bad-size, --max-user,
// --drop-after <frames>, --interval <ms> (frames this far apart in real
// time while their timestamps keep the frame rate: device time runs fast),
// --asleep (a battery camera that sleeps: after "ready" it neither logs in
// at the servers nor listens until SIGUSR1 wakes it, then prints "awake";
// later SIGUSR1s change nothing, and it never dozes off again).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "p2p/SE_API.h"
#include "simcamera/se_camera_transport.h"
#include "simcamera/sim_camera.h"

using namespace norvale::simcamera;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <device id> <server list> <time-out and flags> [options]\n", argv[0]);
    return 2;
  }
  SimCameraConfig config;
  config.deviceId = argv[1];
  MediaOptions media;
  bool asleep = false;
  for (int i = 4; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--key" && i + 1 < argc)
      config.accessKey = argv[++i];
    else if (a == "--h265")
      media.codec = 3;
    else if (a == "--silent")
      config.auth = AuthAnswer::kSilent;
    else if (a == "--rc4")
      config.encrypt = true;
    else if (a == "--rubbish")
      config.misbehave.bytesBeforeHead = true;
    else if (a == "--split")
      config.misbehave.splitPackets = true;
    else if (a == "--bad-size")
      config.misbehave.badSize = true;
    else if (a == "--max-user")
      config.misbehave.exceedMaxUser = true;
    else if (a == "--drop-after" && i + 1 < argc)
      config.misbehave.dropAfterFrames = std::atoi(argv[++i]);
    else if (a == "--interval" && i + 1 < argc)
      config.frameInterval_ms = std::atoi(argv[++i]);
    else if (a == "--asleep")
      asleep = true;
    else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 2;
    }
  }
  std::string error;
  auto made = CameraMedia::make(media, &error);
  if (!made) {
    std::fprintf(stderr, "media: %s\n", error.c_str());
    return 3;
  }
  // The signals are taken by sigwait below, not by a handler.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  sigaddset(&signals, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  SE_Initialize();
  if (const int rc = SE_SetServInfo(config.deviceId.c_str(), argv[2], 0); rc < 0) {
    std::printf("servinfo %d\n", rc);
    return 4;
  }
  SeCameraTransport transport(static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0)));
  SimCamera camera(transport, config, made);
  auto report = [&camera] {
    const auto qualities = camera.qualityCodes();
    std::printf("ptz %zu quality %d talk %d\n", camera.ptzCommands().size(),
                qualities.empty() ? -1 : qualities.back(), camera.talk().frames);
    std::fflush(stdout);
  };
  if (!asleep) camera.start();
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    int signal = 0;
    sigwait(&signals, &signal);
    if (signal == SIGUSR2) {
      report();
    } else if (signal == SIGUSR1) {
      if (asleep) {
        asleep = false;
        camera.start();
        std::printf("awake\n");
        std::fflush(stdout);
      }
    } else {
      break;
    }
  }
  camera.stop();
  report();
  std::printf("served %d\n", camera.sessionsServed());
  SE_DeInitialize();
  return 0;
}
