#pragma once
// The video view as a window shows it, for the screenshots: a view shell
// holding one OpenGL video view, fed either a still test pattern (colour
// bars and a grey ramp) or the simulated camera's H.264 stream through the
// real player pipeline and picture output. Main thread.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/video/render_view_shells.h"
#include "ui/video/video_gl_view.h"

namespace norvale::media {
class YFHandleAVData;
}

namespace norvale::ui {
class PlayerPictureOutput;
}

namespace norvale::gallery {

// The simulated camera's H.264 stream of `width` x `height`, each frame behind
// its 48-byte head as the camera sends it; empty, with `error` set, when the
// stream cannot be made.
std::vector<std::vector<std::uint8_t>> simulatedCameraPackets(int width, int height, std::string* error);

class VideoStage {
 public:
  VideoStage();
  ~VideoStage();
  VideoStage(const VideoStage&) = delete;
  VideoStage& operator=(const VideoStage&) = delete;

  QWidget& window() { return shell_; }
  ui::VideoGLView& view() { return *view_; }

  // 1280 x 720 bars, drawn once.
  void showTestPattern();
  // Starts the camera's stream (640 x 360) through the pipeline; false,
  // said on standard error, when the stream cannot be made.
  bool playCamera();

 private:
  ui::VideoRenderView shell_;
  ui::VideoGLView* view_;
  std::shared_ptr<media::YFHandleAVData> pipeline_;
  std::shared_ptr<ui::PlayerPictureOutput> output_;
};

}  // namespace norvale::gallery
