#pragma once
// The live player's picture view in the product: the OpenGL video view,
// laid into the play area, fed through its sink (three-plane pictures).
// Pictures presented after the view is gone are dropped.
//
// Threads: made and widget() on the main thread; present() from the
// pipeline's render thread.
#include <QPointer>
#include <memory>

#include "ui/player/player_picture_view.h"
#include "ui/video/video_gl_view.h"

namespace norvale::ui {

class GLPictureView final : public PlayerPictureView {
 public:
  // A new video view in `playArea`.
  explicit GLPictureView(QWidget* playArea);
  // An existing video view, which stays its parent's (or its owner's).
  explicit GLPictureView(VideoGLView& view);
  QWidget* widget() override { return view_; }
  bool present(media::LatestPicture::Picture picture) override;
  VideoGLView* view() const { return view_; }

 private:
  QPointer<VideoGLView> view_;
  std::shared_ptr<VideoPictureSink> sink_;
};

}  // namespace norvale::ui
