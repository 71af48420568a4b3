/*
 * Builds the four-tile view: a title bar holding the group name and two icon buttons, two
 * one-pixel separators and four SmallScreenPlayer tiles, all laid out again on every resize.
 * playWithCameraList takes the group name from the store and schedules each camera's start on its
 * tile after kStartDelay. It also resets the tiles it leaves unused. Each scheduled start carries
 * the value of showing_, so stopAll, stopPlaying or a later showing cancels starts still waiting.
 * The editor is created on first open, kept as an overlay and only hidden on close. Removing a
 * camera goes through a confirm sheet and then the store, whose answer decides what is reset.
 */
#include "ui/quad/multi_screen_vc.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QResizeEvent>

#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "ui/bundle.h"
#include "ui/color.h"
#include "ui/confirm_sheet.h"
#include "ui/kr_button.h"
#include "ui/quad/camera_selection_vc.h"
#include "ui/quad/quad_parts.h"
#include "ui/quad/small_screen_player.h"
#include "ui/system_font.h"

namespace norvale::ui {
MultiScreenVC::MultiScreenVC(QuadServices services, QWidget* parent)
    : QWidget(parent), services_(resolvedQuadServices(std::move(services))) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, colorWithRGB(0x333333));
  setPalette(palette);

  titleBar_ = filledView(this, colorWithRGB(0x393E40));
  groupName_ = new QLabel(titleBar_);
  groupName_->setFont(systemFont(14, true));
  QPalette text = groupName_->palette();
  text.setColor(QPalette::WindowText, Qt::white);
  groupName_->setPalette(text);
  groupName_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  fullscrrenBtn_ = iconButton(titleBar_, "icon_full-screen_white_");
  fullscrrenBtn_->setIsSelected(false);
  fullscreenImage_ = QStringLiteral("icon_full-screen_white_");
  connect(fullscrrenBtn_, &SWSTAnswerButton::actionTriggered, this, [this] { fullscreenBtnAction(); });
  editBtn_ = iconButton(titleBar_, "icon_edit_white_");
  connect(editBtn_, &SWSTAnswerButton::actionTriggered, this, [this] { showAddCameraVC(); });
  horizontalSep_ = filledView(this, colorWithRGB(0x888B8C));
  verticalSep_ = filledView(this, colorWithRGB(0x888B8C));

  for (int index = 0; index < kQuadTileCount; ++index) {
    auto* tile = new SmallScreenPlayer(services_, this);
    // The tile gets its zero-based position as text, "0" to "3", not the store's tile number 1 to
    // 4.
    tile->setPlayIndex(std::to_string(index));
    tile->setAddCamera([this] { showAddCameraVC(); });
    tile->setDeleCamera([this](const std::string& id) { deleteCameraWithIndex(id); });
    tile->setCameraDetail([this](const std::string& id) { cameraDetailWithId(id); });
    if (index == 0)
      tile->showAddCameraBtn();
    else
      tile->hideAddCameraBtn();
    playerArray_[static_cast<std::size_t>(index)] = tile;
  }
  layoutChildren();
  // Runs after every child exists, so the store is prepared before any group can be shown.
  initQuadScreenLocalFile();
}

MultiScreenVC::~MultiScreenVC() = default;

void MultiScreenVC::initQuadScreenLocalFile() { services_.store->makeSureExists(); }

void MultiScreenVC::playWithCameraList(const std::vector<singleCameraModel>& cameras,
                                       const std::string& groupID) {
  groupID_ = groupID;
  // If the group is missing or unnamed, the label keeps whatever text it had before.
  if (const auto group = services_.store->readGroup(groupID); group && group->groupName)
    groupName_->setText(QString::fromStdString(*group->groupName));
  // Example: group A is shown with showing_ 5, then group B within 10 ms with showing_ 6; A's
  // waiting starts compare 5 with 6 and do nothing.
  const std::uint64_t showing = ++showing_;
  std::array<bool, kQuadTileCount> used{};
  for (const singleCameraModel& camera : cameras) {
    // A tile number from anywhere else than the store's reader is checked
    // here too: there are four tiles and no more.
    if (camera.viewINndex < 1 || camera.viewINndex > kQuadTileCount) continue;
    const std::size_t index = static_cast<std::size_t>(camera.viewINndex - 1);
    used[index] = true;
    SmallScreenPlayer* tile = playerArray_[index];
    // alive_ dies with this view, so the expired weak pointer keeps a start that fires after
    // destruction from touching this or the tile.
    services_.player.mainQueue->postAfter(
        kStartDelay, [this, tile, id = camera.cameraID, showing, weak = std::weak_ptr<int>(alive_)] {
          // A start meant for a group shown before is dropped.
          if (!weak.expired() && showing == showing_) tile->playWithCameraID(id);
        });
  }
  // Only the first unused tile offers the add button. Example: cameras on tiles 1 and 3 mark
  // indexes 0 and 2, so index 1 shows the button and index 3 hides it.
  bool first = true;
  for (std::size_t index = 0; index < used.size(); ++index) {
    if (used[index]) continue;
    playerArray_[index]->resetPlayer();
    if (first)
      playerArray_[index]->showAddCameraBtn();
    else
      playerArray_[index]->hideAddCameraBtn();
    first = false;
  }
}

void MultiScreenVC::stopAll() {
  // Bumping the counter cancels waiting starts; clearing groupID_ makes the edit button open the
  // editor without loading a group.
  ++showing_;
  groupName_->setText(QString());
  for (SmallScreenPlayer* tile : playerArray_) tile->resetPlayer();
  for (std::size_t index = 0; index < playerArray_.size(); ++index) {
    if (index == 0)
      playerArray_[index]->showAddCameraBtn();
    else
      playerArray_[index]->hideAddCameraBtn();
  }
  groupID_.clear();
}

void MultiScreenVC::stopPlaying() {
  // Without the bump, a start still waiting could restart a stream just stopped.
  ++showing_;
  for (SmallScreenPlayer* tile : playerArray_) tile->stopPlay();
}

void MultiScreenVC::openEditor() {
  // Built once and reused, so edits left in a closed editor stay until it clears itself.
  if (!seltionVC_) {
    seltionVC_ = new CameraSelectionVC(services_, this);
    auto* effect = new QGraphicsDropShadowEffect(seltionVC_);
    effect->setColor(colorWithRGB(0x263238, 0.6));
    effect->setBlurRadius(8);
    effect->setOffset(0, 0);
    seltionVC_->setGraphicsEffect(effect);
  }
  // The QPointer turns the handler into a no-op if this view is gone.
  seltionVC_->setClose([weak = QPointer<MultiScreenVC>(this)] {
    if (weak) weak->selectionViewClose();
  });
  seltionVC_->resize(kEditorSize);
  seltionVC_->show();
  seltionVC_->raise();
  isShowSelection_ = true;
  layoutChildren();
}

void MultiScreenVC::showAddCameraVC() {
  // A second tap while the editor is open is ignored, so it cannot reload over the user's edits.
  if (isShowSelection_) return;
  openEditor();
  if (!groupID_.empty()) seltionVC_->loadLocalGroupWithGroupID(groupID_);
}

void MultiScreenVC::showAddGroupView() {
  if (isShowSelection_) return;
  openEditor();
}

void MultiScreenVC::selectionViewClose() {
  isShowSelection_ = false;
  // Hidden, not deleted, so the next open reuses the same editor.
  if (seltionVC_) seltionVC_->hide();
}

QMessageBox* MultiScreenVC::deleteCameraWithIndex(const std::string& cameraID) {
  return confirmSheet(window(), "common_tips", "quadScreen_remove",
                      [weak = QPointer<MultiScreenVC>(this), cameraID] {
                        if (!weak) return;
                        // A group answer clears the whole view; a camera answer resets only the
                        // tiles showing that id; none leaves everything as it is.
                        switch (weak->services_.store->removeCamera(weak->groupID_, cameraID)) {
                          case QuadGroupStore::Removal::group:
                            weak->stopAll();
                            break;
                          case QuadGroupStore::Removal::camera:
                            for (SmallScreenPlayer* tile : weak->playerArray_)
                              if (tile->cameraID() == cameraID) tile->resetPlayer();
                            break;
                          case QuadGroupStore::Removal::none:
                            break;
                        }
                      });
}

void MultiScreenVC::cameraDetailWithId(const std::string& cameraID) {
  services_.player.center->post(kquadGotoCameraDetail, cameraID);
}

void MultiScreenVC::updateVCLayout(QSize size) {
  // Uses the size passed in, not this widget's size. Example: 800 x 632 gives each tile 400 x 300.
  for (SmallScreenPlayer* tile : playerArray_)
    tile->updatePlayerLayout(QSize(size.width() / 2, (size.height() - kTitleBarHeight) / 2));
}

void MultiScreenVC::playerFullscreenModel(bool fullscreen) {
  for (SmallScreenPlayer* tile : playerArray_) tile->isFullscreenModel(fullscreen);
}

void MultiScreenVC::updateFullscreenIcon() {
  // Only the icon flips; the full-screen action itself runs from fullscreenBtnAction.
  fullscrrenBtn_->setIsSelected(!fullscrrenBtn_->isSelected());
  if (fullscrrenBtn_->isSelected())
    smallScreenIcon();
  else
    fullscreenIcon();
  // Redraws in the normal state so the new image shows at once.
  fullscrrenBtn_->updateButtonApperaceWithState(SWSTAnswerButton::kNormal);
}

void MultiScreenVC::fullscreenIcon() {
  fullscreenImage_ = QStringLiteral("icon_full-screen_white_");
  fullscrrenBtn_->setNormalImage(bundleImage(fullscreenImage_));
}

void MultiScreenVC::smallScreenIcon() {
  fullscreenImage_ = QStringLiteral("icon_small-screen_white_");
  fullscrrenBtn_->setNormalImage(bundleImage(fullscreenImage_));
}

void MultiScreenVC::fullscreenBtnAction() {
  if (fullAction_) fullAction_();
}

void MultiScreenVC::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutChildren();
}

void MultiScreenVC::layoutChildren() {
  const int w = width(), h = height();
  titleBar_->setGeometry(0, 0, w, kTitleBarHeight);
  groupName_->setGeometry(5, (kTitleBarHeight - 20) / 2, w - 5, 20);
  // Both 24-pt buttons sit on the right, the full-screen one 25 pt from the edge and the edit one
  // 15 pt to its left; the name label spans nearly the full width, so the buttons are raised above
  // it.
  fullscrrenBtn_->setGeometry(w - 25 - 24, (kTitleBarHeight - 24) / 2, 24, 24);
  editBtn_->setGeometry(fullscrrenBtn_->x() - 15 - 24, (kTitleBarHeight - 24) / 2, 24, 24);
  fullscrrenBtn_->raise();
  editBtn_->raise();
  // The separators halve the area below the bar.
  const int sepY = kTitleBarHeight + (h - kTitleBarHeight - 1) / 2;
  const int sepX = (w - 1) / 2;
  horizontalSep_->setGeometry(0, sepY, w, 1);
  verticalSep_->setGeometry(sepX, kTitleBarHeight, 1, h - kTitleBarHeight);
  // Example: 801 x 633 gives sepX 400 and sepY 332, so each tile is 400 x 300. At width 800, sepX
  // is 399, and the right column is one pixel wider than the left.
  const int rightX = sepX + 1, bottomY = sepY + 1;
  playerArray_[0]->setGeometry(0, kTitleBarHeight, sepX, sepY - kTitleBarHeight);
  playerArray_[1]->setGeometry(rightX, kTitleBarHeight, w - rightX, sepY - kTitleBarHeight);
  playerArray_[2]->setGeometry(0, bottomY, sepX, h - bottomY);
  playerArray_[3]->setGeometry(rightX, bottomY, w - rightX, h - bottomY);
  if (seltionVC_ && isShowSelection_) {
    // Centered only while open; a view smaller than 450 x 390 puts its origin at negative
    // coordinates.
    seltionVC_->setGeometry((w - kEditorSize.width()) / 2, (h - kEditorSize.height()) / 2,
                            kEditorSize.width(), kEditorSize.height());
    seltionVC_->raise();
  }
}

}  // namespace norvale::ui
