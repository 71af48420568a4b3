#pragma once
// A quad group as a 2 x 2 mosaic of its cameras' cover pictures, one
// quarter per tile (tile 1 top left ... 4 bottom right), split by thin white
// lines. Before its first group every quarter shows the placeholder
// picture; a quarter no camera names shows the plain 0xCFD8DC background.
// Covers are read and cut to 98 x 42 anew at every group, then stretched
// over their quarters.
//
// Main thread only.
#include <QImage>
#include <QWidget>
#include <array>
#include <vector>

#include "ui/quad/quad_group_store.h"
#include "ui/quad/quad_services.h"

namespace norvale::ui {

class QuadCoverView : public QWidget {
  Q_OBJECT
 public:
  static constexpr QSize kThumbnail{98, 42};
  // The four quarters' pictures; a null image is an empty quarter.
  using Slots = std::array<QImage, kQuadTileCount>;

  explicit QuadCoverView(QuadServices services = {}, QWidget* parent = nullptr);

  void setCameraList(const std::vector<singleCameraModel>& cameras);
  const std::vector<singleCameraModel>& cameraList() const { return cameraList_; }
  const Slots& picArray() const { return picArray_; }

  // The quarters of `cameras`: each camera's cover in the slot of its tile.
  static Slots coversOf(const QuadServices& services, const std::vector<singleCameraModel>& cameras);
  // Draws `pictures` over `bounds` with the dividing lines.
  static void paintCovers(QPainter& painter, const QRect& bounds, const Slots& pictures);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QuadServices services_;
  std::vector<singleCameraModel> cameraList_;
  Slots picArray_;
};

}  // namespace norvale::ui
