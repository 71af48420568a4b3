/*
 * Builds the player's bottom bar: a dark strip with five KRButtons, one per kRows entry, each at a
 * fixed inset from the strip's left or right edge. Each button's tag is its row index, so a click
 * passes the tag to controlAction, which calls that row's delegate member. Icon state lives in
 * each button's selected flag. setIconState loads the row's on or off icon, and layout runs again
 * on every resize.
 */
#include "ui/player/bottom_control_view.h"

#include "ui/bundle.h"
#include "ui/color.h"
#include "ui/kr_button.h"

namespace norvale::ui {
namespace {

constexpr std::uint32_t kBar = 0x393E40;
constexpr std::uint32_t kSeparator = 0xCFD8DC;

// One button's two icons, its side and inset, and the delegate member its click calls. Its index
// in kRows is its tag and matches BottomControlView::Tag.
struct ButtonRow {
  const char* offIcon;
  const char* onIcon;
  bool fromLeft;
  int inset;  // from the strip's left or right edge
  void (BottomControlViewDelegate::*action)();
};

// In state false, mute shows the speaker-on icon and play shows the stop icon; playIcon sets
// play's state to true, which shows the play icon.
constexpr std::array<ButtonRow, BottomControlView::kButtonCount> kRows{{
    {"icon_speaker-on_dark_", "icon_speaker-off_dark_", false, 80,
     &BottomControlViewDelegate::BottomControlViewMuteAction},
    {"icon_screenshots_dark_", "icon_screenshots_dark_", false, 135,
     &BottomControlViewDelegate::BottomControlViewSnapAction},
    {"icon_stop_dark_", "icon_play_dark_", true, 25, &BottomControlViewDelegate::BottomControlViewPlayAction},
    {"icon_record_dark_", "icon_record_color_", false, 190,
     &BottomControlViewDelegate::BottomControlViewRecordAction},
    {"icon_full-screen_white_", "icon_small-screen_white_", false, 25,
     &BottomControlViewDelegate::BottomControlViewFullScreenAction},
}};

// A solid child view. autoFillBackground is needed, or the palette's window colour is never drawn.
QWidget* filled(QWidget* parent, std::uint32_t rgb) {
  auto* view = new QWidget(parent);
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, colorWithRGB(rgb));
  view->setPalette(palette);
  return view;
}

}  // namespace

BottomControlView::BottomControlView(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, colorWithRGB(kBar));
  setPalette(palette);

  playControlView_ = filled(this, kBar);
  separator_ = filled(playControlView_, kSeparator);
  separator_->hide();

  for (int i = 0; i < kButtonCount; ++i) {
    auto* button = new KRButton(playControlView_);
    // This size is temporary; layoutButtons replaces it at the end of the constructor.
    button->resize(100, 100);
    button->setHasBorder(false);
    button->setCanSelected(false);
    button->setBgColor(Qt::transparent);
    button->setTitle(QString());
    button->setIsSelected(false);
    button->setTag(i);
    const QIcon icon = bundleImage(QString::fromLatin1(kRows[i].offIcon));
    button->setImage(icon);
    button->setNormalImage(icon);
    button->updateButtonApperaceWithState(SWSTAnswerButton::kNormal);
    connect(button, &SWSTAnswerButton::actionTriggered, this,
            [this](SWSTAnswerButton* sender) { controlAction(static_cast<int>(sender->tag())); });
    btnArray_[i] = button;
  }
  layoutButtons();
}

KRButton* BottomControlView::button(int index) const {
  return index >= 0 && index < kButtonCount ? btnArray_[index] : nullptr;
}

QString BottomControlView::iconName(int index, bool state) {
  if (index < 0 || index >= kButtonCount) return {};
  return QString::fromLatin1(state ? kRows[index].onIcon : kRows[index].offIcon);
}

void BottomControlView::controlAction(int tag) {
  if (tag < 0 || tag >= kButtonCount || !delegate_) return;
  (delegate_->*kRows[tag].action)();
}

void BottomControlView::setIconState(int index, bool state) {
  KRButton* b = button(index);
  if (!b) return;
  b->setIsSelected(state);
  b->setNormalImage(bundleImage(iconName(index, state)));
  b->updateButtonApperaceWithState(SWSTAnswerButton::kNormal);
}

void BottomControlView::updateIconAtIndex(int index) {
  if (KRButton* b = button(index)) setIconState(index, !b->isSelected());
}

void BottomControlView::playIcon() { setIconState(kPlay, true); }

void BottomControlView::pauseIcon() { setIconState(kPlay, false); }

void BottomControlView::resizeEvent(QResizeEvent*) { layoutButtons(); }

void BottomControlView::layoutButtons() {
  playControlView_->setGeometry(0, 0, width(), kStripHeight);
  separator_->setGeometry(0, kStripHeight - 1, width(), 1);
  // Buttons are centred vertically: (48 - 24) / 2 = 12. A right-side button's x is width - inset -
  // 24, so at width 400 mute sits at 296.
  const int top = (kStripHeight - kButtonSide) / 2;
  for (int i = 0; i < kButtonCount; ++i) {
    const int x = kRows[i].fromLeft ? kRows[i].inset : width() - kRows[i].inset - kButtonSide;
    btnArray_[i]->setGeometry(x, top, kButtonSide, kButtonSide);
  }
}

}  // namespace norvale::ui
