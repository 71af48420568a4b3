#pragma once
// The four-tile view: one saved quad group as a 2 x 2 grid of live tiles
// under a 32-pt title bar (group name, edit button, full-screen button).
// Tile n of the store is tile index n - 1: 0 top left, 1 top right,
// 2 bottom left, 3 bottom right. It opens the group editor as an overlay
// and, after the user confirms, removes a tile's camera from the group.
//
// The main screen drives it: it shows a group, clears the view, passes size
// and full-screen changes and opens the editor in create mode.
//
// Main thread only.
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/quad/quad_group_store.h"
#include "ui/quad/quad_services.h"

class QLabel;
class QMessageBox;

namespace norvale::ui {

class CameraSelectionVC;
class KRButton;
class SmallScreenPlayer;

inline constexpr const char* kquadGotoCameraDetail = "kquadGotoCameraDetail";

class MultiScreenVC : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTitleBarHeight = 32;
  static constexpr QSize kEditorSize{450, 390};
  static constexpr std::chrono::milliseconds kStartDelay{10};

  explicit MultiScreenVC(QuadServices services = {}, QWidget* parent = nullptr);
  ~MultiScreenVC() override;

  void playWithCameraList(const std::vector<singleCameraModel>& cameras, const std::string& groupID);
  void stopAll();
  // Stops every tile's stream; the tiles keep their cameras for the play button.
  void stopPlaying();
  void showAddGroupView();
  void showAddCameraVC();
  void selectionViewClose();
  // Asks (a sheet on this view's window), then removes the camera from the
  // shown group; the sheet is returned for whoever answers it.
  QMessageBox* deleteCameraWithIndex(const std::string& cameraID);
  void cameraDetailWithId(const std::string& cameraID);
  void initQuadScreenLocalFile();
  void updateVCLayout(QSize size);
  void playerFullscreenModel(bool fullscreen);
  void updateFullscreenIcon();
  void setFullAction(std::function<void()> action) { fullAction_ = std::move(action); }
  void fullscreenBtnAction();

  const std::string& groupID() const { return groupID_; }
  bool isShowSelection() const { return isShowSelection_; }
  QLabel* groupName() const { return groupName_; }
  SmallScreenPlayer* tile(int index) const { return playerArray_.at(static_cast<std::size_t>(index)); }
  CameraSelectionVC* seltionVC() const { return seltionVC_; }
  KRButton* fullscrrenBtn() const { return fullscrrenBtn_; }
  KRButton* editBtn() const { return editBtn_; }
  // The full-screen button's normal image name.
  const QString& fullscreenImage() const { return fullscreenImage_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fullscreenIcon();
  void smallScreenIcon();
  void openEditor();
  void layoutChildren();

  QuadServices services_;
  bool isShowSelection_ = false;
  std::function<void()> fullAction_;
  std::array<SmallScreenPlayer*, kQuadTileCount> playerArray_{};
  CameraSelectionVC* seltionVC_ = nullptr;
  std::string groupID_;
  // Which showing of a group the delayed starts belong to.
  std::uint64_t showing_ = 0;
  QWidget* titleBar_ = nullptr;
  QLabel* groupName_ = nullptr;
  KRButton* fullscrrenBtn_ = nullptr;
  KRButton* editBtn_ = nullptr;
  QWidget* horizontalSep_ = nullptr;
  QWidget* verticalSep_ = nullptr;
  QString fullscreenImage_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace norvale::ui
