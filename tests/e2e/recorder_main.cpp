// A client process of the end-to-end runs: starts through the core as the
// application does, plays and records a camera's H.264 stream (made with
// FFmpeg), prints "recording" once the file holds two seconds of device time,
// and goes on until a termination signal ends it through the core's
// shutdown. The player lives as long as the process, as the main window's
// player does: nothing but the shutdown path closes its file.
//
//   norvale_e2e_recorder <file.mp4>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "core/core.h"
#include "core/termination_signals.h"
#include "media/pipeline/av_head.h"
#include "media/pipeline/yf_handle_av_data.h"
#include "platform/main_queue.h"
#include "simcamera/camera_media.h"

namespace {

using namespace norvale;

class DiscardingView final : public media::YFHandleAVDataOutput {
 public:
  void YFVideoDataOutputWithData(const media::ByteBuffer&, std::int64_t, std::int32_t,
                                 std::int32_t) override {}
};

std::vector<std::uint8_t> framed(const simcamera::VideoFrame& frame, std::uint64_t ts_ms, int fps) {
  std::vector<std::uint8_t> packet(media::kAVHeadSize + frame.bytes.size());
  media::AVHead head;
  head.codec = media::kAVCodecH264;
  head.timestamp_ms = ts_ms;
  head.frameType = frame.key ? 0 : 1;
  head.frameRate = static_cast<std::uint8_t>(fps);
  head.payloadSize = static_cast<std::int32_t>(frame.bytes.size());
  media::writeAVHead(std::span<std::uint8_t, media::kAVHeadSize>(packet.data(), media::kAVHeadSize), head);
  std::copy(frame.bytes.begin(), frame.bytes.end(), packet.begin() + media::kAVHeadSize);
  return packet;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <file.mp4>\n", argv[0]);
    return 2;
  }
  auto& queue = platform::MainQueue::shared();
  queue.bindToCurrentThread();
  std::atomic<bool> quit{false};
  core::TerminationSignals signals([&](int) { queue.post([&] { quit = true; }); });
  core::Core& core = core::Core::start();

  std::string error;
  simcamera::MediaOptions options;
  options.sizes = {{320, 240}};
  options.frames = 30;
  const auto camera = simcamera::CameraMedia::make(options, &error);
  if (!camera) {
    std::fprintf(stderr, "no media: %s\n", error.c_str());
    return 1;
  }
  auto* player = new media::YFHandleAVData();  // never freed: see above
  player->setDelegate(std::make_shared<DiscardingView>());
  media::tagMSG_DEV_PARAM_SET info;
  info.v_nWidth[0] = 320;
  info.v_nHeight[0] = 240;
  player->setupDeviceParamInfo(&info);
  player->startPlayVideo();
  if (player->startLocalRecord(argv[1]) < 0) {
    std::fprintf(stderr, "cannot record to %s\n", argv[1]);
    return 1;
  }

  // Frames 5 ms apart in real time, 1/fps apart in device time.
  std::thread feeder([&] {
    const auto& frames = camera->video(0);
    const int fps = options.fps;
    for (std::uint64_t n = 0; !quit; ++n) {
      const auto packet = framed(frames[n % frames.size()], 1000 + n * 1000 / fps, fps);
      player->handleAVDataWithSNCode("recorder", packet.data(), static_cast<std::uint32_t>(packet.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  bool announced = false;
  while (!quit) {
    queue.runFor(std::chrono::milliseconds(20));
    if (!announced && player->isRecording() && player->videoPosition() >= 3000) {
      std::printf("recording\n");
      std::fflush(stdout);
      announced = true;
    }
  }
  feeder.join();
  core.shutdown();
  std::printf("finished %d\n", player->isRecording() ? 0 : 1);
  std::fflush(stdout);
  // The process ends here as the application's does after its event loop:
  // no destructor of the player runs.
  std::_Exit(0);
}
