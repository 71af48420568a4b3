/*
 * Builds the left column's buttons and the two popover contents, and passes every click to a
 * handler the owner sets. SideTabView lays out three tab buttons from the top and the local-files
 * and account buttons from the bottom, and keeps one tab selected through lastSelected_. Each
 * popover is created on first use. A snapshot notification schedules a delayed restart of a
 * QVariantAnimation, whose value changes re-lay the buttons and then nudge the local-files button
 * sideways. AboutMeVC reads the account name each time it is shown, and only its lower, sign-out
 * half takes taps.
 */
#include "ui/home/side_tab_view.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

#include "account/login.h"
#include "foundation/localization.h"
#include "foundation/system_log.h"
#include "platform/main_queue.h"
#include "ui/bundle.h"
#include "ui/color.h"
#include "ui/popover.h"
#include "ui/system_font.h"
#include "ui/tabbar_btn.h"

namespace norvale::ui {
namespace {

// Every button in the column has this height; the tabs stack at y = 0, 56 and 112.
constexpr int kTabHeight = 56;
constexpr int kShakeOffset = 3;  // points either side, three swings in 0.3 s

// Makes a 24 x 24 label showing the named bundle image, scaled to that size.
QLabel* iconView(QWidget* parent, const char* name) {
  auto* icon = new QLabel(parent);
  icon->setPixmap(bundleImage(name).pixmap(24, 24));
  icon->resize(24, 24);
  return icon;
}

// Makes a bold 11-point label with slate text, left-aligned and vertically centred, for an
// account-popover row.
QLabel* rowLabel(QWidget* parent) {
  auto* text = new QLabel(parent);
  text->setFont(systemFont(11, true));
  QPalette palette = text->palette();
  palette.setColor(QPalette::WindowText, colorWithRGB(0x263238));
  text->setPalette(palette);
  text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return text;
}

}  // namespace

// ---- local-files popover ----

LocalFileTypeVC::LocalFileTypeVC(QWidget* parent) : QWidget(parent) {
  // Auto-fill with a white Window colour gives the popover content an opaque white background.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  // Both rows use the same icon and differ only in their title.
  pictureButton_ = new QPushButton(bundleImage("icon_file_mid_"), "Pictures", this);
  moviesButton_ = new QPushButton(bundleImage("icon_file_mid_"), "Movies", this);
  for (auto* button : {pictureButton_, moviesButton_}) {
    button->setFlat(true);
    button->setFont(systemFont(12, true));
  }
  // The rows are 34 high with a 6-point gap between them, and together they fit the 150 x 90 size
  // hint.
  pictureButton_->setGeometry(10, 8, 130, 34);
  moviesButton_->setGeometry(10, 48, 130, 34);
  connect(pictureButton_, &QPushButton::clicked, this, [this] { PictureAction(); });
  connect(moviesButton_, &QPushButton::clicked, this, [this] { MoviresAction(); });
  // This takes the fixed 150 x 90 hint as the starting size.
  resize(sizeHint());
}

// When no handler has been set, a click does nothing.
void LocalFileTypeVC::PictureAction() {
  if (picture_) picture_();
}

void LocalFileTypeVC::MoviresAction() {
  if (movies_) movies_();
}

// ---- account popover ----

AboutMeVC::AboutMeVC(std::function<std::optional<std::string>()> userName, QWidget* parent)
    : QWidget(parent), userName_(std::move(userName)) {
  // An empty function falls back to the signed-in user's name from account::Login.
  if (!userName_) userName_ = [] { return account::Login::curUsername(); };
  icons_ = {iconView(this, "icon_me_mid_"), iconView(this, "icon_sign-out_"),
            iconView(this, "icon_direction_right_light_")};
  // The account label's text is filled in by loadData when the view is shown; only the sign-out
  // text is fixed here.
  accountLabel_ = rowLabel(this);
  signOutLabel_ = rowLabel(this);
  signOutLabel_->setText(QString::fromStdString(CameraLocalizedString("home_pop_signout")));
  clickArea_ = new QPushButton(this);
  clickArea_->setFlat(true);
  clickArea_->setStyleSheet("background: transparent; border: none;");
  // The flat transparent button covers the sign-out half, so a tap anywhere on that row counts as
  // a click.
  connect(clickArea_, &QPushButton::clicked, this, [this] { click(); });
  resize(sizeHint());
}

void AboutMeVC::click() {
  systemLog("click");
  if (tap_) tap_();
}

// When no name is available the label is cleared rather than keeping an old name.
void AboutMeVC::loadData() { accountLabel_->setText(QString::fromStdString(userName_().value_or(""))); }

void AboutMeVC::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  loadData();
}

// The whole view is painted grey first, then each half is painted white, leaving one grey row at
// the middle as a divider. For a height of 100, rows 0–49 and 51–99 are white and row 50 is grey.
void AboutMeVC::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int middle = height() / 2;
  painter.fillRect(rect(), colorWithRGB(0xCFD8DC));
  painter.fillRect(QRect(0, 0, width(), middle), Qt::white);
  painter.fillRect(QRect(0, middle + 1, width(), height() - middle - 1), Qt::white);
}

// Each row is centred in its half. For a height of 100, middle is 50, top is 25 and bottom is 75,
// so a 24-high icon goes at y 13 or 63, and a 20-high label goes 3 points lower than centred.
void AboutMeVC::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int middle = height() / 2;
  const int top = middle / 2;
  const int bottom = middle + (height() - middle) / 2;
  icons_[0]->move(12, top - 12);
  accountLabel_->setGeometry(41, top + 3 - 10, width() - 46, 20);
  icons_[1]->move(12, bottom - 12);
  signOutLabel_->setGeometry(41, bottom + 3 - 10, 80, 20);
  icons_[2]->move(width() - 8 - 24, bottom - 12);
  // The click area covers only the lower half, below the divider. raise() puts it above the
  // sign-out row's icons and label so that it receives the clicks.
  clickArea_->setGeometry(0, middle + 1, width(), height() - middle - 1);
  clickArea_->raise();
}

// ---- side tab bar ----

SideTabView::SideTabView(const QRect& frame, QWidget* parent, platform::MainQueue* mainQueue,
                         platform::NotificationCenter* center,
                         std::function<std::optional<std::string>()> userName)
    : QWidget(parent),
      mainQueue_(mainQueue ? *mainQueue : platform::MainQueue::shared()),
      userName_(std::move(userName)) {
  setGeometry(frame);
  const char* names[3][2] = {{"icon_device_mid_", "icon_device_color_"},
                             {"icon_quad-screen_mid_", "icon_quad-screen_color_"},
                             {"icon_nine-screen_mid_", "icon_nine-screen_color_"}};
  for (int i = 0; i < 3; ++i) {
    auto* tab = new TabbarBtn(this);
    tab->setNormalImageName(names[i][0]);
    tab->setDownImageName(names[i][1]);
    // Tags 1 to 3 are what itemAction_ receives, one more than the tab's index.
    tab->setTag(i + 1);
    tab->setSelected(false);
    connect(tab, &QAbstractButton::clicked, this, [this, tab] { itembtnClicked(tab); });
    tabs_[static_cast<std::size_t>(i)] = tab;
  }
  // The nine-screen tab stays laid out at its slot but is never shown; selectItmeWithIndex(2) can
  // still select it.
  tabs_[2]->hide();
  // The first tab starts selected without calling itemAction_.
  tabs_[0]->setSelected(true);
  lastSelected_ = tabs_[0];

  localBtn_ = new TabbarBtn(this);
  localBtn_->setNormalImageName("icon_file_mid_");
  localBtn_->setDownImageName("icon_file_mid_");
  localBtn_->setSelected(false);
  connect(localBtn_, &QAbstractButton::clicked, this, [this] { localFileAction(); });
  avatarBtn_ = new TabbarBtn(this);
  avatarBtn_->setNormalImageName("icon_me_mid_");
  avatarBtn_->setDownImageName("icon_me_mid_");
  avatarBtn_->setSelected(false);
  connect(avatarBtn_, &QAbstractButton::clicked, this, [this] { avtorClick(); });

  // The animation runs a value from 0 to 1 over 300 ms; every change re-lays the buttons and then
  // offsets the local-files button.
  shake_ = new QVariantAnimation(this);
  shake_->setDuration(300);
  shake_->setStartValue(0.0);
  shake_->setEndValue(1.0);
  connect(shake_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    // Three swings right, back, left, back: the key frames' shape.
    const double phase = value.toDouble() * 3.0;
    // This is the fractional part of the current swing; value 0.1 gives phase 0.3 and within 0.3.
    const double within = phase - static_cast<int>(phase);
    // swing rises from 0 to 1, falls to -1 and returns to 0 in each third of the run. For within
    // 0.3 it is 2 - 1.2 = 0.8, a shift of int(0.8 * 3) = 2 points to the right.
    const double swing = within < 0.25 ? within * 4 : within < 0.75 ? 2 - within * 4 : within * 4 - 4;
    layoutButtons();
    // The offset is added to the freshly laid-out x, so successive frames never add up.
    localBtn_->move(localBtn_->x() + static_cast<int>(swing * kShakeOffset), localBtn_->y());
  });
  // The final layout puts the button back at its resting place, whatever offset the last frame
  // left.
  connect(shake_, &QVariantAnimation::finished, this, [this] { layoutButtons(); });

  auto& notes = center ? *center : platform::NotificationCenter::defaultCenter();
  // The subscription is kept in snapshots_. The weak pointer to alive_ lets the delayed call
  // detect that the view was destroyed during the 700 ms wait.
  snapshots_ = notes.addObserver("kShowSnapAnimationNotificationName", std::nullopt,
                                 [this, alive = std::weak_ptr<int>(alive_)](const platform::Notification&) {
                                   mainQueue_.postAfter(std::chrono::milliseconds(700), [this, alive] {
                                     // alive_ is owned by the view, so lock() fails once the view
                                     // is gone and the shake is skipped.
                                     if (alive.lock()) beginShakeAnimation();
                                   });
                                 });
  layoutButtons();
}

void SideTabView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutButtons();
}

// Tabs are placed from the top. The account button sits 20 above the bottom edge, with the
// local-files button directly above it; for a height of 600 they land at y 524 and 468.
void SideTabView::layoutButtons() {
  for (std::size_t i = 0; i < tabs_.size(); ++i)
    tabs_[i]->setGeometry(0, static_cast<int>(i) * kTabHeight, width(), kTabHeight);
  avatarBtn_->setGeometry(0, height() - 20 - kTabHeight, width(), kTabHeight);
  localBtn_->setGeometry(0, avatarBtn_->y() - kTabHeight, width(), kTabHeight);
}

void SideTabView::selectItmeWithIndex(std::int64_t index) {
  // Indexes outside 0 to 2 are ignored. A valid one goes through the same path as a click, so
  // itemAction_ fires.
  if (index < 0 || index > 2) return;
  itembtnClicked(tabs_[static_cast<std::size_t>(index)]);
}

// Clicking the already selected tab deselects and reselects it, and still reports its tag.
void SideTabView::itembtnClicked(TabbarBtn* button) {
  if (lastSelected_) lastSelected_->setSelected(false);
  button->setSelected(true);
  lastSelected_ = button;
  // The handler gets the tag, 1 to 3, not the index.
  if (itemAction_) itemAction_(button->tag());
}

Popover* SideTabView::popOver() {
  if (!popOver_) {
    popOver_ = new Popover(this);
    // An empty userName_ is passed through, and AboutMeVC then uses its own fallback.
    auto* content = new AboutMeVC(userName_);
    content->setTap([this] {
      // Without a sign-out handler the tap does nothing, and the popover stays open.
      if (!avator_) return;
      popOver_->hide();
      avator_();
    });
    popOver_->setContentViewController(content);
  }
  return popOver_;
}

Popover* SideTabView::localPopOver() {
  if (!localPopOver_) {
    localPopOver_ = new Popover(this);
    // The popover is hidden before each handler runs. Pictures reports kPictures (11) and Movies
    // reports kMovies (22).
    auto* content = new LocalFileTypeVC;
    content->setPicture([this] {
      localPopOver_->hide();
      if (localFile_) localFile_(kPictures);
    });
    content->setMovies([this] {
      localPopOver_->hide();
      if (localFile_) localFile_(kMovies);
    });
    localPopOver_->setContentViewController(content);
  }
  return localPopOver_;
}

void SideTabView::avtorClick() {
  // The popover is anchored to the account button's own rectangle and opens on its right edge.
  popOver()->showRelativeToRect(avatarBtn_->rect(), avatarBtn_, Qt::RightEdge);
}

void SideTabView::localFileAction() {
  localPopOver()->showRelativeToRect(localBtn_->rect(), localBtn_, Qt::RightEdge);
}

void SideTabView::beginShakeAnimation() {
  // A shake that starts while another runs replaces it.
  shake_->stop();
  // Calling stop() first makes start() begin again from value 0.
  shake_->start();
}

// This is true only while the animation is running, not while it is paused or stopped.
bool SideTabView::isShaking() const { return shake_->state() == QAbstractAnimation::Running; }

}  // namespace norvale::ui
