#pragma once
// A picture view for the player's tests: draws nothing, keeps the count and
// size of the pictures the player hands it (from the render thread).
#include <QSize>
#include <QWidget>
#include <mutex>

#include "ui/player/player_picture_view.h"

namespace norvale::test {

class PictureLog final : public ui::PlayerPictureView {
 public:
  QWidget* widget() override { return &view_; }
  bool present(media::LatestPicture::Picture picture) override {
    std::lock_guard lock(mutex_);
    ++count_;
    size_ = QSize(picture.width, picture.high);
    return true;
  }
  int count() const {
    std::lock_guard lock(mutex_);
    return count_;
  }
  QSize size() const {
    std::lock_guard lock(mutex_);
    return size_;
  }

 private:
  QWidget view_;
  mutable std::mutex mutex_;
  int count_ = 0;
  QSize size_;
};

}  // namespace norvale::test
