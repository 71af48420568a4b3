/*
 * Builds the countdown banner and its information popover. setCountMsg reads the leading integer
 * of the owner's text, switches between the running and stopped wording, and then lays out again.
 * The info button opens a popover holding a WhyStopVC, made on first use. Continue only forwards
 * to btnPressed_. Layout chains the pieces from the left with fixed gaps and pins Continue to the
 * right edge.
 */
#include "ui/player/count_down_view.h"

#include <QLabel>
#include <QVBoxLayout>

#include "foundation/localization.h"
#include "ui/bundle.h"
#include "ui/color.h"
#include "ui/player/overlay_parts.h"
#include "ui/popover.h"
#include "ui/swst_answer_button.h"

namespace norvale::ui {
namespace {

constexpr std::uint32_t kSlate = 0x263238;
constexpr int kLabelHeight = 15;

// The text's leading integer, as a text's integer value reads it: spaces,
// a sign and digits; 0 when it does not start with a number.
long leadingInteger(const QString& text) {
  // For example, " 42s" reads 42, "-3" reads -3, "abc" reads 0, and a lone sign reads 0. Digits
  // stop being read once the value reaches 1000000000, so "12345678901" reads 1234567890.
  const QString t = text.trimmed();
  int i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
  long value = 0;
  for (; i < t.size() && t[i].isDigit() && value < 1000000000L; ++i) value = value * 10 + t[i].digitValue();
  return negative ? -value : value;
}

// A flat button: clear in every state, no border, no toggle.
SWSTAnswerButton* flatButton(QWidget* parent) {
  // Clear backgrounds in every state let the strip beneath show through.
  auto* button = new SWSTAnswerButton(parent);
  button->setNormalColor(mainColor());
  button->setBackgroundNormalColor(Qt::transparent);
  button->setBackgroundHoverColor(Qt::transparent);
  button->setBackgroundHighlightColor(Qt::transparent);
  button->setBackgroundSelectedColor(Qt::transparent);
  button->setCanSelected(false);
  button->setHasBorder(false);
  return button;
}

}  // namespace

WhyStopVC::WhyStopVC(QWidget* parent) : QWidget(parent) {
  content_ = new QLabel(this);
  content_->setWordWrap(true);
  QPalette palette = content_->palette();
  palette.setColor(QPalette::WindowText, colorWithRGB(kSlate));
  content_->setPalette(palette);
  content_->setText(QStringLiteral("Through the Internet, it allow to \n") +
                    QStringLiteral("view live video for up to 10 minutes\n") +
                    QStringLiteral("each time.\n") +
                    QStringLiteral("Click \"Continue\" to continue viewing."));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->addWidget(content_);
}

CountDownView::CountDownView(QWidget* parent) : SlateStrip(parent) {
  infoButton_ = flatButton(this);
  infoButton_->setTitle(QString());
  const QIcon tip = bundleImage(QStringLiteral("icon_tip_mid-white"));
  infoButton_->setNormalImage(tip);
  infoButton_->setHoverImage(tip);
  infoButton_->setHighlightImage(tip);
  infoButton_->setSelectedImage(tip);
  infoButton_->setImage(tip);
  connect(infoButton_, &SWSTAnswerButton::actionTriggered, this,
          [this](SWSTAnswerButton* b) { infoAction(b); });

  stopLabel_ = overlayLabel(this, 12, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Stop after"),
                            colorWithRGB(0xFFFFFF));
  timeLabel_ = overlayLabel(this, 12, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("10s"));

  continueButton_ = flatButton(this);
  continueButton_->setTitleFontSize(12);
  continueButton_->setTitle(QString::fromStdString(CameraLocalizedString("common_continue")));
  connect(continueButton_, &SWSTAnswerButton::actionTriggered, this, [this] { btnAction(); });

  for (SWSTAnswerButton* button : {infoButton_, continueButton_})
    button->updateButtonApperaceWithState(SWSTAnswerButton::kNormal);
  layoutChildren();
}

void CountDownView::setCountMsg(const QString& msg) {
  countMsg_ = msg;
  // For example, "7" shows 7s after Stop after. "0" or an empty text shows Have stopped and hides
  // the time.
  const long seconds = leadingInteger(msg);
  timeLabel_->setText(QString::asprintf("%lds", seconds));
  if (seconds > 0) {
    stopLabel_->setText(QStringLiteral("Stop after"));
    timeLabel_->show();
  } else {
    stopLabel_->setText(QStringLiteral("Have stopped"));
    timeLabel_->hide();
  }
  // The stop label's text, and with it its width, may have changed.
  layoutChildren();
}

void CountDownView::btnAction() {
  if (btnPressed_) btnPressed_();
}

void CountDownView::infoAction(SWSTAnswerButton* sender) {
  if (!sender) return;
  // Anchored to the button's own rect in the button's coordinates, opening below it.
  popOver()->showRelativeToRect(sender->rect(), sender, Qt::BottomEdge);
}

Popover* CountDownView::popOver() {
  // QPointer turns null if the popover is destroyed, so one is made again on next use.
  if (!popOver_) {
    popOver_ = new Popover(this);
    popOver_->setContentViewController(new WhyStopVC);
  }
  return popOver_;
}

void CountDownView::resizeEvent(QResizeEvent*) { layoutChildren(); }

void CountDownView::layoutChildren() {
  const int h = height();
  infoButton_->setGeometry(8, (h - 24) / 2, 24, 24);
  const int stopWidth = stopLabel_->sizeHint().width();
  // QRect::right() is left + width - 1, hence the + 1. With the info button at x 8 and width 24,
  // right() is 31, so Stop after starts at 37.
  stopLabel_->setGeometry(infoButton_->geometry().right() + 1 + 5, (h - kLabelHeight) / 2, stopWidth,
                          kLabelHeight);
  timeLabel_->setGeometry(stopLabel_->geometry().right() + 1 + 2, (h - kLabelHeight) / 2,
                          timeLabel_->sizeHint().width(), kLabelHeight);
  // Continue is 80 wide, sits 5 from the right edge, and is centred vertically like the labels.
  continueButton_->setGeometry(width() - 5 - 80, (h - kLabelHeight) / 2, 80, kLabelHeight);
}

}  // namespace norvale::ui
