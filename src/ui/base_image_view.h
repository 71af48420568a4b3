#pragma once
// The image view of the camera rows' and quad covers' pictures: the image
// drawn in the view by the scaling the owner sets. Main thread only.
#include <QImage>
#include <QWidget>

namespace norvale::ui {

class BaseImageView : public QWidget {
  Q_OBJECT

 public:
  enum class Scaling {
    kProportionallyDown,  // own size, shrunk to fit when larger; centred
    kAxesIndependently,   // stretched on both axes to the bounds
  };

  explicit BaseImageView(QWidget* parent = nullptr) : QWidget(parent) {}

  QImage image() const { return image_; }
  void setImage(const QImage& image);
  Scaling imageScaling() const { return scaling_; }
  void setImageScaling(Scaling scaling);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  Scaling scaling_ = Scaling::kProportionallyDown;
};

}  // namespace norvale::ui
