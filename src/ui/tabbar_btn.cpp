/*
 * Draws a tab button as a named bundle image with an optional title centred beneath it. The
 * owner's setSelected picks which image name is shown and the title colour. Pressing shows the
 * down image, and releasing or leaving restores the normal one unless the button is selected.
 * sizeHint and paintEvent share the image size, the font metrics and the gap, so the hinted size
 * fits what is drawn.
 */
#include "ui/tabbar_btn.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ui/bundle.h"
#include "ui/color.h"

namespace norvale::ui {
namespace {

// Title colour for an unselected button; a selected one takes mainColor().
constexpr std::uint32_t kUnselectedTitle = 0x95A5AD;
// Pixels between image and title; both sizeHint and paintEvent add it.
constexpr int kImageTitleGap = 2;

}  // namespace

TabbarBtn::TabbarBtn(QWidget* parent) : QAbstractButton(parent) { setFocusPolicy(Qt::NoFocus); }

// The image names must be set first, since showImage looks the name up now. A title set after this
// call keeps the palette colour until the next call, because setFontColor ignores an empty title.
void TabbarBtn::setSelected(bool flag) {
  selected_ = flag;
  showImage(flag ? downImageName_ : normalImageName_);
  setFontColor(flag ? mainColor() : colorWithRGB(kUnselectedTitle));
}

void TabbarBtn::setFontColor(const QColor& colour) {
  if (text().isEmpty()) return;
  fontColor_ = colour;
  update();
}

void TabbarBtn::showImage(const QString& name) {
  // Looked up each time: a name without a resource shows no image.
  shownImageName_ = name;
  shownImage_ = bundleImage(name);
  update();
}

QSize TabbarBtn::sizeHint() const {
  // Worked example: no image and title "Home" 40 px wide and 16 px high gives 48 x 50. Without a
  // title the size is 32 x 32.
  const QSize image = shownImage_.isNull() ? QSize(24, 24) : shownImage_.actualSize(QSize(64, 64));
  if (text().isEmpty()) return image + QSize(8, 8);
  const QFontMetrics metrics(font());
  return QSize(std::max(image.width(), metrics.horizontalAdvance(text())) + 8,
               image.height() + kImageTitleGap + metrics.height() + 8);
}

void TabbarBtn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QSize image = shownImage_.isNull() ? QSize() : shownImage_.actualSize(size());
  const QFontMetrics metrics(font());
  const int title = text().isEmpty() ? 0 : metrics.height() + kImageTitleGap;
  // The image above the title, the two centred together.
  const int top = (height() - image.height() - title) / 2;
  // With the widget 60 px high, a 24 px image and a 16 px title, top = (60 - 24 - 18) / 2 = 9.
  if (!image.isEmpty()) shownImage_.paint(&painter, QRect(QPoint((width() - image.width()) / 2, top), image));
  if (title > 0) {
    // fontColor_ stays invalid until setFontColor runs with a non-empty title, so the palette
    // colour is used until then.
    painter.setPen(fontColor_.isValid() ? fontColor_ : palette().color(QPalette::ButtonText));
    painter.drawText(QRect(0, top + image.height() + kImageTitleGap, width(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, text());
  }
}

void TabbarBtn::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) showImage(downImageName_);
  QAbstractButton::mousePressEvent(event);
}

void TabbarBtn::mouseReleaseEvent(QMouseEvent* event) {
  // A selected button keeps its down image after release.
  if (event->button() == Qt::LeftButton && !selected_) showImage(normalImageName_);
  QAbstractButton::mouseReleaseEvent(event);
}

// Leaving while the button is held also restores the normal image.
void TabbarBtn::leaveEvent(QEvent* event) {
  if (!selected_) showImage(normalImageName_);
  QAbstractButton::leaveEvent(event);
}

}  // namespace norvale::ui
