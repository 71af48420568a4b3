#pragma once
// What the live player needs of the view that draws its pictures on the
// device-session path: a widget to lay into the play area and a mailbox for
// the latest decoded picture. The OpenGL view answers it in the product.
//
// Threads: widget() on the main thread; present() on the pipeline's render
// thread, once per picture, returning at once (latest wins).
#include <QWidget>
#include <functional>
#include <memory>

#include "media/pipeline/player_view.h"

namespace norvale::ui {

class PlayerPictureView {
 public:
  virtual ~PlayerPictureView() = default;
  virtual QWidget* widget() = 0;
  // A tight planar 4:2:0 picture, already checked to hold width x height;
  // false when the view did not keep it.
  virtual bool present(media::LatestPicture::Picture picture) = 0;
};

// Makes the view for a play area; the player owns what it returns.
using PictureViewFactory = std::function<std::unique_ptr<PlayerPictureView>(QWidget* playArea)>;

}  // namespace norvale::ui
