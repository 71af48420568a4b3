// The group list rows and the group cover view, offscreen, read by known
// pixels and driven by clicks: covers in the quarters of their tiles, the
// shown group's looks, the delete button and the create row.
#include "ui/quad/quad_group_list.h"

#include <QImage>
#include <QListView>
#include <fstream>

#include <gtest/gtest.h>

#include "quad_world.h"
#include "support/eventually.h"
#include "ui/color.h"
#include "ui/lottie_animation_view.h"
#include "ui/quad/quad_cover_view.h"

namespace norvale::ui {
namespace {

using test::QuadWorld;

// A cover file of one colour for camera `id`.
void writeCover(QuadWorld& w, const std::string& id, const QColor& colour) {
  QImage picture(640, 360, QImage::Format_RGB32);
  picture.fill(colour);
  ASSERT_TRUE(picture.save(QString::fromStdString((w.covers.path() / (id + ".jpg")).string()), "JPEG", 95));
}

QColor middleOf(const QImage& image, const QRect& area) { return image.pixelColor(area.center()); }

TEST(QuadCoverView, ShowsEachCoverInTheQuarterOfItsTile) {
  QuadWorld w;
  writeCover(w, "A", QColor(200, 30, 30));
  writeCover(w, "B", QColor(30, 30, 200));
  // A file that is no picture gives an empty quarter.
  std::ofstream((w.covers.path() / "D.jpg").string()) << "not a picture";
  QuadCoverView view(w.services());
  view.resize(217, 87);
  // Before its first group every quarter shows the placeholder picture.
  for (const QImage& slot : view.picArray()) EXPECT_FALSE(slot.isNull());

  view.setCameraList({{"A", 2}, {"B", 3}, {"C", 1}, {"D", 4}, {"E", 7}});
  const QImage shot = test::shot(view);
  const QRect q0(0, 0, 108, 43), q1(109, 0, 108, 43), q2(0, 44, 108, 43), q3(109, 44, 108, 43);
  EXPECT_TRUE(test::near(middleOf(shot, q1), QColor(200, 30, 30), 8)) << test::hex(middleOf(shot, q1));
  EXPECT_TRUE(test::near(middleOf(shot, q2), QColor(30, 30, 200), 8)) << test::hex(middleOf(shot, q2));
  // C has no cover: the placeholder picture, not the bare background.
  EXPECT_FALSE(test::near(middleOf(shot, q0), colorWithRGB(0xCFD8DC), 4));
  EXPECT_TRUE(test::near(middleOf(shot, q3), colorWithRGB(0xCFD8DC), 2)) << test::hex(middleOf(shot, q3));
  // The white lines between the quarters.
  EXPECT_TRUE(test::near(shot.pixelColor(108, 20), Qt::white));
  EXPECT_TRUE(test::near(shot.pixelColor(50, 43), Qt::white));

  view.setCameraList({});
  const QImage empty = test::shot(view);
  for (const QRect& q : {q0, q1, q2, q3}) EXPECT_TRUE(test::near(middleOf(empty, q), colorWithRGB(0xCFD8DC)));
}

struct ListStage {
  explicit ListStage(QuadWorld& w) : model(w.services()), cell(&list) {
    list.setModel(&model);
    list.setItemDelegate(&cell);
    list.resize(264, 400);
    list.show();
  }
  QRect row(int r) { return list.visualRect(model.index(r, 0)); }
  void click(QPoint at) {
    test::press(*list.viewport(), at);
    test::release(*list.viewport(), at);
  }
  QListView list;
  QuadGroupListModel model;
  QuadTableCell cell;
};

TEST(QuadGroupList, RowsShowTheirGroupsAndTheShownOneStandsOut) {
  QuadWorld w;
  writeCover(w, "A", QColor(200, 30, 30));
  const std::string yard = w.store->saveGroup("", "Yard", {{"A", 2}, {"B", 4}});
  const std::string hall = w.store->saveGroup("", "Hall", {{"A", 1}});
  ListStage stage(w);
  stage.model.setGroups(w.store->listAll());
  ASSERT_EQ(stage.model.rowCount(), 3);
  EXPECT_EQ(stage.row(0).height(), QuadTableCell::kGroupRowHeight);
  EXPECT_EQ(stage.row(2).height(), QuadTableCell::kCreateRowHeight);
  EXPECT_EQ(stage.model.index(0, 0).data(QuadGroupListModel::kGroupID).toString().toStdString(), yard);

  QImage shot = test::shot(*stage.list.viewport());
  const QRect covers = QuadTableCell::coversRect(stage.row(0));
  // Yard: A's cover in the top right quarter, the top left one empty.
  EXPECT_TRUE(test::near(shot.pixelColor(covers.left() + covers.width() * 3 / 4, covers.top() + 10),
                         QColor(200, 30, 30), 8));
  EXPECT_TRUE(test::near(shot.pixelColor(covers.left() + 10, covers.top() + 10), colorWithRGB(0xCFD8DC)));
  const QRect name = QuadTableCell::nameRect(stage.row(0));
  EXPECT_EQ(test::countNear(shot, name, mainColor(), 40), 0);
  // The create row: its light-blue card and the theme-coloured text.
  const QRect create = QuadTableCell::cardRect(stage.row(2));
  EXPECT_TRUE(test::near(shot.pixelColor(create.left() + 4, create.center().y()), colorWithRGB(0xDDE9FF)));
  EXPECT_GT(test::countNear(shot, create, mainColor(), 40), 0);

  // Hall shown in the four-tile view: its name in the theme colour, its
  // covers dimmed, the playing animation running over them.
  stage.model.setSelected(1);
  shot = test::shot(*stage.list.viewport());
  EXPECT_GT(test::countNear(shot, QuadTableCell::nameRect(stage.row(1)), mainColor(), 40), 0);
  const QRect hallCovers = QuadTableCell::coversRect(stage.row(1));
  const QColor dimmed = shot.pixelColor(hallCovers.left() + 10, hallCovers.top() + 10);
  EXPECT_LT(dimmed.red(), 200 - 30) << test::hex(dimmed);
  ASSERT_TRUE(stage.cell.animationView());
  EXPECT_TRUE(stage.cell.animationView()->isAnimationPlaying());
  // Shown no more: the animation stops at its next frame.
  stage.model.setSelected(-1);
  EXPECT_TRUE(test::eventually([&] {
    w.queue.run(50);
    return !stage.cell.animationView()->isAnimationPlaying();
  }));
  EXPECT_EQ(stage.model.groups()[0].timeStamp, yard);
  EXPECT_EQ(stage.model.groups()[1].timeStamp, hall);
}

TEST(QuadGroupList, TheDeleteButtonAndTheCreateCardAreTheOnlyActions) {
  QuadWorld w;
  const std::string yard = w.store->saveGroup("", "Yard", {{"A", 2}});
  ListStage stage(w);
  stage.model.setGroups(w.store->listAll());
  std::vector<std::string> deletes;
  int taps = 0;
  stage.cell.setQuadTableCellDeleAction([&](const std::string& id) { deletes.push_back(id); });
  stage.cell.setTapAction([&] { ++taps; });

  stage.click(QuadTableCell::deleteRect(stage.row(0)).center());
  EXPECT_EQ(deletes, std::vector<std::string>{yard});
  stage.click(QuadTableCell::nameRect(stage.row(0)).center());
  stage.click(QuadTableCell::coversRect(stage.row(0)).center());
  EXPECT_EQ(deletes.size(), 1u);
  EXPECT_EQ(taps, 0);

  const QRect create = stage.row(1);
  stage.click(QuadTableCell::cardRect(create).center());
  EXPECT_EQ(taps, 1);
  // The margins around the create card do nothing.
  stage.click(QPoint(create.left() + 5, create.center().y()));
  stage.click(QPoint(create.center().x(), create.top() + 3));
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(deletes.size(), 1u);
}

}  // namespace
}  // namespace norvale::ui
