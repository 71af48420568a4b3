#pragma once
// The status strip laid over a live picture: a looping loading animation with
// a message while a stream is being prepared (status 1 or 2), or a message
// with a round retry button when playing failed (status 4). Every other
// status leaves what is shown. Its three parts are made on first use and
// dropped when the overlay is cleared; the retry callback outlives them.
//
// Main thread only: callers on other threads hop to the main queue first.
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "ui/lottie_animation_view.h"
#include "ui/swst_answer_button.h"

class QLabel;

namespace norvale::ui {

class KRIndicatorView : public QWidget {
  Q_OBJECT
 public:
  using Callback = std::function<void()>;
  static constexpr int kRetrySide = 50;
  static constexpr int kRetryTop = 10;
  static constexpr int kLabelHeight = 25;
  static constexpr int kAnimationSide = 70;

  explicit KRIndicatorView(QWidget* parent = nullptr);

  // `msg` is already localised.
  void showStatus(std::int32_t status, const QString& msg);
  void hideLoadingView();
  void removeAll();

  const Callback& BtnPressed() const { return btnPressed_; }
  void setBtnPressed(Callback callback) { btnPressed_ = std::move(callback); }
  void retryBtnPressed();

  // The parts being shown; null when not made.
  SWSTAnswerButton* shownRetryButton() const { return retryBtn_; }
  QLabel* shownLabel() const { return statusLabel_; }
  LottieAnimationView* shownAnimation() const { return animationView_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  SWSTAnswerButton* retryBtn();
  QLabel* statusLabel();
  LottieAnimationView* AnimationView();
  void layoutParts();

  Callback btnPressed_;
  QPointer<SWSTAnswerButton> retryBtn_;
  QPointer<QLabel> statusLabel_;
  QPointer<LottieAnimationView> animationView_;
};

}  // namespace norvale::ui
