/*
 * Pixel and event tests for the shared UI bases: a card view, an image view, the popover root and
 * its background, popover placement, a table view's key handling and a text cell's centring. Most
 * tests put a widget on a red page from redPage, grab the page with test::shot and compare single
 * pixels, so red shows wherever nothing was drawn. The table test relies on EscCounter, which
 * counts escape notifications and captures system log lines while it exists.
 */
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QStringListModel>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/system_log.h"
#include "pixels.h"
#include "platform/notification_center.h"
#include "ui/base_image_view.h"
#include "ui/base_table_view.h"
#include "ui/base_text_field_cell.h"
#include "ui/base_view.h"
#include "ui/color.h"
#include "ui/my_popover_background_view.h"
#include "ui/my_popover_root_view.h"
#include "ui/popover.h"

namespace norvale::ui {
namespace {

using test::near;

// Makes page an opaque red backdrop of the given size and returns it, so a child can be built on
// it in one expression; setAutoFillBackground is what makes the palette colour actually get
// painted.
QWidget* redPage(QWidget& page, QSize size) {
  page.resize(size);
  QPalette palette = page.palette();
  palette.setColor(QPalette::Window, Qt::red);
  page.setPalette(palette);
  page.setAutoFillBackground(true);
  return &page;
}

TEST(BaseView, IsAWhiteCardWithRoundedCorners) {
  QWidget page;
  auto* card = new BaseView(redPage(page, QSize(140, 100)));
  // The card sits 20 points in from the page, so (20,20) and (119,79) are its top-left and
  // bottom-right corner pixels: rounded corners leave them red, while edge midpoints and the
  // centre must be white.
  card->setGeometry(20, 20, 100, 60);
  const QImage image = test::shot(page);
  EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::red)) << "corner cut off";
  EXPECT_EQ(image.pixelColor(119, 79), QColor(Qt::red));
  for (QPoint inside : {QPoint(70, 20), QPoint(20, 50), QPoint(70, 50), QPoint(119, 50)})
    EXPECT_EQ(image.pixelColor(inside), QColor(Qt::white)) << inside.x() << "," << inside.y();
}

TEST(BaseImageView, DrawsByTheOwnersScaling) {
  QImage quarters(2, 2, QImage::Format_ARGB32);
  quarters.setPixelColor(0, 0, Qt::blue);
  quarters.setPixelColor(1, 0, Qt::green);
  quarters.setPixelColor(0, 1, Qt::yellow);
  quarters.setPixelColor(1, 1, Qt::black);
  QWidget page;
  auto* view = new BaseImageView(redPage(page, QSize(100, 100)));
  view->setGeometry(0, 0, 100, 100);
  view->setImage(quarters);
  QImage image = test::shot(page);
  // Its own 2 x 2 size, centred.
  EXPECT_EQ(image.pixelColor(49, 49), QColor(Qt::blue));
  // A 2 x 2 image centred in 100 x 100 covers pixels 49 and 50 on each axis, so (49,49) is its
  // blue top-left, (50,50) its black bottom-right, and 48 and 51 fall outside it on red.
  EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(48, 48), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(51, 51), QColor(Qt::red));
  // Stretched over the whole 100 x 100 view, each source pixel becomes a 50 x 50 quadrant, so
  // (10,10), (90,10) and (90,90) sample the middle of the blue, green and black quadrants.
  view->setImageScaling(BaseImageView::Scaling::kAxesIndependently);
  image = test::shot(page);
  EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(90, 10), QColor(Qt::green));
  EXPECT_EQ(image.pixelColor(90, 90), QColor(Qt::black));
}

// findChildren searches recursively by default, so background views nested at any depth are
// counted.
int backgrounds(QWidget& frame) {
  return static_cast<int>(frame.findChildren<MyPopoverBackgroundView*>().size());
}

TEST(MyPopoverRootView, GivesItsPopoverOneWhiteBackgroundHoweverOftenItMovesIn) {
  Popover first;
  Popover second;
  auto* root = new MyPopoverRootView();
  root->resize(120, 60);
  first.setContentViewController(root);
  EXPECT_EQ(backgrounds(first), 1);
  // Moving the root out and back three times checks that re-parenting does not stack backgrounds:
  // each popover must end up with exactly one.
  for (int i = 0; i < 3; ++i) {
    root->setParent(&second);
    root->setParent(&first);
  }
  EXPECT_EQ(backgrounds(first), 1);
  EXPECT_EQ(backgrounds(second), 1);

  first.resize(200, 100);
  const QImage image = test::shot(first);
  auto* background = first.findChild<MyPopoverBackgroundView*>();
  EXPECT_EQ(background->geometry(), first.contentsRect()) << "follows the popover's size";
  EXPECT_EQ(image.pixelColor(100, 50), QColor(Qt::white));
  // Tolerance 0 makes the frame colour at the left edge an exact match.
  EXPECT_TRUE(near(image.pixelColor(0, 50), colorWithRGB(0xCFD8DC), 0)) << "the popover's thin frame";

  MyPopoverRootView loose;
  EXPECT_EQ(backgrounds(loose), 0) << "no window, no background";
}

TEST(Popover, ShowsBesideTheRightEdgeOfItsAnchor) {
  QWidget window;
  window.resize(400, 300);
  window.show();
  Popover popover;
  auto* content = new MyPopoverRootView();
  content->resize(100, 80);
  popover.setContentViewController(content);
  const QRect anchor(50, 100, 40, 20);
  popover.showRelativeToRect(anchor, &window);
  EXPECT_TRUE(popover.isShown());
  // The anchor's right edge at its vertical middle, in screen coordinates: the popover must start
  // past it horizontally and be centred on it vertically within one point.
  const QPoint right = window.mapToGlobal(QPoint(anchor.right() + 1, anchor.center().y()));
  EXPECT_GT(popover.x(), right.x());
  EXPECT_NEAR(popover.y() + popover.height() / 2, right.y(), 1);
}

// posts counts each notification delivered to the observer, which also checks that the
// notification carries no object; lines collects every system log line, and the destructor unhooks
// the sink so later tests don't write into a destroyed vector.
struct EscCounter {
  int posts = 0;
  std::vector<std::string> lines;
  platform::Subscription subscription = platform::NotificationCenter::defaultCenter().addObserver(
      "kEscKeyDownNotificationName", std::nullopt, [this](const platform::Notification& n) {
        EXPECT_FALSE(n.object.has_value());
        ++posts;
      });
  EscCounter() {
    setSystemLogSink([this](const std::string& line) { lines.push_back(line); });
  }
  ~EscCounter() { setSystemLogSink(nullptr); }
};

// Sends only a key press, synchronously through sendEvent, so the table has reacted before the
// next statement; no release is sent.
void key(QWidget& widget, int code, const QString& text) {
  QKeyEvent down(QEvent::KeyPress, code, Qt::NoModifier, text);
  QApplication::sendEvent(&widget, &down);
}

TEST(BaseTableView, EscPostsOnceAndEveryOtherKeyIsSwallowed) {
  EscCounter esc;
  BaseTableView table;
  QStringListModel model({"one", "two", "three"});
  table.setModel(&model);
  table.setCurrentIndex(model.index(1, 0));
  table.show();

  // Arrows, a letter and a dead key must all leave the current row at 1 and post nothing; only the
  // Escape press below posts, exactly once, and logs one line.
  key(table, Qt::Key_Down, QString());
  key(table, Qt::Key_Up, QString());
  key(table, Qt::Key_T, "t");
  key(table, Qt::Key_Dead_Grave, QString());
  EXPECT_EQ(table.currentIndex().row(), 1) << "arrows and typing move nothing";
  EXPECT_EQ(esc.posts, 0);

  key(table, Qt::Key_Escape, QString(QChar(27)));
  EXPECT_EQ(esc.posts, 1);
  EXPECT_EQ(esc.lines, std::vector<std::string>{"ESCAPE!"});
}

TEST(BaseTextFieldCell, TextAreaIsCentredAndAboutTenTallerThanTheFont) {
  BaseTextFieldCell cell;
  // The font's line height, narrowed to float and rounded up; the text rect must be 10 to 11
  // points taller than this.
  const double font = std::ceil(static_cast<float>(QFontMetricsF(cell.font()).height()));
  // Frames taller and shorter than the text need are both tried, and each result must keep the
  // frame's centre, left edge and width.
  for (double height : {40.0, 20.0, 33.0}) {
    SCOPED_TRACE(height);
    const QRectF frame(5, 7, 120, height);
    const QRectF text = cell.adjustedFrameToVerticallyCenterText(frame);
    EXPECT_DOUBLE_EQ(text.center().y(), frame.center().y());
    EXPECT_EQ(text.left(), frame.left());
    EXPECT_EQ(text.width(), frame.width());
    EXPECT_GE(text.height() - font, 10);
    EXPECT_LE(text.height() - font, 11);
    EXPECT_EQ(text.top(), std::floor(text.top())) << "whole-point inset";
  }
  // A 20-point frame is lower than the text area needs, so the result must be taller than the
  // frame rather than clipped to it.
  EXPECT_GT(cell.adjustedFrameToVerticallyCenterText(QRectF(0, 0, 100, 20)).height(), 20)
      << "grows past a low frame";
}

}  // namespace
}  // namespace norvale::ui
