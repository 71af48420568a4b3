#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "pixels.h"
#include "ui/base_image_view.h"
#include "ui/color.h"
#include "ui/kr_loading_view.h"
#include "ui/kr_no_data_view.h"
#include "ui/lottie_animation_view.h"

namespace norvale::ui {
namespace {

using test::near;

// A white page holding `view` over its whole area.
template <class View>
struct Covered {
  QWidget page;
  View* view;
  explicit Covered(QSize size) {
    page.resize(size);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Qt::white);
    page.setPalette(palette);
    page.setAutoFillBackground(true);
    view = new View(&page);
    view->setGeometry(page.rect());
  }
};

// Waits (a hang guard, not a timing check) for the render thread's first
// frame at the view's present size to reach the view. Frames asked for
// while the view was still being laid out (at a child's default size) may
// arrive first, and an aspect-filled one of those is larger than the view.
bool firstFrame(LottieAnimationView& view) {
  return QTest::qWaitFor(
      [&view] {
        const QImage image = view.renderedImage();
        if (image.isNull()) return false;
        // Aspect-filled: covers the view, one side matching it (rounded up
        // to whole pixels).
        const QSizeF drawn = image.deviceIndependentSize();
        const QSizeF own = view.size();
        return drawn.width() >= own.width() && drawn.height() >= own.height() &&
               (drawn.width() < own.width() + 1 || drawn.height() < own.height() + 1);
      },
      10000);
}

TEST(KRLoadingView, DimsItsAreaWithACentredCardAndALoopingAnimation) {
  test::ManualMainQueue queue;
  for (const QSize size : {QSize(400, 300), QSize(181, 97)}) {
    SCOPED_TRACE(size.width());
    Covered<KRLoadingView> covered(size);
    LottieAnimationView& animation = *covered.view->AnimationView();
    ASSERT_TRUE(animation.isLoaded());
    EXPECT_TRUE(animation.isAnimationPlaying()) << "plays from construction";
    ASSERT_TRUE(firstFrame(animation));

    const QImage image = test::shot(covered.page);
    // 0x263238 at 0.35 over white, everywhere outside the card.
    const auto over = [](int channel) { return static_cast<int>(std::lround(255 + (channel - 255) * 0.35)); };
    const QColor dim(over(0x26), over(0x32), over(0x38));
    EXPECT_TRUE(near(image.pixelColor(1, 1), dim, 2)) << test::hex(image.pixelColor(1, 1));
    EXPECT_TRUE(near(image.pixelColor(size.width() - 2, size.height() - 2), dim, 2));
    const QRect card(QPoint((size.width() - 80) / 2, (size.height() - 80) / 2), QSize(80, 80));
    EXPECT_EQ(covered.view->bgView()->geometry(), card);
    EXPECT_EQ(animation.geometry(), QRect(20, 20, 40, 40)) << "centred on the card";
    EXPECT_TRUE(near(image.pixelColor(card.left() + 6, card.top() + 6), Qt::white, 1)) << "white card";
    EXPECT_GT(test::countNear(image, card.adjusted(20, 20, -20, -20), mainColor(), 40), 20) << "the spinner";
  }
}

TEST(KRLoadingView, TheAnimationGoesOnWithTheClock) {
  test::ManualMainQueue queue;
  Covered<KRLoadingView> covered(QSize(200, 200));
  LottieAnimationView& animation = *covered.view->AnimationView();
  ASSERT_TRUE(firstFrame(animation));
  QSignalSpy frames(&animation, &LottieAnimationView::frameRendered);
  std::set<std::size_t> seen;
  for (int i = 0; i < 8; ++i) {
    queue.run(130);
    seen.insert(animation.currentFrame());
  }
  EXPECT_GE(seen.size(), 6u) << "frames advance with the clock";
  queue.run(5000);
  EXPECT_TRUE(animation.isAnimationPlaying()) << "loops without end";
  EXPECT_TRUE(QTest::qWaitFor([&frames] { return frames.count() > 0; }, 10000));
}

TEST(LottieAnimationView, MissingFileDrawsNothing) {
  LottieAnimationView view(QStringLiteral("no such animation"));
  view.resize(40, 40);
  view.play();
  EXPECT_FALSE(view.isLoaded());
  EXPECT_FALSE(view.isAnimationPlaying());
}

TEST(KRNoDataView, KeepsItsImageAndTextInPlaceAtEverySize) {
  for (const QSize size : {QSize(300, 400), QSize(640, 520)}) {
    SCOPED_TRACE(size.width());
    Covered<KRNoDataView> covered(size);
    covered.page.show();
    const QImage image = test::shot(covered.page);
    const QRect picture((size.width() - 80) / 2, 120, 80, 80);
    EXPECT_EQ(covered.view->imageView()->geometry(), picture);
    EXPECT_EQ(covered.view->textField()->geometry(), QRect(0, 232, size.width(), 20));
    EXPECT_EQ(covered.view->textField()->text(), "No device information");
    EXPECT_GT(test::countNear(image, picture, colorWithRGB(0x95A5AD), 10), 50) << "the illustration";
    EXPECT_TRUE(near(image.pixelColor(2, 2), Qt::white, 0));
    EXPECT_TRUE(near(test::darkest(image, QRect(0, 232, size.width(), 20)), colorWithRGB(0x263238), 40));
  }
}

}  // namespace
}  // namespace norvale::ui
