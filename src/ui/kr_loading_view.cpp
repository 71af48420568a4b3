/*
 * Draws a translucent slate layer with a white, shadowed card centred on it, and an animation
 * looping in the card's centre. The constructor creates the animation, which first creates the
 * card as its parent, and starts it playing. layoutChildren recentres both after every creation,
 * replacement or resize.
 */
#include "ui/kr_loading_view.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include "ui/color.h"
#include "ui/lottie_animation_view.h"
#include "ui/painting.h"

namespace norvale::ui {
namespace {

// The text colour is reused for both the overlay tint and the card's shadow, at different
// opacities.
constexpr std::uint32_t kSlate = 0x263238;

// The card: white, corner radius 4.
class LoadingCard : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    fillRoundedRect(painter, rect(), 4, Qt::white);
  }
};

}  // namespace

// The overlay is complete when the constructor returns.
KRLoadingView::KRLoadingView(QWidget* parent) : QWidget(parent) { initUI(); }

void KRLoadingView::initUI() {
  // AnimationView() creates bgView() on the way, since the card is the animation's parent.
  AnimationView()->play();
  layoutChildren();
}

QWidget* KRLoadingView::bgView() {
  if (!bgView_) {
    bgView_ = new LoadingCard(this);
    auto* shadow = new QGraphicsDropShadowEffect(bgView_);
    shadow->setColor(colorWithRGB(kSlate, 0.3));
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 0);
    bgView_->setGraphicsEffect(shadow);
    // This call runs before the widget has its final size; resizeEvent recentres the card later.
    layoutChildren();
  }
  return bgView_;
}

LottieAnimationView* KRLoadingView::AnimationView() {
  if (!animationView_) {
    animationView_ = new LottieAnimationView(QStringLiteral("ZQCtess_loading.json"), bgView());
    animationView_->setContentMode(LottieAnimationView::ContentMode::kAspectFill);
    animationView_->setLoopAnimation(true);
    animationView_->setAnimationSpeed(1.0);
    // The 70 x 70 frame is replaced by a 40 x 40 one at (20, 20) by the layoutChildren call below.
    animationView_->setGeometry(0, 0, 70, 70);
    layoutChildren();
  }
  return animationView_;
}

// The new view is not reparented. The animation is laid out only while its parent is the current
// card.
void KRLoadingView::setBgView(QWidget* view) {
  bgView_ = view;
  layoutChildren();
}

void KRLoadingView::setAnimationView(LottieAnimationView* view) {
  animationView_ = view;
  layoutChildren();
}

void KRLoadingView::layoutChildren() {
  // The card centred on the overlay, the animation centred on the card.
  if (bgView_) {
    // For a 400 x 300 overlay the 80 x 80 card lands at (160, 110).
    bgView_->setGeometry((width() - kCardSide) / 2, (height() - kCardSide) / 2, kCardSide, kCardSide);
    if (animationView_ && animationView_->parentWidget() == bgView_) {
      animationView_->setGeometry((kCardSide - kAnimationSide) / 2, (kCardSide - kAnimationSide) / 2,
                                  kAnimationSide, kAnimationSide);
    }
  }
}

void KRLoadingView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutChildren();
}

void KRLoadingView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The 0.35 opacity dims the content below while leaving it visible.
  painter.fillRect(rect(), colorWithRGB(kSlate, 0.35));
}

}  // namespace norvale::ui
