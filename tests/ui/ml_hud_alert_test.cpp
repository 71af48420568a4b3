/*
 * Tests the shared HUD alert on the offscreen display. Each test raises alerts over a white
 * 600x400 window and advances a manual main-queue clock in fixed steps. It then reads the panel's
 * alpha, visibility, geometry, text and drawn pixels. Because the fixture's queue holds the main
 * queue on manual time, fades and timeouts move only inside queue_.run. The tests treat the HUD as
 * one object that moves between parent windows, and the fixture's helpers always reach it through
 * staticHudAlert.
 */
#include "ui/ml_hud_alert.h"

#include <QFontMetricsF>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "pixels.h"

namespace norvale::ui {
namespace {

// A white window on the offscreen display, the HUD's parent.
std::unique_ptr<QWidget> window(int width = 600, int height = 400) {
  // Gives the window a white auto-filled background, so pixel checks can work out blends against
  // 255 per channel. show() makes the window visible, which the grabs and the isVisible checks
  // need.
  auto w = std::make_unique<QWidget>();
  w->resize(width, height);
  QPalette palette = w->palette();
  palette.setColor(QPalette::Window, Qt::white);
  w->setPalette(palette);
  w->setAutoFillBackground(true);
  w->show();
  return w;
}

class HudTest : public ::testing::Test {
 protected:
  test::ManualMainQueue queue_;
  // The 600x400 size is what the geometry test's "400 - 5" bottom, its centre at 300 and its left
  // edge at 150 are worked out from.
  std::unique_ptr<QWidget> parent_ = window();

  MLHudAlert& hud() { return *MLHudAlert::staticHudAlert(); }
  MLHudAlertWindow& panel() { return *hud().window(); }
  // Visibility alone is not enough. The panel is visible with alpha 0 at the start of its fade-in,
  // so both conditions together mean "on screen".
  bool showing() { return panel().isVisible() && panel().alphaValue() > 0; }
  // A null `over` falls back to the fixture's window. To pass a real null window, call
  // alertWithWindow directly, as NothingWithoutAWindow does.
  void alert(std::int32_t type, const std::optional<QString>& text, QWidget* over = nullptr) {
    MLHudAlert::alertWithWindow(over ? over : parent_.get(), type, text);
  }
};

TEST_F(HudTest, FadesInToHalfAndClosesTwoSecondsLater) {
  alert(3, QStringLiteral("Saved"));
  EXPECT_EQ(panel().alphaValue(), 0.0) << "starts invisible";
  // The test expects the fade-in to have reached its 0.5 end within 250 ms.
  queue_.run(250);
  EXPECT_DOUBLE_EQ(panel().alphaValue(), 0.5);
  // Half-transparent black over the white window.
  const QRect at = panel().geometry();
  // Black at alpha 0.5 over white gives about 255 * 0.5 ≈ 128 per channel. Sampling at left + 4
  // keeps the pixel inside the panel and off its edge.
  const QColor seen = test::shot(*parent_).pixelColor(at.left() + 4, at.center().y());
  EXPECT_TRUE(test::near(seen, QColor(128, 128, 128), 2)) << test::hex(seen);

  // 250 + 1700 = 1950 ms after the alert, just before two seconds. The next 350 ms reaches 2300
  // ms, which is past the close and its fade-out.
  queue_.run(1700);
  EXPECT_TRUE(showing()) << "1.95 s after the alert";
  queue_.run(350);
  EXPECT_FALSE(showing());
  EXPECT_FALSE(panel().isVisible()) << "closed once invisible, so it takes no clicks";
}

TEST_F(HudTest, ANewAlertRestartsTheTwoSeconds) {
  alert(5, QStringLiteral("first"));
  queue_.run(1000);
  alert(5, QStringLiteral("second"));
  EXPECT_EQ(hud().messageField()->text(), "second");
  // 1000 + 1900 = 2900 ms after the first alert, past its two seconds, but only 1900 ms after the
  // second, so the panel still shows. Another 400 ms passes 2.3 s after the second alert.
  queue_.run(1900);
  EXPECT_TRUE(showing()) << "2.9 s after the first, 1.9 s after the second";
  queue_.run(400);
  EXPECT_FALSE(showing());
}

TEST_F(HudTest, FittedTypeIsTwentyWiderThanItsTextAndSitsFiveAboveTheBottom) {
  const QString text = QStringLiteral("The camera is offline, try again later");
  alert(5, text);
  const QFontMetricsF metrics(hud().messageField()->font());
  // Expected width is the text advance, narrowed to float, rounded up, plus 20. For example, an
  // advance of 231.4 gives 232 + 20 = 252.
  const int fitted = static_cast<int>(std::ceil(static_cast<float>(metrics.horizontalAdvance(text)))) + 20;
  const QRect at = panel().geometry();
  EXPECT_EQ(at.width(), fitted);
  EXPECT_EQ(at.bottom() + 1, 400 - 5);
  EXPECT_LE(std::abs(at.left() + at.width() / 2.0 - 300), 0.5) << "centred over the parent";

  // The other types keep the panel's own width, whatever the text.
  alert(3, text + text + text);
  // Types other than 5 keep the width 300, so the left edge is (600 - 300) / 2 = 150.
  EXPECT_EQ(panel().width(), 300);
  EXPECT_EQ(panel().geometry().left(), 150);
}

TEST_F(HudTest, NoMessageShowsAnEmptyText) {
  alert(3, QStringLiteral("old"));
  alert(3, std::nullopt);
  EXPECT_EQ(hud().messageField()->text(), QString());
  EXPECT_TRUE(panel().isVisible());
}

TEST_F(HudTest, OneHudMovesToTheWindowThatAsks) {
  auto other = window(300, 200);
  alert(5, QStringLiteral("A"));
  alert(5, QStringLiteral("B"), other.get());
  EXPECT_EQ(panel().parentWidget(), other.get());
  // The panel is reparented, not duplicated: the old window no longer holds it, and its bottom now
  // follows the 200-high parent.
  EXPECT_FALSE(parent_->findChildren<MLHudAlertWindow*>().contains(&panel()));
  EXPECT_EQ(panel().geometry().bottom() + 1, 200 - 5);
}

TEST_F(HudTest, ClicksDismissExceptOnTheHudWithTheRightButton) {
  struct Case {
    const char* name;
    std::int32_t type;
    bool onHud;
    Qt::MouseButton button;
    bool dismissed;
  };
  const Case cases[] = {
      {"left click outside", 3, false, Qt::LeftButton, true},
      {"right click outside", 5, false, Qt::RightButton, true},
      {"left click on the HUD", 3, true, Qt::LeftButton, true},
      {"right click on the HUD", 3, true, Qt::RightButton, false},
      {"type 4 ignores a click on it", 4, true, Qt::LeftButton, false},
  };
  // Each case raises a fresh alert and lets the 250 ms fade-in finish. After the click, 300 ms
  // passes for any fade-out before the check.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alert(c.type, QStringLiteral("click me"));
    queue_.run(250);
    if (c.onHud) {
      // (5, 5) is in the panel's own coordinates. On the parent, (10, 10) lies left of the
      // horizontally centred panel, so it is outside it.
      test::press(panel(), QPoint(5, 5), c.button);
    } else {
      test::press(*parent_, QPoint(10, 10), c.button);
    }
    queue_.run(300);
    EXPECT_EQ(!showing(), c.dismissed);
  }
  // The type 4 case leaves its alert up, so this call also checks that dismisWindow closes it.
  MLHudAlert::dismisWindow();
  queue_.run(300);
  EXPECT_FALSE(showing()) << "dismisWindow ends type 4";
}

TEST_F(HudTest, TypeFourStaysUntilDismissedButNotPastAnEarlierPendingEnd) {
  // An earlier alert whose click watch and 2 s have both ended.
  alert(3, QStringLiteral("earlier"));
  // The click ends the earlier alert's click watch, and 2500 ms passes its two seconds, so nothing
  // from it is left pending.
  test::press(*parent_, QPoint(10, 10));
  queue_.run(2500);

  alert(4, QStringLiteral("stays"));
  queue_.run(10000);
  EXPECT_TRUE(showing());
  test::press(*parent_, QPoint(10, 10));
  queue_.run(300);
  EXPECT_TRUE(showing()) << "no click watch for type 4";
  MLHudAlert::dismisWindow();
  queue_.run(300);
  EXPECT_FALSE(showing());

  // Type 4 neither cancels nor replaces the 2 s of the alert before it.
  alert(5, QStringLiteral("passing"));
  queue_.run(1000);
  // Type 5 comes at t = 0 and type 4 at t = 1000. By t = 2300 the first alert's two seconds have
  // run out, and the panel goes even though type 4 alone would stay.
  alert(4, QStringLiteral("meant to stay"));
  queue_.run(1300);
  EXPECT_FALSE(showing());
}

TEST_F(HudTest, NothingWithoutAWindow) {
  alert(3, QStringLiteral("shown"));
  // Given a null window, the call changes nothing, and the earlier alert's text remains.
  MLHudAlert::alertWithWindow(nullptr, 3, QStringLiteral("nowhere"));
  EXPECT_EQ(hud().messageField()->text(), "shown");
}

}  // namespace
}  // namespace norvale::ui
