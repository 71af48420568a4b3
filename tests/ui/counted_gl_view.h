#pragma once
// The product's OpenGL picture view with the pictures handed to it counted
// (from the render thread) and those it drew read from the view.
#include <QSize>
#include <cstdint>

#include "picture_log.h"
#include "ui/video/gl_picture_view.h"
#include "ui/video/video_gl_view.h"

namespace norvale::test {

class CountedGLView final : public ui::PlayerPictureView {
 public:
  explicit CountedGLView(QWidget* area) : inner_(area) {}
  QWidget* widget() override { return inner_.widget(); }
  bool present(media::LatestPicture::Picture picture) override {
    log_.present(picture);
    return inner_.present(std::move(picture));
  }
  int handed() const { return log_.count(); }
  QSize size() const { return log_.size(); }
  std::uint64_t drawn() const { return inner_.view() ? inner_.view()->uploadCount() : 0; }

 private:
  ui::GLPictureView inner_;
  PictureLog log_;
};

}  // namespace norvale::test
