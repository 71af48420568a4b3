#pragma once
// The loading overlay: a dimmed layer over whatever lies below with a small
// white card in its centre on which the loading animation loops. The owner
// adds it over its content and removes it to end it; it is complete, and the
// animation playing, as soon as it is made. Main thread only.
#include <QWidget>

namespace norvale::ui {

class LottieAnimationView;

class KRLoadingView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCardSide = 80;
  static constexpr int kAnimationSide = 40;

  explicit KRLoadingView(QWidget* parent = nullptr);

  // The white card and the animation on it, made on first use.
  QWidget* bgView();
  LottieAnimationView* AnimationView();
  void setBgView(QWidget* view);
  void setAnimationView(LottieAnimationView* view);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void initUI();
  void layoutChildren();

  QWidget* bgView_ = nullptr;
  LottieAnimationView* animationView_ = nullptr;
};

}  // namespace norvale::ui
