// The four-tile view and its tiles, offscreen, on the quad world: where a
// group's cameras go, which camera a tile starts and what it shows, the
// 16:9 fit, full screen, the removal sheet and the editor overlay.
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include <gtest/gtest.h>

#include "foundation/localization.h"
#include "quad_world.h"
#include "support/eventually.h"
#include "ui/camera_status_view.h"
#include "ui/kr_button.h"
#include "ui/player/kr_indicator_view.h"
#include "ui/player/kr_resolution_view.h"
#include "ui/player/ptz_control_view.h"
#include "ui/quad/camera_selection_vc.h"
#include "ui/quad/multi_screen_vc.h"
#include "ui/quad/small_screen_player.h"

namespace norvale::ui {
namespace {

using test::eventually;
using test::QuadWorld;

QString text(const char* key) { return QString::fromStdString(CameraLocalizedString(key)); }

bool addOffered(const SmallScreenPlayer& tile) {
  return tile.addCameraView() && tile.addButton() && !tile.addButton()->isHidden() &&
         !tile.addLabel()->isHidden();
}

bool bridgeSaw(QuadWorld& w, const std::string& call, std::vector<std::string>& seen) {
  for (auto& c : w.bridge->take()) seen.push_back(c);
  return std::find(seen.begin(), seen.end(), call) != seen.end();
}

// A click as the window system delivers it; the button's action follows.
void tap(QWidget* button) {
  ASSERT_NE(button, nullptr);
  const QPoint centre = button->rect().center();
  test::press(*button, centre);
  test::release(*button, centre);
  test::processPosted();
}

void answer(QMessageBox* sheet, const QString& button) {
  ASSERT_NE(sheet, nullptr);
  for (QAbstractButton* b : sheet->buttons())
    if (b->text() == button) return b->click();
  FAIL() << "no button " << button.toStdString();
}

TEST(FourTileView, PlacesEachCameraOnItsTileAndOffersTheFirstFreeOne) {
  struct Case {
    std::vector<singleCameraModel> cameras;
    std::array<std::string, 4> tiles;
    int offered;  // the free tile showing its add button, -1 for none
  };
  const Case cases[] = {
      {{{"C", 3}}, {"", "", "C", ""}, 0},
      {{{"A", 1}, {"B", 2}}, {"A", "B", "", ""}, 2},
      {{{"D", 4}, {"C", 3}, {"B", 2}, {"A", 1}}, {"A", "B", "C", "D"}, -1},
      // A tile number that names no tile places nothing.
      {{{"A", 5}, {"B", 0}, {"C", 2}}, {"", "C", "", ""}, 0},
  };
  QuadWorld w;
  for (const char* id : {"A", "B", "C", "D"}) w.connect(id);
  MultiScreenVC view(w.services());
  view.resize(1000, 632);
  const std::string id = w.store->saveGroup("", "Garden", {{"A", 1}});
  for (const Case& c : cases) {
    view.stopAll();
    view.playWithCameraList(c.cameras, id);
    EXPECT_EQ(view.groupID(), id);
    EXPECT_EQ(view.groupName()->text(), "Garden");
    // The starts come 10 ms later.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(view.tile(i)->cameraID(), "");
    w.queue.run(10);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(view.tile(i)->cameraID(), c.tiles[static_cast<std::size_t>(i)]);
      EXPECT_EQ(addOffered(*view.tile(i)), i == c.offered);
      EXPECT_EQ(view.tile(i)->addCameraView() != nullptr, c.tiles[static_cast<std::size_t>(i)].empty());
    }
  }
  // A group shown and replaced within the delay starts only the second.
  view.stopAll();
  view.playWithCameraList({{"A", 1}}, id);
  view.playWithCameraList({{"B", 2}}, id);
  w.queue.run(10);
  EXPECT_EQ(view.tile(0)->cameraID(), "");
  EXPECT_EQ(view.tile(1)->cameraID(), "B");

  view.stopAll();
  EXPECT_EQ(view.groupName()->text(), "");
  EXPECT_EQ(view.groupID(), "");
  EXPECT_TRUE(addOffered(*view.tile(0)));
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(addOffered(*view.tile(i)));
}

TEST(QuadTile, StartsOnlyAnOnlineConnectedCameraAndShowsItsOwnState) {
  struct Case {
    const char* camera;
    bool connected;
    std::uint64_t badge;
    const char* overlay;  // localisation key of the overlay's text, "" for none
    bool plays;
  };
  const Case cases[] = {
      {"A", true, 1, "play_preraring", true},
      {"B", false, 1, "", false},
      {"E", true, 2, "play_error_offline", false},
      {"H", true, 5, "play_error_offline", false},
      {"N", true, 2, "", false},
      {"S", true, 6, "play_preraring", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.camera);
    QuadWorld w;
    if (c.connected) w.connect(c.camera);
    w.bridge->take();
    SmallScreenPlayer tile(w.services());
    tile.resize(480, 342);
    EXPECT_EQ(tile.statusView()->status(), 5u);
    tile.playWithCameraID(c.camera);
    EXPECT_EQ(tile.deviceNameLabel()->text().toStdString(),
              w.world.devices.cameraInfomation(c.camera)->devAliasName().value_or(""));
    EXPECT_EQ(tile.statusView()->status(), c.badge);
    EXPECT_EQ(tile.addCameraView(), nullptr);
    QLabel* overlay = tile.player()->StatusView()->shownLabel();
    EXPECT_EQ(overlay ? overlay->text() : QString(), *c.overlay ? text(c.overlay) : QString());
    EXPECT_EQ(tile.player()->StatusView()->shownRetryButton() != nullptr,
              std::string(c.overlay) == "play_error_offline");
    EXPECT_EQ(tile.player()->isStreamStarted(), c.plays);
    EXPECT_EQ(tile.liveType(), c.plays ? 3 : 0);
    EXPECT_EQ(tile.resolutionView()->isHidden(), !c.plays);
    std::vector<std::string> seen;
    if (c.plays) {
      // The stored choice goes with the play message: the default, stored on the way.
      EXPECT_EQ(w.world.status.readResolutionWithDid(c.camera), "2");
      EXPECT_TRUE(eventually([&] { return bridgeSaw(w, "play " + std::string(c.camera) + " 2", seen); }));
      EXPECT_EQ(tile.ptzView()->cameraID(), c.camera);
    }
    // An online camera gets its default quality stored before the connection test.
    if (std::string(c.camera) == "B") {
      EXPECT_EQ(w.world.status.readResolutionWithDid("B"), "2");
    }
    // The tile's own camera never plays its audio.
    EXPECT_FALSE(bridgeSaw(w, "audio " + std::string(c.camera), seen));
  }
}

TEST(QuadTile, AnotherCameraThatCannotStartYetStopsTheEarlierStream) {
  QuadWorld w;
  w.connect("A");
  SmallScreenPlayer tile(w.services());
  tile.resize(480, 342);
  tile.playWithCameraID("A");
  std::vector<std::string> seen;
  ASSERT_TRUE(eventually([&] { return bridgeSaw(w, "play A 2", seen); }));

  // B is online but its connection is not up: its start stops early, and
  // A's stream must not go on under B's name.
  tile.playWithCameraID("B");
  EXPECT_EQ(tile.deviceNameLabel()->text(), "Camera B");
  EXPECT_FALSE(tile.player()->isStreamStarted());
  EXPECT_TRUE(eventually([&] { return bridgeSaw(w, "stop A", seen); }));
  EXPECT_FALSE(bridgeSaw(w, "play B 2", seen));

  // Once B's connection is up, the play button starts it.
  w.connect("B");
  tile.playBtnPressed();
  EXPECT_TRUE(eventually([&] { return bridgeSaw(w, "play B 2", seen); }));

  // Freed before B's first picture, the tile stops B and offers the placeholder again.
  tile.resetPlayer();
  EXPECT_TRUE(eventually([&] { return bridgeSaw(w, "stop B", seen); }));
  EXPECT_FALSE(tile.player()->isStreamStarted());
  EXPECT_EQ(tile.cameraID(), "");
  EXPECT_TRUE(addOffered(tile));
}

TEST(QuadTile, RetryAndResolutionFollowTheirRules) {
  QuadWorld w;
  SmallScreenPlayer tile(w.services());
  tile.resize(480, 342);
  tile.playWithCameraID("E");
  // Retry on a camera still offline: its record goes idle and the offline notice stays.
  tile.player()->StatusView()->retryBtnPressed();
  EXPECT_EQ(w.manager->modelFoeCameraID("E")->status(), 5);
  EXPECT_EQ(tile.player()->StatusView()->shownLabel()->text(), text("play_error_offline"));

  // A quality chosen while nothing plays is refused: nothing stored or sent.
  w.world.status.updateResolution(std::string("1"), std::string("E"));
  w.bridge->take();
  tile.didChangeResolution("2");
  EXPECT_EQ(w.world.status.readResolutionWithDid("E"), "1");
  w.queue.run(0);
  EXPECT_TRUE(w.bridge->take().empty());
}

TEST(QuadTile, FitsThePictureAt16By9AndHidesItsBarsInFullScreen) {
  struct Case {
    QSize area;
    QRect picture;
  };
  const Case cases[] = {
      {{400, 200}, {22, 0, 356, 200}},   // wider than 16:9: spans the height
      {{400, 300}, {0, 37, 400, 225}},   // narrower: spans the width
      {{1600, 900}, {0, 0, 1600, 900}},  // exactly 16:9 falls on the width side
  };
  QuadWorld w;
  SmallScreenPlayer tile(w.services());
  for (const Case& c : cases) {
    tile.resize(c.area.width(),
                c.area.height() + SmallScreenPlayer::kTopBarHeight + SmallScreenPlayer::kBottomBarHeight);
    tile.updatePlayerLayout();
    EXPECT_EQ(tile.playHolderView()->size(), c.area);
    EXPECT_EQ(tile.player()->geometry(), c.picture);
  }
  tile.resize(480, 342);
  tile.updatePlayerLayout();
  tile.isFullscreenModel(true);
  EXPECT_TRUE(tile.topView()->isHidden());
  EXPECT_TRUE(tile.bottomView()->isHidden());
  EXPECT_TRUE(tile.resolutionView()->isHidden());
  EXPECT_EQ(tile.playHolderView()->geometry(), tile.rect());
  // The pointer over the picture brings the bars back over it.
  tile.VideoPlayerEventMouseIn();
  EXPECT_FALSE(tile.topView()->isHidden());
  tile.VideoPlayerEventMouseOut();
  EXPECT_TRUE(tile.topView()->isHidden());
  tile.isFullscreenModel(false);
  EXPECT_FALSE(tile.bottomView()->isHidden());
  // On a free tile the picker then shows above the white placeholder.
  EXPECT_FALSE(tile.resolutionView()->isHidden());
  EXPECT_EQ(tile.playHolderView()->geometry(), QRect(0, 32, 480, 342 - 72));
}

TEST(FourTileView, RemovesATilesCameraOnlyWhenTheUserConfirms) {
  QuadWorld w;
  w.connect("A");
  w.connect("B");
  MultiScreenVC view(w.services());
  view.resize(1000, 632);
  const std::string id = w.store->saveGroup("", "Yard", {{"A", 1}, {"B", 2}});
  std::vector<std::string> notes;
  const auto sub = w.center.addObserver(kShouldUpdateQuadTable, std::nullopt,
                                        [&](const platform::Notification& n) { notes.push_back(*n.object); });
  view.playWithCameraList(w.store->readGroup(id)->cameraList, id);
  w.queue.run(10);

  answer(view.deleteCameraWithIndex("B"), text("common_cancel"));
  EXPECT_EQ(w.store->readGroup(id)->cameraList.size(), 2u);
  EXPECT_EQ(view.tile(1)->cameraID(), "B");
  EXPECT_TRUE(notes.empty());

  answer(view.deleteCameraWithIndex("B"), text("common_confirm"));
  EXPECT_EQ(w.store->readGroup(id)->cameraList, (std::vector<singleCameraModel>{{"A", 1}}));
  EXPECT_EQ(view.tile(1)->cameraID(), "");
  EXPECT_EQ(notes, std::vector<std::string>{id});

  // The group goes elsewhere while the sheet is open: the answer changes nothing.
  QMessageBox* late = view.deleteCameraWithIndex("A");
  w.store->removeGroup(id);
  answer(late, text("common_confirm"));
  EXPECT_FALSE(w.defaults.dictionary("quadScreenLocalKeyann")->count(id));
  EXPECT_EQ(view.tile(0)->cameraID(), "A");
  EXPECT_EQ(notes.size(), 1u);

  // The last camera takes the group with it and clears the view.
  const std::string again = w.store->saveGroup(id, "Yard", {{"A", 1}});
  notes.clear();
  answer(view.deleteCameraWithIndex("A"), text("common_confirm"));
  EXPECT_FALSE(w.store->readGroup(again));
  EXPECT_EQ(notes, std::vector<std::string>{kquadDeletedNotificationName});
  EXPECT_EQ(view.groupID(), "");
  EXPECT_EQ(view.groupName()->text(), "");
  EXPECT_TRUE(addOffered(*view.tile(0)));
}

TEST(FourTileView, OpensOneEditorInTheModeOfWhatIsShown) {
  QuadWorld w;
  MultiScreenVC view(w.services());
  view.resize(1000, 632);
  int fullActions = 0;
  view.setFullAction([&] { ++fullActions; });
  tap(view.fullscrrenBtn());
  EXPECT_EQ(fullActions, 1);
  view.updateFullscreenIcon();
  EXPECT_EQ(view.fullscreenImage(), "icon_small-screen_white_");
  view.updateFullscreenIcon();
  EXPECT_EQ(view.fullscreenImage(), "icon_full-screen_white_");

  // No group shown: the edit button opens the editor to create one.
  tap(view.editBtn());
  ASSERT_TRUE(view.seltionVC());
  EXPECT_TRUE(view.isShowSelection());
  EXPECT_EQ(view.seltionVC()->geometry(), QRect(275, 121, 450, 390));
  EXPECT_EQ(view.seltionVC()->titleLabel()->text(), text("quadScreen_creatGroup"));
  tap(view.seltionVC()->closeButton());
  EXPECT_FALSE(view.isShowSelection());
  EXPECT_TRUE(view.seltionVC()->isHidden());

  // A group shown: the edit button edits it; the create row still creates.
  const std::string id = w.store->saveGroup("", "Porch", {{"A", 1}, {"D", 4}});
  view.playWithCameraList(w.store->readGroup(id)->cameraList, id);
  w.queue.run(10);
  // A tile's detail button asks the main screen for its camera alone.
  std::vector<std::string> details;
  const auto sub =
      w.center.addObserver(kquadGotoCameraDetail, std::nullopt,
                           [&](const platform::Notification& n) { details.push_back(*n.object); });
  tap(view.tile(3)->detailBtn());
  EXPECT_EQ(details, std::vector<std::string>{"D"});
  tap(view.tile(1)->addButton());  // hidden, but its action is the edit button's
  CameraSelectionVC* editor = view.seltionVC();
  w.queue.run(100);
  EXPECT_EQ(editor->titleLabel()->text(), text("quadScreen_manageGroup"));
  EXPECT_EQ(editor->groupName()->text(), "Porch");
  EXPECT_EQ(editor->groupID(), id);
  // While it is open, nothing opens it again.
  view.showAddGroupView();
  EXPECT_EQ(editor->groupID(), id);
  editor->closeAction();
  view.showAddGroupView();
  w.queue.run(100);
  EXPECT_EQ(view.seltionVC(), editor);
  EXPECT_EQ(editor->groupID(), "");
  EXPECT_EQ(editor->titleLabel()->text(), text("quadScreen_creatGroup"));
}

}  // namespace
}  // namespace norvale::ui
