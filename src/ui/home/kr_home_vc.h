#pragma once
// The main screen: side column, camera list with its count, player title
// bar, the live player of the selected camera with its pan-tilt pad,
// viewing-time banner and recording timer, the control bar and the
// resolution picker. It fills the list from the device list pipeline,
// dials the cameras as their settings arrive, keeps the rows current from
// the connection reports, starts the selected camera's live view and
// answers the player's controls; full screen goes through the window's
// showFullScreen with the will/did states kept here.
//
// Main thread only; reports posted from other threads hop to the main queue.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/reachability.h"
#include "platform/notification_center.h"
#include "ui/home/camera_list_model.h"
#include "ui/player/bottom_control_view.h"
#include "ui/player/video_player_vc.h"
#include "ui/quad/quad_group_store.h"
#include "ui/quad/quad_services.h"

class QAbstractItemDelegate;
class QAbstractItemModel;
class QImage;
class QLabel;
class QMessageBox;

namespace norvale {
class ReachabilityWatcher;
}
namespace norvale::cloud {
class SDCPortalNetManager;
class StartupManager;
}  // namespace norvale::cloud
namespace norvale::devices {
class DeviceListFetcher;
}

namespace norvale::ui {

class BaseTableView;
class CountDownView;
class KRResolutionView;
class MultiScreenVC;
class PtzControlView;
class QuadGroupListModel;
class QuadTableCell;
class RecordTimeView;
class SideTabView;

// What the main screen reaches below it; empty members take the process's own.
struct HomeServices {
  devices::DevicesManager* devices = nullptr;
  devices::PlayViewQueries* queries = nullptr;
  devices::DeviceListFetcher* fetcher = nullptr;
  session::KRConnectionManager* connections = nullptr;
  account::CameraStatusManager* resolutions = nullptr;
  platform::MainQueue* mainQueue = nullptr;
  platform::NotificationCenter* center = nullptr;
  std::shared_ptr<session::CameraFacts> facts;
  // Folders of the signed-in user; none: the user profile's.
  std::function<std::optional<std::string>()> coverFolder;
  std::function<std::optional<std::string>()> snapshotFolder;
  std::function<std::optional<std::string>()> newRecordingPath;
  std::function<std::optional<std::string>()> recordingFolder;
  // The signed-in account's name; none: the session store's.
  std::function<std::optional<std::string>()> userName;
  PictureViewFactory pictureView;
  // Start-up configuration: its holder and the call that fetches it again
  // when the network returns.
  cloud::StartupManager* startup = nullptr;
  cloud::SDCPortalNetManager* portal = nullptr;
  // The network's reachability; none: this machine's route table.
  ReachabilityFactory reachability;
  // The steps below the windows that end a sign-out: open recordings
  // finished, the token timer stopped, the stored session cleared; none:
  // the core's signOut.
  std::function<void()> endSession;
  // The per-user quad groups; none: the process's own.
  QuadGroupStore* quadStore = nullptr;
  // The build whose first start is marked in the defaults; none: this
  // build's version.
  std::optional<std::string> buildNumber;
};

class KRHomeVC : public QWidget, public VideoPlayerDelegate, public BottomControlViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kSideWidth = 72;
  static constexpr int kListWidth = 240;
  static constexpr int kTitleHeight = 32;
  static constexpr int kBarHeight = 48;
  static constexpr QSize kSmallContent{1053, 632};
  static constexpr double kWideRatio = 1.7777777910232544;

  explicit KRHomeVC(HomeServices services = {}, QWidget* parent = nullptr);
  ~KRHomeVC() override;

  // Camera list and live start.
  void fetchDeviceList();
  void loadData();
  void selectRow(int row);
  void getPlayUrlWithCameraID(const std::string& id);
  void cameraRetryAction();
  void KRCameraCellRefreshAction();
  static QString deviceCountValue(const std::vector<std::string>* ids);

  // Full screen and window size.
  void screenResize();
  void shouldChangeWindowSize(const std::optional<std::string>& width);
  void playerIsEnterFull(bool full);
  void WillEnterFullScreen();
  void DidEnterFullScreen();
  void WillExitFullScreen();
  void DidExitFullScreen();
  void escKeyDownAction();
  void notifyQuadPlayer(bool stop);

  // BottomControlViewDelegate.
  void BottomControlViewMuteAction() override;
  void BottomControlViewSnapAction() override;
  void BottomControlViewPlayAction() override;
  void BottomControlViewRecordAction() override;
  void BottomControlViewFullScreenAction() override;
  // VideoPlayerDelegate.
  void VideoPlayerEventMouseIn() override;
  void VideoPlayerEventMouseOut() override;
  void VideoPlayerEventVideoStart() override;
  void VideoPlayerEventRetryAction() override;
  void VideoPlayerEventRecordingChanged(bool recording) override;
  void didChangeResolution(const std::string& quality);
  // The snapshot flies from the player to the local-files button.
  void snapAnimationWithImage(const QImage& image);

  // Quad groups: the side tab bar's tabs, the group list and the four-tile view.
  void loadCameraView();
  void loadQuadScreenView();
  void loadNinthScreenView() {}
  void loadLocalQuadFile();
  void addNewGroup();
  // Asks first; the sheet is returned for whoever answers it.
  QMessageBox* QuadTableCellDeleAction(const std::string& groupID);
  void shouldUpadQuadTable(const std::optional<std::string>& groupID);
  void showCameraDetailView(const std::string& cameraID);
  void updateQuadFullscrrenMode();

  // State, for the window and its tests.
  std::int64_t currentSelIndex() const { return currentSelIndex_; }
  std::int64_t currentQuadSelIndex() const { return currentQuadSelIndex_; }
  std::uint64_t viewType() const { return viewType_; }
  MultiScreenVC* multiScreen() const { return multiScreen_; }
  const std::vector<QuadTableModel>& quadLocalList() const { return quadLocalList_; }
  bool isWindowFull() const { return isWindowFull_; }
  bool isPlayerFull() const { return isPlayerFull_; }
  bool isNeedQuitFullWindow() const { return isNeedQuitFullWindow_; }
  bool isFullScreenMode() const { return isFullScreenMode_; }
  std::int32_t liveType() const { return liveType_; }
  CameraListModel& cameraModelList() { return *model_; }
  BaseTableView* tableView() const { return tableView_; }
  VideoPlayerVC* player() const { return player_; }
  BottomControlView* controlView() const { return controlView_; }
  PtzControlView* ptzView() const { return ptzView_; }
  KRResolutionView* resolutionView() const { return resolutionView_; }
  RecordTimeView* timeView();
  CountDownView* countDown();
  QLabel* deviceCountLabel() const { return deviceCountLabel_; }
  QLabel* deviceNameLabel() const { return deviceNameLabel_; }
  QWidget* leftBackgroundView() const { return leftBackgroundView_; }
  QWidget* centerBackgroundView() const { return centerBackgroundView_; }
  QWidget* playHolderView() const { return playHolderView_; }
  SideTabView* sideTab() const { return sideTab_; }
  // Opens the snapshot (11) or recording (22) folder in the desktop's file manager.
  void openLocalFileFold(std::int64_t kind);

  // Session and application events.
  void logOut();
  void logOutAction();
  void logOutFromOtherDevice(const std::string& message);
  void appVersionUpdate();
  void processWifiStatus(int status);
  void networkDown();
  void networkRecovery();
  void beginCountDown();
  void countAction();
  bool islogOut() const { return islogOut_; }
  bool networkMonitorBegin() const { return networkMonitorBegin_; }
  // The alert shown as a sheet on the main window, if any.
  QMessageBox* alert() const;

 signals:
  // Closing the last window quits from now on (true) or not (false).
  void autoClose(bool value);
  // The sign-out is over: the sign-in window comes to the front.
  void signInWindowRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void viewDidAppear();
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void initUI();
  void setupPlayer();
  void makeTableView();
  void addSideTabView();
  void layoutAreas();
  void observe();
  void dial(const std::string& id);
  void getPlayUrlWithCameraIDOnMainThread(const std::string& id);
  void updateViewModel(const std::string& id);
  void updateRow(const std::string& id, int row);
  void updateSelectionState(int row);
  void selectQuadRow(int row);
  void updateQuadSelectionState(int row);
  // Selects `row` of the list shown as the user would, so that the
  // selection handling runs for it.
  void reselect(int row);
  void showList(QAbstractItemModel* model, QAbstractItemDelegate* delegate);
  void updateCountStrings();
  PlayerServices playerServices() const;
  QuadServices quadServices() const;
  void stopRecordingForSelectionChange();
  void toggleWindowFullScreen();
  void applyFullState();
  void hud(const char* key);
  bool cameraStatusIsOK(const std::string& id);
  bool cameraIsOnline(const std::string& id);
  std::optional<std::string> selectedCameraId() const;
  QMessageBox* showAlert(const QString& message, const QString& informative, bool cancel,
                         std::function<void()> confirmed);
  void beginNetworkMonitor();
  CameraRowSources sources() const;

  HomeServices services_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  std::int64_t currentSelIndex_ = -1;
  std::int64_t currentQuadSelIndex_ = -1;
  std::uint64_t viewType_ = 1;
  bool isWindowFull_ = false;
  bool isPlayerFull_ = false;
  bool isNeedQuitFullWindow_ = false;
  bool isFullScreenMode_ = false;
  std::int32_t liveType_ = 0;
  bool fullScreenRequested_ = false;
  bool islogOut_ = false;
  bool networkMonitorBegin_ = false;
  // The release address of the optional update last offered: not offered again.
  std::optional<std::string> offeredUpdate_;

  QWidget* leftBackgroundView_ = nullptr;
  QWidget* listTitleBar_ = nullptr;
  QLabel* deviceCountLabel_ = nullptr;
  QWidget* centerBackgroundView_ = nullptr;
  QWidget* playerTitleBar_ = nullptr;
  QLabel* deviceNameLabel_ = nullptr;
  QWidget* playHolderView_ = nullptr;
  BaseTableView* tableView_ = nullptr;
  CameraListModel* model_ = nullptr;
  QAbstractItemDelegate* cameraCell_ = nullptr;
  QuadGroupListModel* quadModel_ = nullptr;
  QuadTableCell* quadCell_ = nullptr;
  std::vector<QuadTableModel> quadLocalList_;
  MultiScreenVC* multiScreen_ = nullptr;
  VideoPlayerVC* player_ = nullptr;
  PtzControlView* ptzView_ = nullptr;
  CountDownView* countDown_ = nullptr;
  RecordTimeView* timeView_ = nullptr;
  KRResolutionView* resolutionView_ = nullptr;
  BottomControlView* controlView_ = nullptr;
  SideTabView* sideTab_ = nullptr;
  QPointer<QWidget> watchedWindow_;
  QPointer<QMessageBox> alert_;
  QPointer<QMessageBox> updateAlert_;
  std::unique_ptr<ReachabilityWatcher> network_;
  std::vector<platform::Subscription> subscriptions_;
};

}  // namespace norvale::ui
