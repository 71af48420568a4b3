/*
 * Shows the loading or failed state over a picture, built from parts made on first use. showStatus
 * clears every part first; then each accessor it calls creates its part, lays it out and shows it.
 * layoutParts places whichever parts exist, on every creation and resize. The retry button calls
 * btnPressed_, which is kept on this view, so it survives the button being deleted.
 */
#include "ui/player/kr_indicator_view.h"

#include <QLabel>

#include "ui/bundle.h"
#include "ui/lottie_animation_view.h"
#include "ui/player/overlay_parts.h"
#include "ui/swst_answer_button.h"

namespace norvale::ui {

KRIndicatorView::KRIndicatorView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
}

void KRIndicatorView::showStatus(std::int32_t status, const QString& msg) {
  if (status == 1 || status == 2) {
    // Clearing first means going from status 4 to status 1 drops the retry button.
    removeAll();
    AnimationView()->play();
    statusLabel()->setText(msg);
  } else if (status == 4) {
    removeAll();
    retryBtn()->show();
    statusLabel()->setText(msg);
  }
}

void KRIndicatorView::hideLoadingView() { removeAll(); }

void KRIndicatorView::removeAll() {
  // Deleted now, not later: a part made right after must be the only one.
  delete retryBtn_.data();
  delete statusLabel_.data();
  delete animationView_.data();
}

void KRIndicatorView::retryBtnPressed() {
  if (btnPressed_) btnPressed_();
}

SWSTAnswerButton* KRIndicatorView::retryBtn() {
  if (!retryBtn_) {
    auto* button = new SWSTAnswerButton(this);
    // A radius of half the 50-point side makes the button round in every state.
    button->setCornerNormalRadius(kRetrySide / 2.0);
    button->setCornerHoverRadius(kRetrySide / 2.0);
    button->setCornerHighlightRadius(kRetrySide / 2.0);
    button->setCornerSelectedRadius(kRetrySide / 2.0);
    button->setNormalImage(bundleImage(QStringLiteral("icon_refresh_")));
    button->setImage(bundleImage(QStringLiteral("icon_refresh_")));
    button->setTitle(QString());
    button->setBackgroundNormalColor(Qt::white);
    button->setHasBorder(true);
    button->setCanSelected(false);
    button->updateButtonApperaceWithState(SWSTAnswerButton::kNormal);
    connect(button, &SWSTAnswerButton::actionTriggered, this, [this] { retryBtnPressed(); });
    retryBtn_ = button;
    layoutParts();
    button->show();
  }
  return retryBtn_;
}

QLabel* KRIndicatorView::statusLabel() {
  if (!statusLabel_) {
    QLabel* label = overlayLabel(this, 18, Qt::AlignCenter);
    statusLabel_ = label;
    layoutParts();
    label->show();
  }
  return statusLabel_;
}

LottieAnimationView* KRIndicatorView::AnimationView() {
  if (!animationView_) {
    auto* view = new LottieAnimationView(QStringLiteral("ZQCTess_loading_w"), this);
    view->setContentMode(LottieAnimationView::ContentMode::kAspectFill);
    view->setLoopAnimation(true);
    view->setAnimationSpeed(1.0);
    animationView_ = view;
    layoutParts();
    view->show();
  }
  return animationView_;
}

void KRIndicatorView::resizeEvent(QResizeEvent*) { layoutParts(); }

void KRIndicatorView::layoutParts() {
  const int w = width();
  // At width 200, retry sits at x 75, 10 from the top; the 70-point animation sits at x 65 at the
  // top; the label fills the bottom 25 rows.
  if (retryBtn_) retryBtn_->setGeometry((w - kRetrySide) / 2, kRetryTop, kRetrySide, kRetrySide);
  if (statusLabel_) statusLabel_->setGeometry(0, height() - kLabelHeight, w, kLabelHeight);
  if (animationView_)
    animationView_->setGeometry((w - kAnimationSide) / 2, 0, kAnimationSide, kAnimationSide);
}

}  // namespace norvale::ui
