#pragma once
// The placeholder of an empty camera list: on white, the "device_empty_"
// illustration (80 x 80, its top 120 below the view's top, centred) and one
// line of text under it, 32 lower and 20 high, as wide as the view.
// Its owner places it. Main thread only.
#include <QWidget>

class QLabel;

namespace norvale::ui {

class BaseImageView;

class KRNoDataView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kImageSide = 80;
  static constexpr int kImageTop = 120;
  static constexpr int kTextGap = 32;
  static constexpr int kTextHeight = 20;

  explicit KRNoDataView(QWidget* parent = nullptr);

  BaseImageView* imageView() const { return image_; }
  QLabel* textField() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void initUI();

  BaseImageView* image_ = nullptr;
  QLabel* text_ = nullptr;
};

}  // namespace norvale::ui
