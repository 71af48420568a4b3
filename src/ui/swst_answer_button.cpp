/*
 * Draws and drives a four-state button. The constructor fills unset per-state looks with defaults.
 * updateButtonApperaceWithState copies one state's look into the layer fields, the image and the
 * title colour that paintEvent draws. The mouse and enter/leave handlers move buttonState_ between
 * normal, hover, pressed and selected, and a completed left click inside the button queues
 * actionTriggered. Polish and parent changes reapply the current look, so setters called after
 * construction still show before the first paint.
 */
#include "ui/swst_answer_button.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "ui/color.h"
#include "ui/painting.h"
#include "ui/system_font.h"

namespace norvale::ui {
namespace {

// Title styles chosen in setFontColor: bold 16 without a titleFontSize, spacing 0.4 with one, and
// spacing 2 whenever noSep is off, overriding the 0.4.
constexpr double kDefaultTitlePoints = 16;
constexpr double kSizedTitleSpacing = 0.4;
constexpr double kSeparatedTitleSpacing = 2;
constexpr double kDisabledOpacity = 0.5;
// Gap between image and title in sizeHint and paintEvent, used only when both are present.
constexpr int kImageTitleGap = 4;

}  // namespace

SWSTAnswerButton::SWSTAnswerButton(QWidget* parent) : QAbstractButton(parent) {
  // Defaults for whatever is still unset.
  const std::array<double, 4> widths{1, 1, 1, 2};
  // looks_ starts default-built, so a zero width or an invalid colour marks an unset field;
  // selected gets a 2-wide border and blue tones, the others width 1 and grey, with pressed on a
  // darker background.
  for (std::size_t s = 0; s < looks_.size(); ++s) {
    StateLook& look = looks_[s];
    if (look.borderWidth == 0) look.borderWidth = widths[s];
    const bool sel = s == kSelected;
    if (!look.borderColor.isValid()) look.borderColor = colorWithRGB(sel ? 0x6482FA : 0xC4C5CC);
    if (!look.titleColor.isValid()) look.titleColor = colorWithRGB(sel ? 0x5574F2 : 0x616266);
    if (!look.backgroundColor.isValid())
      look.backgroundColor = colorWithRGB(sel ? 0xE0E7FF : s == kHighlight ? 0xE8E9EB : 0xF2F3FA);
  }
  setCanSelected(true);
  setFocusPolicy(Qt::NoFocus);
  // The title is still empty here, so this returns without styling; setTitle styles it later.
  setFontColor(looks_[kNormal].titleColor);
}

SWSTAnswerButton::~SWSTAnswerButton() = default;

void SWSTAnswerButton::setButtonState(std::uint64_t state) {
  // States above 3 are ignored and repeating the current state does nothing; selected_ follows the
  // state, so the hover and press handlers leave a selected button alone.
  if (state > kSelected || state == buttonState_) return;
  buttonState_ = state;
  selected_ = state == kSelected;
  updateButtonApperaceWithState(state);
}

void SWSTAnswerButton::updateButtonApperaceWithState(std::uint64_t state) {
  const StateLook& look = looks_[index(state)];
  // A state without an image keeps the last state image taken: with a hover image only, the button
  // still shows it after returning to normal.
  if (!look.image.isNull()) defaultImage_ = look.image;
  if (!defaultImage_.isNull()) image_ = defaultImage_;
  setFontColor(look.titleColor);
  // Without hasBorder_ the radius and border are zeroed, so the background fills the plain
  // rectangle; the background colour applies either way.
  if (hasBorder_) {
    layerRadius_ = look.cornerRadius;
    layerBorderWidth_ = look.borderWidth;
    layerBorderColor_ = look.borderColor;
  } else {
    layerRadius_ = 0;
    layerBorderWidth_ = 0;
    layerBorderColor_ = Qt::transparent;
  }
  layerBackground_ = look.backgroundColor;
  update();
}

void SWSTAnswerButton::setCanSelected(bool flag) {
  canSelected_ = flag;
  updateButtonApperaceWithState(buttonState_);
}

void SWSTAnswerButton::setHasBorder(bool flag) {
  hasBorder_ = flag;
  updateButtonApperaceWithState(buttonState_);
}

void SWSTAnswerButton::setImage(const QIcon& image) {
  image_ = image;
  update();
}

void SWSTAnswerButton::setTitle(const QString& text) {
  // A new title starts plain, as the framework sets it.
  title_ = StyledTitle{text, QColor(), font(), 0};
  setText(text);
  setFontColor(looks_[kNormal].titleColor);
  updateGeometry();
  update();
}

void SWSTAnswerButton::setFontColor(const QColor& colour) {
  if (title_.text.isEmpty()) return;
  if (title_.color.isValid() && title_.color == colour) return;
  title_.color = colour;
  // Example: size 14 with noSep_ off gives a regular 14-pixel font with spacing 2, or 0.4 with
  // noSep_ on; size 0 gives bold 16, with spacing 2, or 0 after setTitle when noSep_ is on.
  if (titleFontSize_ > 0) {
    title_.letterSpacing = kSizedTitleSpacing;
    title_.font = systemFont(titleFontSize_, false);
  } else {
    title_.font = systemFont(kDefaultTitlePoints, true);
  }
  if (!noSep_) title_.letterSpacing = kSeparatedTitleSpacing;
  update();
}

QSize SWSTAnswerButton::sizeHint() const {
  QFont font = title_.font;
  font.setLetterSpacing(QFont::AbsoluteSpacing, title_.letterSpacing);
  const QFontMetricsF metrics(font);
  // Example: a 20x20 image and a 40-wide title give width ceil(20+4+40)+16 = 80 and a height that
  // is the largest of 24, 28 and the font height plus 8.
  const QSize image = image_.isNull() ? QSize() : image_.actualSize(QSize(256, 256));
  const double text = title_.text.isEmpty() ? 0 : metrics.horizontalAdvance(title_.text);
  const int gap = (!image.isEmpty() && text > 0) ? kImageTitleGap : 0;
  return QSize(static_cast<int>(std::ceil(image.width() + gap + text)) + 16,
               std::max({24, image.height() + 8, static_cast<int>(std::ceil(metrics.height())) + 8}));
}

void SWSTAnswerButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  // The radius is capped at half the shorter side: a 100x30 button with radius 20 draws with 15.
  const double radius = std::clamp(layerRadius_, 0.0, std::min(bounds.width(), bounds.height()) / 2);
  if (layerBackground_.alpha() > 0) fillRoundedRect(painter, bounds, radius, layerBackground_);

  // Image and title side by side, centred together.
  painter.save();
  // Only the image and title fade when disabled; save/restore keeps the background and border at
  // full opacity.
  if (!isEnabled()) painter.setOpacity(kDisabledOpacity);
  QFont font = title_.font;
  font.setLetterSpacing(QFont::AbsoluteSpacing, title_.letterSpacing);
  const QFontMetricsF metrics(font);
  const QSize image = image_.isNull() ? QSize() : image_.actualSize(size());
  const double text = title_.text.isEmpty() ? 0 : metrics.horizontalAdvance(title_.text);
  const double gap = (!image.isEmpty() && text > 0) ? kImageTitleGap : 0;
  // Starts the image-plus-title group so that it is centred horizontally as a whole.
  double x = (bounds.width() - (image.width() + gap + text)) / 2;
  if (!image.isEmpty()) {
    const QRectF at(std::round(x), std::round((bounds.height() - image.height()) / 2), image.width(),
                    image.height());
    image_.paint(&painter, at.toRect());
    x += image.width() + gap;
  }
  if (text > 0) {
    painter.setFont(font);
    painter.setPen(title_.color.isValid() ? title_.color : palette().color(QPalette::ButtonText));
    painter.drawText(QRectF(x, 0, text + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, title_.text);
  }
  painter.restore();

  // The border lies inside the bounds, over the content.
  if (layerBorderWidth_ > 0 && layerBorderColor_.alpha() > 0) {
    // Fills the ring between the outer shape and one inset by w, so the border stays inside the
    // widget; w is capped at half the shorter side and the inner radius shrinks by w.
    const double w = std::min(layerBorderWidth_, std::min(bounds.width(), bounds.height()) / 2);
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    QPainterPath inner;
    const double innerRadius = std::max(0.0, radius - w);
    inner.addRoundedRect(bounds.adjusted(w, w, -w, -w), innerRadius, innerRadius);
    painter.fillPath(shape.subtracted(inner), layerBorderColor_);
  }
}

void SWSTAnswerButton::changeEvent(QEvent* event) {
  // Taking a place in a parent shows the current look with whatever the
  // owner set before.
  if (event->type() == QEvent::ParentChange) updateButtonApperaceWithState(buttonState_);
  // Repaints so the disabled opacity appears or clears.
  if (event->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(event);
}

bool SWSTAnswerButton::event(QEvent* event) {
  // A button made inside its parent shows, before it is first shown, the
  // look its owner set up after making it.
  if (event->type() == QEvent::Polish) updateButtonApperaceWithState(buttonState_);
  return QAbstractButton::event(event);
}

void SWSTAnswerButton::enterEvent(QEnterEvent*) { pointerEntered(); }

void SWSTAnswerButton::leaveEvent(QEvent*) { pointerExited(); }

void SWSTAnswerButton::pointerEntered() {
  // cannotHover_ buttons never change state through the pointer; a selected button records hover
  // but keeps its selected look.
  if (cannotHover_) return;
  hover_ = true;
  if (!selected_) setButtonState(kHover);
}

void SWSTAnswerButton::pointerExited() {
  if (cannotHover_) return;
  hover_ = false;
  if (!selected_) setButtonState(kNormal);
}

void SWSTAnswerButton::trackPointer(const QPointF& position) {
  // hover_ changes only when the pointer crosses the edge, so drags within or outside the button
  // do nothing.
  const bool inside = rect().contains(position.toPoint());
  if (inside && !hover_) {
    pointerEntered();
  } else if (!inside && hover_) {
    pointerExited();
  }
}

void SWSTAnswerButton::mousePressEvent(QMouseEvent* event) {
  // Other buttons are ignored so the parent can take them; pressed_ is set even for cannotHover_
  // buttons so that their release can still fire.
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  pressed_ = true;
  if (cannotHover_) return;
  if (isEnabled() && !selected_) setButtonState(kHighlight);
}

void SWSTAnswerButton::mouseMoveEvent(QMouseEvent* event) {
  if (pressed_) trackPointer(event->position());
}

void SWSTAnswerButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) {
    event->ignore();
    return;
  }
  pressed_ = false;
  // Where the pointer is now decides; a press dragged off the button sends
  // nothing, whatever kind of button it is.
  const bool inside = rect().contains(event->position().toPoint());
  // cannotHover_ buttons skip all state changes and fire only on a release inside.
  if (cannotHover_) {
    if (isEnabled() && inside) fireAction();
    return;
  }
  trackPointer(event->position());
  if (!isEnabled()) return;
  // A selectable button toggles: a release inside a selected button returns it to normal,
  // otherwise selects it.
  if (canSelected_ && inside) {
    setButtonState(selected_ ? kNormal : kSelected);
    fireAction();
    return;
  }
  // Drops the pressed look unless selected, then fires only for a release inside.
  if (!selected_) setButtonState(kNormal);
  if (inside) fireAction();
}

void SWSTAnswerButton::fireAction() {
  // Queued with this as context: the signal goes out after mouseReleaseEvent returns, and is
  // dropped if the button is deleted first.
  QMetaObject::invokeMethod(
      this, [this] { emit actionTriggered(this); }, Qt::QueuedConnection);
}

}  // namespace norvale::ui
