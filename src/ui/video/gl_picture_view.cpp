#include "ui/video/gl_picture_view.h"

namespace norvale::ui {

GLPictureView::GLPictureView(QWidget* playArea) : view_(new VideoGLView(playArea)), sink_(view_->sink()) {}

void GLPictureView::present(media::LatestPicture::Picture picture) {
  sink_->present(std::move(picture.data), picture.width, picture.high, PictureLayout::kI420);
}

}  // namespace norvale::ui
