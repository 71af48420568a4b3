#pragma once
// The main window over a fixed account of cameras, for the screenshots: the
// real device list manager, pipeline and connection manager, fed a device
// list and settings records from here and connection reports as a camera
// would send them. Nothing leaves the process.
#include <memory>

namespace norvale::ui {
class BaseWindow;
class KRHomeVC;
}  // namespace norvale::ui

namespace norvale::gallery {

class HomeFixture {
 public:
  HomeFixture();
  ~HomeFixture();
  ui::BaseWindow& window();
  ui::KRHomeVC& home();
  // The selected camera sends its stream, as it does once asked to play;
  // false when the stream cannot be made.
  bool playLive();

 private:
  struct World;
  std::unique_ptr<World> world_;
};

}  // namespace norvale::gallery
