// The group editor, offscreen, on the quad world: the cameras it offers,
// the tile numbers of the picks, the checks before a save, what a save and
// a close write, and the empty-slot marks.
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "foundation/localization.h"
#include "quad_world.h"
#include "ui/kr_button.h"
#include "ui/quad/camera_selection_vc.h"

namespace norvale::ui {
namespace {

using test::QuadWorld;

std::vector<std::string> ids(const CameraSelectionVC& editor) {
  std::vector<std::string> out;
  for (const selectionModel& m : editor.cameraList()) out.push_back(m.cameraID);
  return out;
}

int rowOf(const CameraSelectionVC& editor, const std::string& id) {
  const auto list = ids(editor);
  return static_cast<int>(std::find(list.begin(), list.end(), id) - list.begin());
}

// The tile number of every picked camera, by id.
std::map<std::string, std::int64_t> picks(const CameraSelectionVC& editor) {
  std::map<std::string, std::int64_t> out;
  for (const selectionModel& m : editor.cameraList())
    if (m.isSelected) out[m.cameraID] = m.playIndex;
  return out;
}

// A click on the card of camera `id`, where the grid draws it.
void clickCard(CameraSelectionVC& editor, const std::string& id) {
  const int row = rowOf(editor, id);
  QListView* grid = editor.collectionView();
  const QRect cell = grid->visualRect(grid->model()->index(row, 0));
  const QPoint at = SelectionItem::cardRect(cell).center();
  test::press(*grid->viewport(), at);
  test::release(*grid->viewport(), at);
}

struct HudLog {
  explicit HudLog(platform::NotificationCenter& center)
      : sub(center.addObserver(kShowHudMsgNotificationName, std::nullopt,
                               [this](const platform::Notification& n) { texts.push_back(*n.object); })) {}
  std::vector<std::string> texts;
  platform::Subscription sub;
};

TEST(GroupEditor, ListsTheAccountsCamerasAndNumbersPicksWithTheLowestFreeTile) {
  QuadWorld w;
  CameraSelectionVC editor(w.services());
  editor.show();
  // Revoked shares are not offered; valid ones are.
  EXPECT_EQ(ids(editor), (std::vector<std::string>{"CAM", "A", "B", "C", "D", "E", "H", "N", "V"}));
  EXPECT_EQ(editor.titleLabel()->text().toStdString(), CameraLocalizedString("quadScreen_creatGroup"));
  EXPECT_EQ(editor.countLabel()->text(), "0/4");
  // Two columns of cards 30 pt apart, rows 130 pt apart, as the marks say.
  QListView* grid = editor.collectionView();
  const auto card = [&](int row) {
    return SelectionItem::cardRect(grid->visualRect(grid->model()->index(row, 0))).translated(grid->pos());
  };
  EXPECT_EQ(card(0), QRect(grid->pos() + QPoint(15, 15), QSize(190, 118)));
  EXPECT_EQ(card(1), card(0).translated(220, 0));
  EXPECT_EQ(card(2), card(0).translated(0, 130));

  for (const char* id : {"A", "B", "C"}) clickCard(editor, id);
  using Picks = std::map<std::string, std::int64_t>;
  EXPECT_EQ(picks(editor), (Picks{{"A", 1}, {"B", 2}, {"C", 3}}));
  clickCard(editor, "B");  // B goes, its tile is free again
  clickCard(editor, "D");  // D takes it
  EXPECT_EQ(picks(editor), (Picks{{"A", 1}, {"C", 3}, {"D", 2}}));
  EXPECT_EQ(editor.countLabel()->text(), "3/4");
  clickCard(editor, "E");
  clickCard(editor, "H");  // a fifth pick is ignored
  EXPECT_EQ(picks(editor), (Picks{{"A", 1}, {"C", 3}, {"D", 2}, {"E", 4}}));
  EXPECT_EQ(editor.countLabel()->text(), "4/4");
}

TEST(GroupEditor, SavesOnlyANamedGroupWithCamerasAndClearsItselfOnClose) {
  QuadWorld w;
  HudLog hud(w.center);
  std::vector<std::string> saved;
  const auto sub = w.center.addObserver(kShouldUpdateQuadTable, std::nullopt,
                                        [&](const platform::Notification& n) { saved.push_back(*n.object); });
  int closes = 0;
  CameraSelectionVC editor(w.services());
  editor.setClose([&] { ++closes; });

  editor.groupName()->setText("   ");
  editor.didselected(rowOf(editor, "A"));
  editor.doneAction();
  editor.groupName()->setText(" Back yard ");
  editor.didselected(rowOf(editor, "A"));
  editor.doneAction();
  EXPECT_EQ(hud.texts, (std::vector<std::string>{CameraLocalizedString("quadScreen_tip_name"),
                                                 CameraLocalizedString("quadScreen_tip_cameras")}));
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(closes, 0);

  editor.didselected(rowOf(editor, "C"));
  editor.didselected(rowOf(editor, "A"));
  editor.doneAction();
  ASSERT_EQ(saved.size(), 1u);
  const auto group = w.store->readGroup(saved[0]);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->groupName, " Back yard ");  // as typed
  EXPECT_EQ(group->cameraList, (std::vector<singleCameraModel>{{"A", 2}, {"C", 1}}));
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(editor.groupName()->text(), "");
  EXPECT_EQ(editor.groupID(), "");
  EXPECT_EQ(editor.countLabel()->text(), "0/4");

  // Picks closed with the close button write nothing.
  editor.didselected(rowOf(editor, "B"));
  editor.groupName()->setText("Unsaved");
  const auto before = w.defaults.dictionary("quadScreenLocalKeyann");
  editor.closeAction();
  EXPECT_EQ(w.defaults.dictionary("quadScreenLocalKeyann"), before);
  EXPECT_EQ(editor.currentSelCameras(), 0);
  EXPECT_EQ(closes, 2);
}

TEST(GroupEditor, EditsAStoredGroupUnderItsOwnId) {
  QuadWorld w;
  const std::string id = w.store->saveGroup("", "Porch", {{"B", 1}, {"D", 4}, {"GONE", 2}});
  CameraSelectionVC editor(w.services());
  editor.loadLocalGroupWithGroupID(id);
  EXPECT_EQ(editor.currentSelCameras(), 0);  // loaded 0.1 s later
  w.queue.run(100);
  EXPECT_EQ(editor.titleLabel()->text().toStdString(), CameraLocalizedString("quadScreen_manageGroup"));
  EXPECT_EQ(editor.groupName()->text(), "Porch");
  // A camera the account no longer lists is not offered, so its tile is free.
  using Picks = std::map<std::string, std::int64_t>;
  EXPECT_EQ(picks(editor), (Picks{{"B", 1}, {"D", 4}}));
  editor.didselected(rowOf(editor, "A"));
  EXPECT_EQ(picks(editor), (Picks{{"A", 2}, {"B", 1}, {"D", 4}}));
  editor.groupName()->setText("Porch 2");
  editor.doneAction();
  const auto groups = w.store->listAll();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].timeStamp, id);
  EXPECT_EQ(groups[0].groupName, "Porch 2");
  EXPECT_EQ(groups[0].cameraList, (std::vector<singleCameraModel>{{"A", 2}, {"B", 1}, {"D", 4}}));
}

TEST(GroupEditor, MarksTheEmptySlotsOfTheFirstTwoRows) {
  // Cameras listed -> marks shown (first row left, right; second row left, right).
  const std::vector<std::pair<int, std::array<bool, 4>>> cases = {
      {0, {true, true, true, true}},
      {1, {false, true, true, true}},
      {2, {false, false, true, true}},
      {3, {false, false, false, true}},
  };
  for (const auto& [count, shown] : cases) {
    SCOPED_TRACE(count);
    QuadWorld w;
    devices::DevicesManager devices(w.world.facade);
    auto services = w.services();
    services.devices = &devices;
    auto list = std::make_shared<devices::DevicesModel>();
    cloud::Json listed = cloud::Json::array();
    for (int i = 0; i < count; ++i)
      listed.push_back({{"deviceId", "K" + std::to_string(i)}, {"deviceType", 1}});
    cloud::fill(*list, cloud::Json{{"conDevices", listed}});
    (void)devices.loadDeviceListReply(list, std::nullopt);
    CameraSelectionVC editor(services);
    editor.show();
    ASSERT_EQ(editor.cameraList().size(), static_cast<std::size_t>(count));
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(!editor.placeholder(i)->isHidden(), shown[static_cast<std::size_t>(i)]) << i;
    // The marks lie where the cards of the grid would.
    if (count == 0) {
      const QPoint grid = editor.collectionView()->geometry().topLeft();
      EXPECT_EQ(editor.placeholder(0)->geometry(), QRect(grid + QPoint(15, 15), QSize(190, 88)));
      EXPECT_EQ(editor.placeholder(3)->geometry(), QRect(grid + QPoint(235, 145), QSize(190, 88)));
    }
    if (count == 0) {
      HudLog hud(w.center);
      editor.groupName()->setText("Empty");
      editor.doneAction();
      EXPECT_EQ(hud.texts, std::vector<std::string>{CameraLocalizedString("quadScreen_tip_cameras")});
    }
  }
}

}  // namespace
}  // namespace norvale::ui
