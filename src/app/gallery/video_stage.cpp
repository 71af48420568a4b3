/*
 * Builds the screenshot video stage: a shell widget holding one GL video view, fed either a
 * synthetic 4:2:0 still or the player pipeline. simulatedCameraPackets wraps simulated camera
 * frames in heads, playCamera binds an output to the view and feeds every packet, and the
 * destructor stops that playback.
 */
#include "app/gallery/video_stage.h"

#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "media/pipeline/av_head.h"
#include "media/pipeline/yf_handle_av_data.h"
#include "simcamera/camera_media.h"
#include "ui/video/gl_picture_view.h"
#include "ui/video/player_picture_output.h"

namespace norvale::gallery {
namespace {

struct Yuv {
  std::uint8_t y, cb, cr;
};

// 75 % colour bars in BT.601 video range, white to blue, over a ramp from
// black (16) to white (235).
media::ByteBuffer testPattern(int w, int h) {
  static constexpr Yuv kBars[] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                                  {84, 184, 198},  {65, 100, 212}, {35, 212, 114}};
  // The writes below lay out a full w x h luma plane, then a Cb plane and a Cr plane of cw x ch
  // each, so for 1280 x 720 Cb starts at byte 921600 and Cr at 1152000.
  std::vector<std::uint8_t> bytes(ui::pictureBytes(w, h));
  const int cw = w / 2, ch = h / 2;
  const int bars_h = h * 2 / 3;
  auto at = [&](int x, int y) -> Yuv {
    // The top two thirds show the seven bars, x*7/w picking 0..6; below, luma ramps from 16 at x=0
    // to 235 at x=w-1 (x=640 of 1280 gives 125) with neutral chroma.
    if (y < bars_h) return kBars[x * 7 / w];
    return {static_cast<std::uint8_t>(16 + x * 219 / (w - 1)), 128, 128};
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bytes[static_cast<std::size_t>(y * w + x)] = at(x, y).y;
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      // Each chroma sample takes the colour of the top-left pixel of its 2x2 block.
      const Yuv s = at(2 * x, 2 * y);
      bytes[static_cast<std::size_t>(w * h + y * cw + x)] = s.cb;
      bytes[static_cast<std::size_t>(w * h + cw * ch + y * cw + x)] = s.cr;
    }
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

}  // namespace

// The view is a Qt child of shell_, which deletes it; zero margins let it fill the shell.
VideoStage::VideoStage() : view_(new ui::VideoGLView(&shell_)) {
  auto* layout = new QVBoxLayout(&shell_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  shell_.resize(ui::VideoRenderView::kDefaultSize);
}

VideoStage::~VideoStage() {
  // Playback is stopped before output_, pipeline_ and shell_ with its view are destroyed in
  // reverse declaration order.
  if (pipeline_) pipeline_->stopPlayVideo();
}

void VideoStage::showTestPattern() { view_->presentYUVData(testPattern(1280, 720), 1280, 720); }

std::vector<std::vector<std::uint8_t>> simulatedCameraPackets(int width, int height, std::string* error) {
  simcamera::MediaOptions options;
  options.sizes = {{width, height}};
  options.frames = 30;
  options.gop = 10;
  const std::shared_ptr<const simcamera::CameraMedia> camera = simcamera::CameraMedia::make(options, error);
  std::vector<std::vector<std::uint8_t>> packets;
  if (!camera) return packets;
  std::uint64_t timestamp = 1'700'000'000'000ull;
  for (const simcamera::VideoFrame& frame : camera->video(0)) {
    std::vector<std::uint8_t> packet(media::kAVHeadSize + frame.bytes.size());
    media::AVHead head;
    head.codec = media::kAVCodecH264;
    // The timestamp is incremented before it is stored, so the first packet carries the start
    // value plus 66 and each next one 66 more.
    head.timestamp_ms = timestamp += 66;
    head.frameType = frame.key ? 0 : 1;
    head.frameRate = static_cast<std::uint8_t>(options.fps);
    head.payloadSize = static_cast<std::int32_t>(frame.bytes.size());
    media::writeAVHead(std::span<std::uint8_t, media::kAVHeadSize>(packet.data(), media::kAVHeadSize), head);
    std::copy(frame.bytes.begin(), frame.bytes.end(), packet.begin() + media::kAVHeadSize);
    packets.push_back(std::move(packet));
  }
  return packets;
}

bool VideoStage::playCamera() {
  std::string error;
  const auto packets = simulatedCameraPackets(640, 360, &error);
  if (packets.empty()) {
    std::fprintf(stderr, "screenshots: no camera stream: %s\n", error.c_str());
    return false;
  }
  pipeline_ = std::make_shared<media::YFHandleAVData>();
  // The output is bound to the view before playback starts, and the packets are then handed over
  // all at once, in camera order.
  output_ = ui::PlayerPictureOutput::create(pipeline_, std::make_shared<ui::GLPictureView>(*view_));
  pipeline_->startPlayVideo();
  for (const auto& packet : packets)
    pipeline_->handleAVDataWithSNCode("GALLERY", packet.data(), static_cast<std::uint32_t>(packet.size()));
  return true;
}

}  // namespace norvale::gallery
