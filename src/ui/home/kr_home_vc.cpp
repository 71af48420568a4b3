/*
 * Runs the main window's home screen: a side column of tabs, a camera list or a list of four-tile
 * groups, and a player with its control bar. The constructor fills unset services with shared
 * instances, builds the widgets, fetches the camera list and subscribes to notices; notices and
 * most deferred callbacks are posted to the main queue and first check a weak pointer to alive_.
 * Choosing a camera row reaches selectRow through the list's currentChanged signal, which stops
 * the old stream and posts the live start; choosing a group row plays it in MultiScreenVC.
 * viewType_ is 1 for the camera list and 2 for the group list, and currentSelIndex_ and
 * currentQuadSelIndex_ keep each list's chosen row, -1 for none. Full screen lives in
 * isPlayerFull_, isWindowFull_, isNeedQuitFullWindow_ and isFullScreenMode_, moved by the control
 * bar's button and by window state changes seen in eventFilter.
 */
#include "ui/home/kr_home_vc.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QParallelAnimationGroup>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "account/camera_status_manager.h"
#include "account/user_profile_manager.h"
#include "cloud/bundle_info.h"
#include "cloud/sdc_portal_net_manager.h"
#include "cloud/startup_manager.h"
#include "core/core.h"
#include "devices/device_list_fetcher.h"
#include "devices/devices_manager.h"
#include "devices/play_view_queries.h"
#include "foundation/app_variable.h"
#include "foundation/localization.h"
#include "foundation/reachability_watcher.h"
#include "foundation/x_timer.h"
#include "platform/main_queue.h"
#include "session/connection/c_plus_plus_to_swift.h"
#include "session/connection/camera_connection_model.h"
#include "session/connection/kr_connection_manager.h"
#include "ui/base_table_view.h"
#include "ui/color.h"
#include "ui/confirm_sheet.h"
#include "ui/home/base_window.h"
#include "ui/home/side_tab_view.h"
#include "ui/ml_hud_alert.h"
#include "ui/player/count_down_view.h"
#include "ui/player/kr_indicator_view.h"
#include "ui/player/kr_resolution_view.h"
#include "ui/player/ptz_control_view.h"
#include "ui/player/record_time_view.h"
#include "ui/quad/multi_screen_vc.h"
#include "ui/quad/quad_group_list.h"
#include "ui/system_font.h"

namespace norvale::ui {
namespace {

using namespace std::chrono_literals;

// Makes a child widget that paints its own background in `color`; without autoFillBackground the
// palette's Window colour would not be drawn.
QWidget* area(QWidget* parent, const QColor& color) {
  auto* view = new QWidget(parent);
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, color);
  view->setPalette(palette);
  return view;
}

// Makes a bold, left-aligned, vertically centred label of `points` size whose text colour is set
// through the palette.
QLabel* label(QWidget* parent, const QColor& color, double points) {
  auto* text = new QLabel(parent);
  text->setFont(systemFont(points, true));
  QPalette palette = text->palette();
  palette.setColor(QPalette::WindowText, color);
  text->setPalette(palette);
  text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return text;
}

// Reads a leading integer from optional text, skipping leading spaces: "  1280px" gives 1280. An
// empty optional gives 0, and text with no leading digits also gives 0 because from_chars leaves
// `value` untouched when it fails.
std::int64_t integerValue(const std::optional<std::string>& text) {
  if (!text) return 0;
  std::int64_t value = 0;
  const char* begin = text->data();
  while (begin != text->data() + text->size() && *begin == ' ') ++begin;
  std::from_chars(begin, text->data() + text->size(), value);
  return value;
}

// Wraps CameraLocalizedString so that keys can be handed straight to Qt text setters.
QString localized(const char* key) { return QString::fromStdString(CameraLocalizedString(key)); }

// Calls a folder getter of the shared profile through a member-function pointer; with no profile
// the result is nullopt, which callers treat as no folder.
std::optional<std::string> userFolder(std::optional<std::string> (account::UserProfileManager::*get)()) {
  auto profile = account::UserProfileManager::shareInstance();
  return profile ? ((*profile).*get)() : std::nullopt;
}

}  // namespace

// Each service left unset falls back to its shared instance, so tests can hand in their own and
// the app can pass nothing.
KRHomeVC::KRHomeVC(HomeServices services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
  if (!services_.devices) services_.devices = &devices::DevicesManager::sharedInstance();
  if (!services_.queries) services_.queries = &devices::PlayViewQueries::sharedInstance();
  if (!services_.fetcher) services_.fetcher = &devices::DeviceListFetcher::sharedInstance();
  if (!services_.connections) services_.connections = &session::KRConnectionManager::shareInstance();
  if (!services_.resolutions) services_.resolutions = &account::CameraStatusManager::shareInstance();
  if (!services_.mainQueue) services_.mainQueue = &platform::MainQueue::shared();
  if (!services_.center) services_.center = &platform::NotificationCenter::defaultCenter();
  if (!services_.coverFolder)
    services_.coverFolder = [] { return userFolder(&account::UserProfileManager::cameraPreviewPath); };
  if (!services_.snapshotFolder)
    services_.snapshotFolder = [] { return userFolder(&account::UserProfileManager::cameraSnapPath); };
  if (!services_.recordingFolder)
    services_.recordingFolder = [] {
      return userFolder(&account::UserProfileManager::cameraVideoRecordPath);
    };
  if (!services_.newRecordingPath)
    services_.newRecordingPath = [] {
      return userFolder(&account::UserProfileManager::cameraVideoRecordPathWithFileName);
    };
  if (!services_.startup) services_.startup = &cloud::StartupManager::shareInstance();
  if (!services_.portal) services_.portal = &cloud::SDCPortalNetManager::sharedInstance();
  if (!services_.endSession) services_.endSession = [] { core::Core::start().signOut(); };
  if (!services_.facts) services_.facts = session::CPlusPlusToSwift::shared();
  if (!services_.quadStore) services_.quadStore = &QuadGroupStore::shared();

  // The order matters: the resolution records are loaded before initUI builds the resolution view
  // on them, and initUI must create model_ before fetchDeviceList can fill it.
  setMinimumSize(kSmallContent);
  services_.resolutions->loadCameraStatus();
  initUI();
  fetchDeviceList();
  observe();
  beginNetworkMonitor();
  // The group store is reset for the running build, taken from buildNumber when given and
  // otherwise from the bundle's short version.
  services_.quadStore->resetForNewBuild(services_.buildNumber.value_or(cloud::bundleShortVersionString()));
}

// Subscriptions are dropped first so that no notice reaches this object while it is being torn
// down; the player and control bar are then detached so they stop calling back into it.
KRHomeVC::~KRHomeVC() {
  subscriptions_.clear();
  if (player_) player_->setDelegate(nullptr);
  if (controlView_) controlView_->setDelegate(nullptr);
}

// Sources without a connectionStatus map, so each row asks the connection manager for its own
// status; loadData adds a map for whole-list rebuilds.
CameraRowSources KRHomeVC::sources() const {
  return {*services_.devices, *services_.queries, *services_.connections};
}

void KRHomeVC::initUI() {
  leftBackgroundView_ = area(this, Qt::white);
  listTitleBar_ = area(this, QColor::fromRgbF(0.94f, 0.95f, 0.95f));
  deviceCountLabel_ = label(listTitleBar_, colorWithRGB(0x263238), 12);
  deviceCountLabel_->setText("0 device");
  centerBackgroundView_ = area(this, QColor(0x40, 0x40, 0x40));
  playerTitleBar_ = area(this, colorWithRGB(0x393E40));
  deviceNameLabel_ = label(playerTitleBar_, Qt::white, 14);
  playHolderView_ = area(this, colorWithRGB(0x333333));
  controlView_ = new BottomControlView(this);
  controlView_->setDelegate(this);
  resolutionView_ = new KRResolutionView(this, services_.queries, services_.resolutions);
  resolutionView_->hide();
  // The resolution view can outlive this screen's callbacks, so the pick is passed on only while
  // alive_ still exists.
  resolutionView_->setDidSel([this, alive = std::weak_ptr<int>(alive_)](const std::string& quality) {
    if (alive.lock()) didChangeResolution(quality);
  });
  setupPlayer();
  makeTableView();
  addSideTabView();
}

void KRHomeVC::addSideTabView() {
  // The side tab is built inside the white left column; its local-file, avatar and item callbacks
  // capture this directly.
  sideTab_ = new SideTabView(QRect(0, 0, kSideWidth, 500), leftBackgroundView_, services_.mainQueue,
                             services_.center, services_.userName);
  sideTab_->setLocalFile([this](std::int64_t kind) { openLocalFileFold(kind); });
  sideTab_->setAvator([this] { logOut(); });
  // Tag 1 shows the camera list and tag 2 the four-tile groups; tag 3 calls loadNinthScreenView.
  sideTab_->setItemAction([this](std::int64_t tag) {
    if (tag == 1) loadCameraView();
    if (tag == 2) loadQuadScreenView();
    if (tag == 3) loadNinthScreenView();
  });
}

// Only the pictures and movies kinds have folders; any other kind, or a missing folder, opens
// nothing. The folder is created first so the desktop has something to open.
void KRHomeVC::openLocalFileFold(std::int64_t kind) {
  const auto folder = kind == SideTabView::kPictures ? services_.snapshotFolder()
                      : kind == SideTabView::kMovies ? services_.recordingFolder()
                                                     : std::nullopt;
  if (!folder) return;
  QDir().mkpath(QString::fromStdString(*folder));
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(*folder)));
}

// Copies the shared services the player needs; quadServices reuses it so tiles and the main player
// talk to the same managers.
PlayerServices KRHomeVC::playerServices() const {
  PlayerServices player;
  player.connections = services_.connections;
  player.facts = services_.facts;
  player.queries = services_.queries;
  player.resolutions = services_.resolutions;
  player.mainQueue = services_.mainQueue;
  player.center = services_.center;
  player.pictureView = services_.pictureView;
  return player;
}

QuadServices KRHomeVC::quadServices() const {
  QuadServices quad;
  quad.player = playerServices();
  quad.devices = services_.devices;
  quad.store = services_.quadStore;
  quad.coverFolder = services_.coverFolder;
  return quad;
}

// The player lives inside playHolderView_ with a placeholder size; screenResize gives it its real
// 16:9 frame later. The PTZ pad starts hidden and appears on mouse-in for cameras that support it.
void KRHomeVC::setupPlayer() {
  player_ = new VideoPlayerVC(playerServices(), playHolderView_);
  player_->setIsPrivateStream(true);
  player_->loadView();
  player_->setDelegate(this);
  player_->resize(100, 100);
  ptzView_ = new PtzControlView(QRect(0, 0, 120, 120), "", playHolderView_, services_.queries);
  ptzView_->hide();
}

// Both models and delegates are parented to the table and stay alive while showList swaps between
// them.
void KRHomeVC::makeTableView() {
  tableView_ = new BaseTableView(centerBackgroundView_);
  model_ = new CameraListModel(services_.coverFolder, tableView_);
  cameraCell_ = new CameraCellDelegate(tableView_);
  quadModel_ = new QuadGroupListModel(quadServices(), tableView_);
  quadCell_ = new QuadTableCell(tableView_);
  quadCell_->setTapAction([this] { addNewGroup(); });
  quadCell_->setQuadTableCellDeleAction([this](const std::string& id) { QuadTableCellDeleAction(id); });
  showList(model_, cameraCell_);
  tableView_->setFrameShape(QFrame::NoFrame);
  tableView_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tableView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
  tableView_->setFocusPolicy(Qt::NoFocus);
  tableView_->setAutoFillBackground(true);
  QPalette palette = tableView_->palette();
  palette.setColor(QPalette::Base, QColor::fromRgbF(0.94f, 0.95f, 0.95f));
  tableView_->setPalette(palette);
  tableView_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The refresh menu is offered only on the camera list (viewType_ 1).
  connect(tableView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (viewType_ != 1) return;
    QMenu menu("cell's menu", tableView_);
    menu.addAction("Refrsh", this, [this] { KRCameraCellRefreshAction(); });
    menu.exec(tableView_->viewport()->mapToGlobal(at));
  });
}

// onMain defers each task to the main queue and drops it if this screen was destroyed in between,
// since notices may arrive on any thread.
void KRHomeVC::observe() {
  auto& center = *services_.center;
  auto onMain = [this, alive = std::weak_ptr<int>(alive_)](std::function<void(KRHomeVC&)> task) {
    services_.mainQueue->post([this, alive, task = std::move(task)] {
      if (alive.lock()) task(*this);
    });
  };
  subscriptions_.push_back(center.addObserver(
      "kShouldUpdateOnlineStatusKey", std::nullopt, [onMain](const platform::Notification& note) {
        // A notice without a camera id is ignored.
        if (!note.object || note.object->empty()) return;
        onMain([id = *note.object](KRHomeVC& home) { home.updateViewModel(id); });
      }));
  subscriptions_.push_back(center.addObserver(
      "kShouldchangeWindowSize", std::nullopt, [onMain](const platform::Notification& note) {
        onMain([width = note.object](KRHomeVC& home) { home.shouldChangeWindowSize(width); });
      }));
  subscriptions_.push_back(center.addObserver(
      BaseTableView::kEscKeyDownNotificationName, std::nullopt,
      [onMain](const platform::Notification&) { onMain([](KRHomeVC& home) { home.escKeyDownAction(); }); }));
  subscriptions_.push_back(
      center.addObserver("kCameraPreviewNeedUpdate", std::nullopt, [onMain](const platform::Notification&) {
        // The cover of the chosen row is read again; with nothing chosen the index is -1, which
        // reloadCover is handed as is.
        onMain([](KRHomeVC& home) { home.model_->reloadCover(static_cast<int>(home.currentSelIndex_)); });
      }));
  subscriptions_.push_back(center.addObserver(
      "kShowSnapAnimationNotificationName", std::nullopt, [onMain](const platform::Notification& note) {
        // The notice's object is the path of the new snapshot, loaded here into a QImage for the
        // flying thumbnail.
        if (!note.object) return;
        onMain([path = *note.object](KRHomeVC& home) {
          home.snapAnimationWithImage(QImage(QString::fromStdString(path)));
        });
      }));
  subscriptions_.push_back(center.addObserver(
      cloud::kNeedUpdateNotificationName, std::nullopt,
      [onMain](const platform::Notification&) { onMain([](KRHomeVC& home) { home.appVersionUpdate(); }); }));
  subscriptions_.push_back(center.addObserver(core::kAccountLoginOtherDeviceNotificationName, std::nullopt,
                                              [onMain](const platform::Notification& note) {
                                                // A missing message becomes an empty one, so the
                                                // alert still shows.
                                                onMain([text = note.object.value_or("")](KRHomeVC& home) {
                                                  home.logOutFromOtherDevice(text);
                                                });
                                              }));
  subscriptions_.push_back(
      center.addObserver(kShouldUpdateQuadTable, std::nullopt, [onMain](const platform::Notification& note) {
        onMain([id = note.object](KRHomeVC& home) { home.shouldUpadQuadTable(id); });
      }));
  subscriptions_.push_back(
      center.addObserver(kquadGotoCameraDetail, std::nullopt, [onMain](const platform::Notification& note) {
        onMain([id = note.object.value_or("")](KRHomeVC& home) { home.showCameraDetailView(id); });
      }));
  subscriptions_.push_back(center.addObserver(
      "kShowHudMsgNotificationName", std::nullopt, [onMain](const platform::Notification& note) {
        onMain([text = note.object](KRHomeVC& home) {
          // A missing text is passed on as nullopt rather than an empty string.
          MLHudAlert::alertWithWindow(home.window(), 5,
                                      text ? std::optional(QString::fromStdString(*text)) : std::nullopt);
        });
      }));
}

// ---- layout ----

void KRHomeVC::resizeEvent(QResizeEvent* event) {
  // Any size change lays every area out again.
  QWidget::resizeEvent(event);
  layoutAreas();
}

// In player full screen the side column and list get zero width and the player areas take the
// whole width. Example: with side 0 and list 0, left is 0, so the player title bar spans w.
void KRHomeVC::layoutAreas() {
  const int side = isPlayerFull_ ? 0 : kSideWidth;
  const int list = isPlayerFull_ ? 0 : kListWidth;
  const int w = width();
  const int h = height();
  leftBackgroundView_->setGeometry(0, 0, side, h);
  sideTab_->setGeometry(0, 20, side, h - 20);
  // The list title bar keeps kListWidth even when the list area is zero wide.
  listTitleBar_->setGeometry(side, 0, kListWidth, kTitleHeight);
  deviceCountLabel_->setGeometry(12, (kTitleHeight - 15) / 2, kListWidth - 12, 15);
  centerBackgroundView_->setGeometry(side, kTitleHeight, list, h - kTitleHeight);
  tableView_->setGeometry(0, 0, list, h - kTitleHeight);
  const int left = side + list;
  playerTitleBar_->setGeometry(left, 0, w - left, kTitleHeight);
  // The title bar is raised so it stays over the other areas when they overlap.
  playerTitleBar_->raise();
  deviceNameLabel_->setGeometry(26, (kTitleHeight - 15) / 2, w - left - 26, 17);
  playHolderView_->setGeometry(left, kTitleHeight, w - left, h - kTitleHeight - kBarHeight);
  controlView_->setGeometry(left, h - kBarHeight, w - left, kBarHeight);
  const QRect bar = controlView_->geometry();
  // Puts the 60 by 25 resolution button 245 points in from the bar's right edge, its bottom 12
  // points below the bar's vertical centre.
  resolutionView_->setGeometry(bar.right() + 1 - 245 - 60, bar.center().y() + 12 - 25, 60, 25);
  resolutionView_->raise();
  if (multiScreen_) {
    // Over the player title bar, the player area and the control bar.
    multiScreen_->setGeometry(left, 0, w - left, h);
    multiScreen_->raise();
  }
  // The player frame depends on playHolderView_'s new size, so it is fitted after the areas are
  // placed.
  screenResize();
}

// Fits a 16:9 frame inside playHolderView_. When w/h is at least kWideRatio the height is kept and
// the width is h*16/9, centred: h=450 gives width 800 and left edge (w-800)/2. Otherwise the width
// is kept and the height is w*0.5625: w=800 gives 450, centred vertically. An empty area leaves
// everything as it is.
void KRHomeVC::screenResize() {
  const double w = playHolderView_->width();
  const double h = playHolderView_->height();
  if (w <= 0 || h <= 0) return;
  QRect frame;
  if (w / h >= kWideRatio) {
    const int width = static_cast<int>(h * 16.0 / 9.0);
    frame = QRect(static_cast<int>((w - width) / 2), 0, width, static_cast<int>(h));
  } else {
    const int height = static_cast<int>(w * 0.5625);
    frame = QRect(0, static_cast<int>((h - height) / 2), static_cast<int>(w), height);
  }
  player_->setGeometry(frame);
  player_->updateTrackingArea(QRect(0, 0, frame.width(), frame.height()));
  // The PTZ pad sits 12 points in from the frame's lower left corner.
  ptzView_->setGeometry(frame.left() + 12, frame.bottom() + 1 - 12 - 120, 120, 120);
  if (countDown_)
    countDown_->setGeometry(static_cast<int>(w / 2) - 105, static_cast<int>(h) - 15 - 25, 210, 25);
  if (timeView_) timeView_->setGeometry(static_cast<int>(w / 2) - 50, 15, 100, 25);
  // The tile view is told the player area's size plus 80, the height of the title bar and control
  // bar it also covers.
  if (multiScreen_) multiScreen_->updateVCLayout(QSize(static_cast<int>(w), static_cast<int>(h) + 80));
}

// The countdown bar is made on first use, hidden, and placed at once by screenResize.
CountDownView* KRHomeVC::countDown() {
  if (!countDown_) {
    countDown_ = new CountDownView(playHolderView_);
    countDown_->hide();
    countDown_->setBtnPressed([this, alive = std::weak_ptr<int>(alive_)] {
      if (alive.lock()) countAction();
    });
    screenResize();
  }
  return countDown_;
}

// The record timer is made on first use, hidden, and placed by screenResize.
RecordTimeView* KRHomeVC::timeView() {
  if (!timeView_) {
    timeView_ = new RecordTimeView(playHolderView_);
    timeView_->hide();
    screenResize();
  }
  return timeView_;
}

// ---- camera list and live start ----

void KRHomeVC::fetchDeviceList() {
  // The fetcher reports stages: the FetchDeviceList stage rebuilds the list and loads the cameras
  // into the connection manager; any other stage is a camera id, dialled 100 ms later.
  services_.fetcher->fetchCamerasList(
      [this, alive = std::weak_ptr<int>(alive_)](const std::string& stage, std::optional<cloud::ErrorModel>) {
        if (!alive.lock()) return;
        if (stage == devices::FetchDeviceList) {
          loadData();
          services_.connections->loadCameras();
          return;
        }
        services_.mainQueue->postAfter(100ms, [this, alive, stage] {
          if (alive.lock()) dial(stage);
        });
      });
}

// Camera types "4" and "5" dial through batterySingleBeginConnect, every other type through
// connectWithCameraID.
void KRHomeVC::dial(const std::string& id) {
  const auto type = services_.queries->cameraType(id);
  if (type == "4" || type == "5")
    services_.connections->batterySingleBeginConnect(id);
  else
    services_.connections->connectWithCameraID(id);
}

// Null gives "0 device"; otherwise the count and the localized "home_devices" text, so three ids
// give "3 " followed by that text.
QString KRHomeVC::deviceCountValue(const std::vector<std::string>* ids) {
  if (!ids) return "0 device";
  return QString("%1 %2").arg(ids->size()).arg(QString::fromStdString(CameraLocalizedString("home_devices")));
}

// Reads every connection record once into a map so that building N rows costs one pass over the
// manager's list; try_emplace keeps the first record when an id appears twice.
void KRHomeVC::loadData() {
  const auto ids = services_.devices->devicesArray();
  std::vector<CameraViewModel> rows;
  rows.reserve(ids.size());
  std::unordered_map<std::string, std::int64_t> statuses;
  for (const auto& record : services_.connections->cameraList())
    statuses.try_emplace(record->cameraID(), record->status());
  auto from = sources();
  from.connectionStatus = &statuses;
  for (const auto& id : ids) rows.emplace_back(id, from);
  model_->setRows(std::move(rows));
  // setRows drops the selection mark, so a remembered row is marked again; an index past the new
  // list is handed to setSelected as is.
  if (currentSelIndex_ >= 0) model_->setSelected(static_cast<int>(currentSelIndex_));
  updateCountStrings();
}

// Works only on the camera list and ignores a missing row or the row already chosen. The current
// camera id is set before the old stream is stopped and the new live start is posted.
void KRHomeVC::selectRow(int row) {
  if (viewType_ != 1) return;
  auto* model = model_->row(row);
  if (!model || row == currentSelIndex_) return;
  const std::string id = model->cameraID();
  AppVariable::sharedInstance().setCurrentCameraId(id);
  // A recording of the old camera is ended before its player stops, so the file is closed while
  // the stream still runs.
  stopRecordingForSelectionChange();
  if (player_->isPlaying() || player_->isStreamStarted()) player_->PlayerStop();
  getPlayUrlWithCameraID(id);
  deviceNameLabel_->setText(QString::fromStdString(model->cameraName()));
  updateSelectionState(row);
  ptzView_->hide();
}

// Does nothing when no recording is shown; otherwise hides the timer, resets the record icon and
// stops the player's recording.
void KRHomeVC::stopRecordingForSelectionChange() {
  if (!timeView_ || timeView_->isHidden()) return;
  timeView_->hide();
  timeView_->disMissRecordView();
  controlView_->updateIconAtIndex(BottomControlView::kRecord);
  player_->stopVideoRecording();
}

// Moves the mark, redraws the old and new rows (a previous of -1 is ignored by reloadCell) and
// moves the list's current index quietly, so currentChanged does not call selectRow again.
void KRHomeVC::updateSelectionState(int row) {
  const auto previous = static_cast<int>(currentSelIndex_);
  model_->setSelected(row);
  currentSelIndex_ = row;
  model_->reloadCell(previous);
  model_->reloadCell(row);
  const auto index = model_->index(row);
  if (tableView_->currentIndex() != index) {
    const QSignalBlocker quiet(tableView_->selectionModel());
    tableView_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  }
}

// Deferred to the main queue, so the live start runs after the current event finishes.
void KRHomeVC::getPlayUrlWithCameraID(const std::string& id) {
  services_.mainQueue->post([this, alive = std::weak_ptr<int>(alive_), id] {
    if (alive.lock()) getPlayUrlWithCameraIDOnMainThread(id);
  });
}

// Only settings code 1 counts as usable.
bool KRHomeVC::cameraStatusIsOK(const std::string& id) {
  return services_.queries->cameraStatusIsOK(id) == 1;
}

// Needs both cloud code 2 and connection status 2; either alone shows the offline state.
bool KRHomeVC::cameraIsOnline(const std::string& id) {
  return services_.queries->CameraIsOnline(id) == 2 && services_.connections->statusForCamera(id) == 2;
}

// Cancels a running countdown and checks in order: usable settings, not a revoked share, online
// both in the cloud and in the connection. An offline camera stops the player and shows a status
// whose button retries.
void KRHomeVC::getPlayUrlWithCameraIDOnMainThread(const std::string& id) {
  CountDownManager::cancel();
  if (countDown_ && countDown_->isVisible()) countDown_->hide();
  if (!cameraStatusIsOK(id)) return;
  auto share = services_.devices->cameraInfomation(id)->conDevice();
  if (share && share->isRevokedShare()) {
    hud("home_deleted_by_owner");
    return;
  }
  if (!cameraIsOnline(id)) {
    player_->PlayerStop();
    player_->StatusView()->showStatus(4, QString::fromStdString(CameraLocalizedString("play_error_offline")));
    player_->StatusView()->setBtnPressed([this, alive = std::weak_ptr<int>(alive_)] {
      if (alive.lock()) cameraRetryAction();
    });
    return;
  }
  // A camera with no stored resolution gets its default one before the stream starts.
  const auto current = AppVariable::sharedInstance().currentCameraId();
  if (current && !services_.resolutions->readResolutionWithDid(*current))
    services_.resolutions->updateResolution(services_.queries->getDefaultCameraReslutionNum(*current),
                                            current);
  auto record = services_.connections->modelFoeCameraID(id);
  // Without a record in connection status 2 nothing is played; the row's later status notice calls
  // back here.
  if (!record || record->status() != 2) return;
  player_->StatusView()->showStatus(1, QString::fromStdString(CameraLocalizedString("play_preraring")));
  // liveType_ 3 is what VideoPlayerEventVideoStart checks before starting the countdown.
  liveType_ = 3;
  player_->reSetPlayParam();
  player_->playVideoWithCameraId(id);
  player_->setCameraID(current.value_or(id));
  resolutionView_->loadCameraParamWithCameraID(id);
  resolutionView_->show();
  ptzView_->setCameraID(id);
}

// Ignores ids not in the list.
void KRHomeVC::updateViewModel(const std::string& id) {
  const int row = model_->rowOf(id);
  if (row < 0) return;
  updateRow(id, row);
  // A gateway's state reaches its battery sub-devices without a notice of
  // their own: their rows follow the gateway's.
  if (services_.facts->cameraType(id) == 8)
    for (const auto& sub : services_.facts->gatewaySubDevices(id))
      if (services_.facts->isBatteryCam(sub) && model_->rowOf(sub) >= 0) updateRow(sub, model_->rowOf(sub));
}

// Redraws the row with fresh status. On the camera list the chosen row restarts its live view
// unless a stream is already started with connection status 2.
void KRHomeVC::updateRow(const std::string& id, int row) {
  model_->row(row)->updateCameraStatus(sources());
  model_->reloadCell(row);
  // Under the four-tile view the main player stays stopped and no camera
  // row is chosen; the tiles follow their own cameras.
  if (viewType_ != 1) return;
  if (currentSelIndex_ >= 0) {
    if (currentSelIndex_ == row) {
      // A stream already running for this camera needs no second start.
      if (!(player_->isStreamStarted() && services_.connections->statusForCamera(id) == 2))
        getPlayUrlWithCameraID(id);
    }
    return;
  }
  // With nothing chosen yet, the first row is chosen automatically once its connection reaches
  // status 2.
  if (row == 0 && services_.connections->statusForCamera(id) == 2) selectRow(0);
}

// Works on the chosen row only; the existing connection is dropped before dialling again.
void KRHomeVC::cameraRetryAction() {
  const auto id = selectedCameraId();
  if (!id) return;
  if (auto record = services_.connections->modelFoeCameraID(*id)) record->disConnect();
  // Marking the record idle dials nothing; the camera is dialled again so
  // that the connection report restarts the live view.
  dial(*id);
  getPlayUrlWithCameraID(*id);
}

// Clearing the choice first means the rebuilt list marks no row and the first connected camera is
// chosen again by updateRow.
void KRHomeVC::KRCameraCellRefreshAction() {
  currentSelIndex_ = -1;
  fetchDeviceList();
}

// Returns nullopt when nothing is chosen or the index is past the list.
std::optional<std::string> KRHomeVC::selectedCameraId() const {
  auto* row = model_->row(static_cast<int>(currentSelIndex_));
  return row ? std::optional(row->cameraID()) : std::nullopt;
}

// Shows a five-second HUD with the localized text of `key`.
void KRHomeVC::hud(const char* key) {
  MLHudAlert::alertWithWindow(window(), 5, QString::fromStdString(CameraLocalizedString(key)));
}

// ---- quad groups ----

void KRHomeVC::showList(QAbstractItemModel* model, QAbstractItemDelegate* delegate) {
  // setModel replaces the table's selection model, so the old one is deleted later and
  // currentChanged is connected on the new one each time.
  QItemSelectionModel* old = tableView_->selectionModel();
  tableView_->setModel(model);
  tableView_->setItemDelegate(delegate);
  // Group rows come in two heights; camera rows are all alike.
  tableView_->setUniformItemSizes(model == model_);
  // Deleted only when it was actually replaced, so showing the same model twice keeps the one in
  // use.
  if (old && old != tableView_->selectionModel()) old->deleteLater();
  connect(tableView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // The signal is routed by viewType_: group rows on view 2, camera rows otherwise.
            if (!current.isValid()) return;
            if (viewType_ == 2)
              selectQuadRow(current.row());
            else
              selectRow(current.row());
          });
}

// Used after the remembered index has been set to -1 so the select methods' same-row check does
// not stop the choice.
void KRHomeVC::reselect(int row) {
  QItemSelectionModel* selection = tableView_->selectionModel();
  {
    // The list may still stand on the row: clear it quietly so that
    // choosing it again is reported.
    const QSignalBlocker quiet(selection);
    selection->clearCurrentIndex();
  }
  // Setting the current index here does emit currentChanged, which runs selectRow or
  // selectQuadRow.
  selection->setCurrentIndex(tableView_->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

// Group count picks its key by number: 2 or more use "quadScreen_groups", 0 and 1 use
// "quadScreen_group".
void KRHomeVC::updateCountStrings() {
  if (viewType_ == 1) {
    const auto ids = services_.devices->devicesArray();
    deviceCountLabel_->setText(deviceCountValue(&ids));
  } else if (viewType_ == 2) {
    const auto count = quadLocalList_.size();
    deviceCountLabel_->setText(
        QString("%1 %2").arg(count).arg(localized(count > 1 ? "quadScreen_groups" : "quadScreen_group")));
  }
}

// Leaving the group view stops and hides every tile before the camera list is shown again.
void KRHomeVC::loadCameraView() {
  if (viewType_ == 1) return;
  if (multiScreen_) {
    multiScreen_->stopAll();
    multiScreen_->hide();
  }
  viewType_ = 1;
  showList(model_, cameraCell_);
  updateCountStrings();
  // The remembered row is chosen again so that its live view restarts; clearing currentSelIndex_
  // first lets selectRow accept it.
  if (currentSelIndex_ != -1) {
    const int row = static_cast<int>(currentSelIndex_);
    currentSelIndex_ = -1;
    reselect(row);
  }
}

// Stops the main player, any recording and any countdown even when the group view is already
// showing; only then does a repeated call return.
void KRHomeVC::loadQuadScreenView() {
  stopRecordingForSelectionChange();
  player_->PlayerStop();
  CountDownManager::cancel();
  if (countDown_) countDown_->hide();
  if (viewType_ == 2) return;
  // The tile view is made once and kept; its full-screen button runs the same action as the
  // control bar's.
  if (!multiScreen_) {
    multiScreen_ = new MultiScreenVC(quadServices(), this);
    multiScreen_->setFullAction([this, alive = std::weak_ptr<int>(alive_)] {
      if (alive.lock()) BottomControlViewFullScreenAction();
    });
  }
  multiScreen_->show();
  multiScreen_->raise();
  viewType_ = 2;
  // Laid out at once so the tiles cover the player side from the start.
  layoutAreas();
  loadLocalQuadFile();
  showList(quadModel_, quadCell_);
  updateCountStrings();
  if (quadLocalList_.empty()) return;
  // Clamps the remembered group row into the list: -1 with three groups gives 0, 5 with three
  // groups gives 2.
  const auto last = static_cast<std::int64_t>(quadLocalList_.size()) - 1;
  const int row = static_cast<int>(std::min(std::max<std::int64_t>(currentQuadSelIndex_, 0), last));
  currentQuadSelIndex_ = -1;
  reselect(row);
}

// Reloads the groups from the store and marks the remembered one, if any, in both the list copy
// and the model.
void KRHomeVC::loadLocalQuadFile() {
  quadLocalList_ = services_.quadStore->listAll();
  const auto count = static_cast<std::int64_t>(quadLocalList_.size());
  // Rows before the shown group may have gone: its mark follows its id.
  if (currentQuadSelIndex_ >= 0 && multiScreen_ && !multiScreen_->groupID().empty())
    for (std::int64_t row = 0; row < count; ++row)
      if (quadLocalList_[static_cast<std::size_t>(row)].timeStamp == multiScreen_->groupID())
        currentQuadSelIndex_ = row;
  // An index left past the shrunken list is dropped.
  if (currentQuadSelIndex_ >= count) currentQuadSelIndex_ = -1;
  if (currentQuadSelIndex_ >= 0)
    quadLocalList_[static_cast<std::size_t>(currentQuadSelIndex_)].isSelected = true;
  quadModel_->setGroups(quadLocalList_);
  if (viewType_ == 2 && currentQuadSelIndex_ >= 0) {
    // The list's current index is moved quietly so selectQuadRow does not replay the group.
    const QSignalBlocker quiet(tableView_->selectionModel());
    tableView_->selectionModel()->setCurrentIndex(quadModel_->index(static_cast<int>(currentQuadSelIndex_)),
                                                  QItemSelectionModel::ClearAndSelect);
  }
}

// Negative rows are ignored; a row past the groups (or any row when there are none) opens the
// add-group view instead.
void KRHomeVC::selectQuadRow(int row) {
  if (row < 0) return;
  const auto count = static_cast<int>(quadLocalList_.size());
  if (count == 0 || row >= count) return addNewGroup();
  if (row == currentQuadSelIndex_) return;
  const QuadTableModel& group = quadLocalList_[static_cast<std::size_t>(row)];
  // The tiles play the group's cameras and remember its timestamp as the group id.
  multiScreen_->playWithCameraList(group.cameraList, group.timeStamp);
  updateQuadSelectionState(row);
}

// Exactly one entry of quadLocalList_ keeps isSelected; the list's current index is moved without
// signals.
void KRHomeVC::updateQuadSelectionState(int row) {
  for (std::size_t i = 0; i < quadLocalList_.size(); ++i)
    quadLocalList_[i].isSelected = static_cast<int>(i) == row;
  quadModel_->setSelected(row);
  currentQuadSelIndex_ = row;
  const auto index = quadModel_->index(row);
  if (tableView_->currentIndex() != index) {
    const QSignalBlocker quiet(tableView_->selectionModel());
    tableView_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  }
}

void KRHomeVC::addNewGroup() {
  if (multiScreen_) multiScreen_->showAddGroupView();
}

// Asks for confirmation first; on confirm a group being shown is stopped and unmarked before it is
// removed, then the list and count are rebuilt.
QMessageBox* KRHomeVC::QuadTableCellDeleAction(const std::string& groupID) {
  return confirmSheet(
      window(), "common_tips", "quadScreen_delete_group",
      [this, alive = std::weak_ptr<int>(alive_), groupID] {
        if (!alive.lock()) return;
        if (multiScreen_ && !multiScreen_->groupID().empty() && multiScreen_->groupID() == groupID) {
          multiScreen_->stopAll();
          currentQuadSelIndex_ = -1;
        }
        services_.quadStore->removeGroup(groupID);
        loadLocalQuadFile();
        updateCountStrings();
      });
}

// The deleted-notice name as object clears the choice; a notice for the shown group remembers its
// row so it can be replayed after the reload.
void KRHomeVC::shouldUpadQuadTable(const std::optional<std::string>& groupID) {
  int changed = -1;
  if (groupID == std::optional<std::string>(kquadDeletedNotificationName)) {
    currentQuadSelIndex_ = -1;
  } else if (currentQuadSelIndex_ >= 0 &&
             currentQuadSelIndex_ < static_cast<std::int64_t>(quadLocalList_.size()) &&
             quadLocalList_[static_cast<std::size_t>(currentQuadSelIndex_)].timeStamp == groupID) {
    changed = static_cast<int>(currentQuadSelIndex_);
  }
  loadLocalQuadFile();
  updateCountStrings();
  // When no group is chosen on the group view, the first is chosen 100 ms later, after the list
  // settles.
  if (currentQuadSelIndex_ < 0 && !quadLocalList_.empty() && viewType_ == 2) {
    services_.mainQueue->postAfter(100ms, [this, alive = std::weak_ptr<int>(alive_)] {
      // The list may have emptied or given way to the cameras meanwhile.
      if (alive.lock() && viewType_ == 2 && currentQuadSelIndex_ < 0 && !quadLocalList_.empty()) reselect(0);
    });
  }
  // The changed group is chosen again, clamped into the new list: row 3 with three groups left
  // gives row 2.
  if (changed >= 0 && viewType_ == 2 && !quadLocalList_.empty()) {
    currentQuadSelIndex_ = -1;
    reselect(std::min(changed, static_cast<int>(quadLocalList_.size()) - 1));
  }
}

// Puts the side tab on item 0 and then chooses the camera's row; clearing currentSelIndex_ first
// makes even the same row start again.
void KRHomeVC::showCameraDetailView(const std::string& cameraID) {
  sideTab_->selectItmeWithIndex(0);
  const int row = model_->rowOf(cameraID);
  if (row < 0) return;
  currentSelIndex_ = -1;
  reselect(row);
}

// Passes the player full-screen flag on to the tiles.
void KRHomeVC::updateQuadFullscrrenMode() {
  if (multiScreen_) multiScreen_->playerFullscreenModel(isPlayerFull_);
}

// ---- control actions ----

void KRHomeVC::BottomControlViewMuteAction() {
  // Toggles sound only while playing, then updates the mute icon.
  if (!player_->isPlaying()) return hud("play_msg_not_play");
  if (player_->isPlayerAudioPlaying())
    player_->stopAudio();
  else
    player_->playAudio();
  controlView_->updateIconAtIndex(BottomControlView::kMute);
}

// Saves a snapshot into the snapshot folder; without that folder nothing is saved.
void KRHomeVC::BottomControlViewSnapAction() {
  if (!player_->isPlaying()) return hud("play_msg_not_play");
  if (auto folder = services_.snapshotFolder()) player_->saveSnnapShotPath(*folder, 0, 0);
}

// Needs a chosen camera in connection status 2. While playing it pauses, ending a recording first
// and cancelling the countdown; otherwise it posts a new live start.
void KRHomeVC::BottomControlViewPlayAction() {
  const auto id = selectedCameraId();
  if (!id) return;
  if (services_.connections->statusForCamera(*id) != 2) return hud("play_msg_not_play");
  if (player_->isPlaying()) {
    if (player_->isVideoRecording()) BottomControlViewRecordAction();
    player_->PlayerPause();
    CountDownManager::cancel();
    if (countDown_ && countDown_->isVisible()) countDown_->hide();
    controlView_->updateIconAtIndex(BottomControlView::kPlay);
    return;
  }
  getPlayUrlWithCameraID(*id);
  if (countDown_) countDown_->hide();
}

// Toggles recording. Stopping shakes the side tab; starting needs a new recording path and shows
// the running timer.
void KRHomeVC::BottomControlViewRecordAction() {
  if (!player_->isPlaying()) return hud("play_msg_not_play");
  if (player_->isVideoRecording()) {
    player_->stopVideoRecording();
    controlView_->updateIconAtIndex(BottomControlView::kRecord);
    sideTab_->beginShakeAnimation();
    timeView()->hide();
    timeView()->disMissRecordView();
    return;
  }
  const auto path = services_.newRecordingPath();
  if (!path) return;
  player_->beginRecord(*path);
  controlView_->updateIconAtIndex(BottomControlView::kRecord);
  timeView()->show();
  timeView()->raise();
  timeView()->showRecordView();
  timeView()->beginSecondsAdd();
}

// Only an ended recording with the timer still showing is handled; a start or an already hidden
// timer changes nothing.
void KRHomeVC::VideoPlayerEventRecordingChanged(bool recording) {
  // A recording that ended on its own (stream gone, disk full) puts the
  // button and the timer back.
  if (recording || !timeView_ || timeView_->isHidden()) return;
  timeView_->hide();
  timeView_->disMissRecordView();
  controlView_->setIconState(BottomControlView::kRecord, false);
}

// Stores the new quality, shows it, asks the connection for it and sets the player's camera again;
// a running recording is ended by the record action since the stream changes.
void KRHomeVC::didChangeResolution(const std::string& quality) {
  if (!player_->isPlaying()) return hud("play_msg_not_play");
  const auto current = AppVariable::sharedInstance().currentCameraId();
  if (!current) return;
  services_.resolutions->updateResolution(quality, current);
  resolutionView_->loadResolution(quality);
  services_.connections->changeResolution(*current, quality);
  player_->setCameraID(*current);
  if (player_->isVideoRecording()) BottomControlViewRecordAction();
}

// The PTZ pad shows only when support reads "1".
void KRHomeVC::VideoPlayerEventMouseIn() {
  const auto current = AppVariable::sharedInstance().currentCameraId();
  if (current && services_.queries->cameraIsSupportPtz(*current) == std::optional<std::string>("1")) {
    ptzView_->show();
    ptzView_->raise();
  }
}

void KRHomeVC::VideoPlayerEventMouseOut() { ptzView_->hide(); }

void KRHomeVC::VideoPlayerEventVideoStart() {
  // Posted so that the layout and icons change on the main queue; the countdown starts only for a
  // live start (liveType_ 3) over a relay connection.
  services_.mainQueue->post([this, alive = std::weak_ptr<int>(alive_)] {
    if (!alive.lock()) return;
    const auto current = AppVariable::sharedInstance().currentCameraId();
    const auto record = current ? services_.connections->modelFoeCameraID(*current) : nullptr;
    if (liveType_ == 3 && record && record->isRelayType()) beginCountDown();
    screenResize();
    controlView_->pauseIcon();
  });
}

void KRHomeVC::snapAnimationWithImage(const QImage& image) {
  if (image.isNull()) return;
  // The thumbnail starts over the player's frame, mapped into this widget.
  const QRect start = player_->geometry().translated(playHolderView_->pos());
  // The side column's point (36, 40) counted from its lower left corner.
  const QPoint end = leftBackgroundView_->mapTo(this, QPoint(36, leftBackgroundView_->height() - 40));
  auto* thumbnail = new QLabel(this);
  thumbnail->setObjectName("snapThumbnail");
  thumbnail->setScaledContents(true);
  thumbnail->setPixmap(QPixmap::fromImage(image));
  thumbnail->setGeometry(start);
  thumbnail->show();
  thumbnail->raise();
  auto* fade = new QGraphicsOpacityEffect(thumbnail);
  thumbnail->setGraphicsEffect(fade);
  // The group is parented to the thumbnail and the thumbnail is deleted when the group finishes,
  // so both go together.
  auto* flight = new QParallelAnimationGroup(thumbnail);
  auto* move = new QPropertyAnimation(thumbnail, "geometry", flight);
  move->setDuration(800);
  // The thumbnail shrinks to one point at the end point while fading to 0.3 over 800 ms.
  move->setEndValue(QRect(end, QSize(1, 1)));
  auto* alpha = new QPropertyAnimation(fade, "opacity", flight);
  alpha->setDuration(800);
  alpha->setStartValue(1.0);
  alpha->setEndValue(0.3);
  flight->addAnimation(move);
  flight->addAnimation(alpha);
  connect(flight, &QAbstractAnimation::finished, thumbnail, &QObject::deleteLater);
  flight->start();
}

// Retries the chosen camera and hides the countdown bar.
void KRHomeVC::VideoPlayerEventRetryAction() {
  cameraRetryAction();
  if (countDown_) countDown_->hide();
}

// ---- full screen and window size ----

void KRHomeVC::shouldChangeWindowSize(const std::optional<std::string>& width) {
  // A window in (or entering) full screen keeps its size; the rule is for
  // the windowed main window only.
  if (isWindowFull_ || isFullScreenMode_ || !window() || window()->isFullScreen()) return;
  // A requested width of 1080 or more keeps the size; a smaller or missing width shrinks the
  // window.
  if (integerValue(width) >= 1080) return;
  QWidget* top = window();
  // Resizes the window by the difference between this widget's size and kSmallContent, so the
  // window's frame around this widget is kept.
  top->resize(top->size() - size() + kSmallContent);
}

// Lays out at once and again on the next turn of the main queue, when the widgets have taken their
// new sizes.
void KRHomeVC::playerIsEnterFull(bool full) {
  isPlayerFull_ = full;
  layoutAreas();
  updateQuadFullscrrenMode();
  services_.mainQueue->post([this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.lock()) screenResize();
  });
}

// Lays out for the current player flag and refreshes the full-screen icons on the control bar and
// the tiles.
void KRHomeVC::applyFullState() {
  playerIsEnterFull(isPlayerFull_);
  controlView_->updateIconAtIndex(BottomControlView::kFullScreen);
  if (multiScreen_) multiScreen_->updateFullscreenIcon();
}

// With nothing full, window and player both go full and isNeedQuitFullWindow_ is set so the next
// press leaves both. Otherwise in a full window reached another way, presses only switch the
// player between full and not.
void KRHomeVC::BottomControlViewFullScreenAction() {
  bool& P = isPlayerFull_;
  bool& W = isWindowFull_;
  bool& Q = isNeedQuitFullWindow_;
  if (!P && !W) {
    Q = P = W = true;
    toggleWindowFullScreen();
    applyFullState();
  } else if (Q) {
    P = W = Q = false;
    toggleWindowFullScreen();
    applyFullState();
  } else if (W && P) {
    P = false;
    applyFullState();
  } else if (W && !P) {
    P = true;
    applyFullState();
  }
}

// fullScreenRequested_ is true while the window's state is changed from here, which eventFilter
// reads to tell a button change from the desktop's own control.
void KRHomeVC::toggleWindowFullScreen() {
  QWidget* top = window();
  if (!top) return;
  fullScreenRequested_ = true;
  if (top->isFullScreen()) {
    WillExitFullScreen();
    top->showNormal();
  } else {
    WillEnterFullScreen();
    top->showFullScreen();
  }
  fullScreenRequested_ = false;
}

// The quad tiles hear of the window's changes of size through this notice.
void KRHomeVC::notifyQuadPlayer(bool stop) {
  // The object is "yes" to stop tile rendering while the window changes size and "no" to resume.
  services_.center->post("kQuadScreenPlayerShouldStopRender", std::string(stop ? "yes" : "no"));
}

// Rendering of the tiles stops until DidEnterFullScreen.
void KRHomeVC::WillEnterFullScreen() {
  isWindowFull_ = true;
  notifyQuadPlayer(true);
}

void KRHomeVC::DidEnterFullScreen() {
  isFullScreenMode_ = true;
  notifyQuadPlayer(false);
}

// Refreshes the icons when the player was full, clears the quit flag, leaves player full screen
// and pauses tile rendering until DidExitFullScreen.
void KRHomeVC::WillExitFullScreen() {
  if (isPlayerFull_) {
    controlView_->updateIconAtIndex(BottomControlView::kFullScreen);
    if (multiScreen_) multiScreen_->updateFullscreenIcon();
  }
  isNeedQuitFullWindow_ = false;
  playerIsEnterFull(false);
  notifyQuadPlayer(true);
}

// All full-screen flags are cleared together and the areas laid out for the windowed size.
void KRHomeVC::DidExitFullScreen() {
  isFullScreenMode_ = isWindowFull_ = isPlayerFull_ = false;
  layoutAreas();
  notifyQuadPlayer(false);
}

// Escape steps out of full screen through the same action as the button.
void KRHomeVC::escKeyDownAction() {
  if (isWindowFull_) BottomControlViewFullScreenAction();
}

// The filter follows the current top window: a new window gets it and the previous one loses it.
void KRHomeVC::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  viewDidAppear();
  if (window() != watchedWindow_.data()) {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    watchedWindow_->installEventFilter(this);
  }
}

bool KRHomeVC::eventFilter(QObject* watched, QEvent* event) {
  // Closing the main window ends the application, except in full screen.
  if (watched == watchedWindow_.data() && event->type() == QEvent::Close && !isFullScreenMode_ &&
      qobject_cast<BaseWindow*>(watchedWindow_.data()))
    QCoreApplication::exit(0);
  // Only when the full state really changes; repeated events with no change do nothing.
  if (watched == watchedWindow_.data() && event->type() == QEvent::WindowStateChange) {
    const bool full = watchedWindow_->isFullScreen();
    // The desktop's own control changes the state without the button: the
    // will-states are run here then.
    if (full && !isFullScreenMode_) {
      if (!isWindowFull_) WillEnterFullScreen();
      DidEnterFullScreen();
    } else if (!full && isFullScreenMode_) {
      // WillExitFullScreen runs here only for a desktop exit from player full screen; a button
      // exit has already run it.
      if (isWindowFull_ && !fullScreenRequested_ && isPlayerFull_) WillExitFullScreen();
      DidExitFullScreen();
    }
  }
  // Events always go on to their target.
  return QWidget::eventFilter(watched, event);
}

// ---- session and application events ----

QMessageBox* KRHomeVC::alert() const {
  // The sign-out or kicked alert comes before the update alert; with neither visible the result is
  // null.
  if (alert_ && alert_->isVisible()) return alert_;
  return updateAlert_ && updateAlert_->isVisible() ? updateAlert_.data() : nullptr;
}

QMessageBox* KRHomeVC::showAlert(const QString& message, const QString& informative, bool cancel,
                                 std::function<void()> confirmed) {
  // The box has no buttons of its own; confirm is always added and cancel only on request.
  auto* box = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::NoButton, window());
  box->setInformativeText(informative);
  QPushButton* confirm = box->addButton(localized("common_confirm"), QMessageBox::AcceptRole);
  if (cancel) box->addButton(localized("common_cancel"), QMessageBox::RejectRole);
  box->setDefaultButton(confirm);
  // Deleted when closed, so callers must not keep a plain pointer to it.
  box->setAttribute(Qt::WA_DeleteOnClose);
  // `confirmed` runs only when the confirm button closed the box, not on cancel or Escape.
  connect(box, &QDialog::finished, this, [box, confirm, confirmed = std::move(confirmed)] {
    if (box->clickedButton() == confirm && confirmed) confirmed();
  });
  // A sheet: modal to the main window only.
  box->setWindowModality(Qt::WindowModal);
  box->open();
  return box;
}

// A second request while a sign-out box is open is ignored.
void KRHomeVC::logOut() {
  // One sign-out question at a time.
  if (alert_) return;
  alert_ = showAlert(localized("signout_confirm_msg"), localized("signout_confirm_desc"), true,
                     [this] { logOutAction(); });
}

void KRHomeVC::logOutFromOtherDevice(const std::string& message) {
  // The sign-out question, if open, gives way; a second notice while the
  // first one's alert is up adds nothing.
  if (alert_) {
    // A kicked alert already showing takes no second one; a sign-out question is deleted and
    // replaced.
    if (alert_->property("kicked").toBool()) return;
    delete alert_.data();
  }
  alert_ = showAlert(QString::fromStdString(message), QString(), false, [this] { logOutAction(); });
  // The property marks this box as the kicked alert for the check above.
  alert_->setProperty("kicked", true);
}

// A recording is ended before the player stops, so the file is closed properly.
void KRHomeVC::logOutAction() {
  if (player_->isPlaying() && player_->isVideoRecording()) BottomControlViewRecordAction();
  player_->PlayerStop();
  // The tiles' streams belong to the account going away as well.
  if (multiScreen_) multiScreen_->stopAll();
  CountDownManager::cancel();
  if (countDown_ && countDown_->isVisible()) countDown_->hide();
  controlView_->playIcon();
  islogOut_ = true;
  // The rows, labels and connection records of the old account are cleared before the window
  // closes.
  model_->setRows({});
  deviceCountLabel_->setText(QString());
  deviceNameLabel_->setText(QString());
  // The next account's packets reach the player only if it registers again.
  player_->resetPlayerStatus();
  services_.connections->Clean();
  services_.devices->clearAccountCameras();
  emit autoClose(true);
  // The session ends 100 ms later, after the clearing above, then the sign-in window is requested
  // and this window hidden.
  services_.mainQueue->postAfter(100ms, [this, alive = std::weak_ptr<int>(alive_)] {
    if (!alive.lock()) return;
    services_.endSession();
    emit signInWindowRequested();
    if (QWidget* top = window()) top->hide();
  });
}

// Runs only after a sign-out: resets both choices, empties the list and fetches the new account's
// cameras.
void KRHomeVC::viewDidAppear() {
  if (!islogOut_) return;
  currentSelIndex_ = -1;
  currentQuadSelIndex_ = -1;
  sideTab_->selectItmeWithIndex(0);
  model_->setRows({});
  services_.resolutions->loadCameraStatus();
  player_->StatusView()->hideLoadingView();
  fetchDeviceList();
  islogOut_ = false;
}

// The update box shows only when startup says so and none is already present.
void KRHomeVC::appVersionUpdate() {
  auto& startup = *services_.startup;
  if (!startup.isNeedUpdate()) return;
  // Never a second update alert over the first.
  if (updateAlert_) return;
  const bool force = startup.isForceUpdate();
  const auto url = startup.updateUrl();
  // An optional release is offered once; a mandatory one every time.
  if (!force && offeredUpdate_ && offeredUpdate_ == url) return;
  if (!force) offeredUpdate_ = url;
  // A mandatory update disables the player and offers no cancel; confirming opens the url and
  // exits.
  if (force) player_->Disable();
  updateAlert_ =
      showAlert(localized("dialog_new_version_1"), localized("home_force_tips"), !force, [url, force] {
        if (url) QDesktopServices::openUrl(QUrl(QString::fromStdString(*url)));
        if (force) QCoreApplication::exit(0);
      });
}

// networkMonitorBegin_ is reset so the watcher's first report is skipped.
void KRHomeVC::beginNetworkMonitor() {
  networkMonitorBegin_ = false;
  network_ = std::make_unique<ReachabilityWatcher>(services_.reachability, *services_.mainQueue);
  network_->start([this](int status) { processWifiStatus(status); });
}

// The first report after start only arms the handler; later reports of unknown or unreachable drop
// every stream, WWAN or WiFi restart them.
void KRHomeVC::processWifiStatus(int status) {
  if (!networkMonitorBegin_) {
    networkMonitorBegin_ = true;
    return;
  }
  if (status == ReachabilityWatcher::kUnknown || status == ReachabilityWatcher::kNotReachable)
    networkDown();
  else if (status == ReachabilityWatcher::kViaWWAN || status == ReachabilityWatcher::kViaWiFi)
    networkRecovery();
}

// The main player, the tiles and every camera connection stop.
void KRHomeVC::networkDown() {
  player_->PlayerStop();
  if (multiScreen_) multiScreen_->stopPlaying();
  services_.connections->DisconnectAllcam();
}

// The startup data is fetched again first; on error nothing reconnects.
void KRHomeVC::networkRecovery() {
  services_.portal->appStartUp(
      [this, alive = std::weak_ptr<int>(alive_)](std::shared_ptr<cloud::StartUpModel> record,
                                                 std::optional<cloud::ErrorModel> error) {
        if (!alive.lock() || error) return;
        services_.startup->setModel(std::move(record));
        services_.connections->setNetworkChange(true);
        services_.connections->connctAllCAm();
      });
}

void KRHomeVC::beginCountDown() {
  const auto current = AppVariable::sharedInstance().currentCameraId();
  const auto type = current ? services_.queries->cameraType(*current) : std::string();
  // Types "4" and "5" get 60 seconds, every other type 600.
  const std::int64_t limit = type == "4" || type == "5" ? 60 : 600;
  const std::weak_ptr<int> alive = alive_;
  CountDownManager::sharedManager().beginCountDown(
      limit,
      [this, alive](std::int64_t remaining) {
        // The countdown bar shows only in the last 20 seconds, with the seconds left.
        if (!alive.lock() || remaining > 20) return;
        countDown()->show();
        countDown()->raise();
        countDown()->setCountMsg(QString::number(remaining));
      },
      [this, alive](std::error_code) {
        // At the end the bar shows 0 and the player stops; the bar's button then retries.
        if (!alive.lock()) return;
        countDown()->setCountMsg("0");
        player_->PlayerStop();
      });
}

void KRHomeVC::countAction() {
  // A bar reading below 1 means time ran out, so the camera is retried; otherwise the countdown
  // starts again from its full length.
  if (integerValue(countDown()->countMsg().toStdString()) < 1) {
    cameraRetryAction();
  } else {
    CountDownManager::cancel();
    beginCountDown();
  }
  countDown()->hide();
}

}  // namespace norvale::ui
