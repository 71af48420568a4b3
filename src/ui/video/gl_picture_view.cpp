/*
 * Presents player pictures in a video GL view by handing each one to that view's sink as three
 * planes.
 */
#include "ui/video/gl_picture_view.h"

namespace norvale::ui {

GLPictureView::GLPictureView(QWidget* playArea) : GLPictureView(*new VideoGLView(playArea)) {}

GLPictureView::GLPictureView(VideoGLView& view) : view_(&view), sink_(view.sink()) {}

bool GLPictureView::present(media::LatestPicture::Picture picture) {
  return sink_->present(std::move(picture.data), picture.width, picture.high, PictureLayout::kI420);
}

}  // namespace norvale::ui
