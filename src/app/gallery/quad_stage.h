#pragma once
// The quad-screen windows as a user sees them, for the screenshots: an
// account of four simulated cameras streaming over the in-memory link
// through the real connection manager and player bridge, their cover
// pictures in a cover folder of its own, and three saved groups. Shows the
// four-tile view playing a group, the group editor over it, the group list
// and one group's cover view, each in a window of its own.
//
// Main thread only.
#include <QWidget>
#include <memory>

namespace norvale::ui {
class MultiScreenVC;
class QuadCoverView;
}  // namespace norvale::ui

namespace norvale::gallery {

class QuadStage {
 public:
  QuadStage();
  ~QuadStage();
  QuadStage(const QuadStage&) = delete;
  QuadStage& operator=(const QuadStage&) = delete;

  // False, said on standard error, when the cameras cannot stream.
  bool ready() const;

  // The four-tile view with the first group playing; true once every tile
  // has drawn `pictures` pictures.
  ui::MultiScreenVC& liveView();
  bool waitForPictures(int pictures);
  // The editor over the tiles, editing the group shown.
  void openEditor();
  void closeEditor();
  // The group list with the first group marked as shown.
  QWidget& groupList();
  // The cover view of a group using two tiles.
  QWidget& coverWindow();

 private:
  struct World;
  std::unique_ptr<World> world_;
};

}  // namespace norvale::gallery
