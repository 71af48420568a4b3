// The side tab bar and its two popovers, driven by clicks: tab tags reach
// the host, the local-files entries open the signed-in user's folders in
// the desktop's file manager, the sign-out row reaches the host once and
// closes its popover, and a snapshot notice shakes the local-files button.
#include "ui/home/side_tab_view.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <vector>

#include <gtest/gtest.h>

#include "../session/connection/connection_fakes.h"
#include "foundation/localization.h"
#include "pixels.h"
#include "player_world.h"
#include "ui/home/kr_home_vc.h"
#include "ui/popover.h"
#include "ui/tabbar_btn.h"

namespace norvale::ui {
namespace {

// Where the desktop was asked to open a file address.
class FileManager : public QObject {
  Q_OBJECT
 public:
  // Registers this object with QDesktopServices as the handler for the "file" scheme. Any file
  // address the code under test opens then reaches the slot named here instead of a real file
  // manager. The slot name is looked up by string, so it must stay equal to the public slot below.
  FileManager() { QDesktopServices::setUrlHandler("file", this, "open"); }
  // Unregisters the handler so that file opens in later tests never reach a destroyed object.
  ~FileManager() override { QDesktopServices::unsetUrlHandler("file"); }
  std::vector<QString> opened;
 public slots:
  // Stores the local path, not the address, so tests can compare it with plain folder paths.
  void open(const QUrl& url) { opened.push_back(url.toLocalFile()); }
};

// A tab click reports the tag even when that tab is already selected: two clicks give two reports.
// Selecting by index reports only for indexes in range, and an out-of-range index leaves the
// selection where it was.
TEST(SideTabView, TabsReportTheirTagsAndOnlyThreeIndexesSelect) {
  // Work posted to the main queue runs only when the test calls run, so nothing here depends on
  // real time.
  test::ManualMainQueue queue;
  platform::NotificationCenter center;
  SideTabView bar(QRect(0, 0, 72, 500), nullptr, nullptr, &center);
  std::vector<std::int64_t> tags;
  bar.setItemAction([&](std::int64_t tag) { tags.push_back(tag); });
  bar.show();
  EXPECT_TRUE(bar.cameraBtn()->selected());
  // The nine-screen tab starts hidden, but it can still be the target of index selection below.
  EXPECT_TRUE(bar.nineScrBtn()->isHidden());

  QTest::mouseClick(bar.quadScrBtn(), Qt::LeftButton);
  QTest::mouseClick(bar.quadScrBtn(), Qt::LeftButton);
  EXPECT_EQ(tags, (std::vector<std::int64_t>{2, 2}));
  EXPECT_TRUE(bar.quadScrBtn()->selected());
  EXPECT_FALSE(bar.cameraBtn()->selected());

  tags.clear();
  // Of the four calls, only two report (tags 3 and 1). The selection ends on the camera tab, and
  // the nine-screen tab never becomes selected.
  for (std::int64_t index : {2, 3, -1, 0}) bar.selectItmeWithIndex(index);
  EXPECT_EQ(tags, (std::vector<std::int64_t>{3, 1}));
  EXPECT_TRUE(bar.cameraBtn()->selected());
  EXPECT_FALSE(bar.nineScrBtn()->selected());
}

// The sign-out row needs a handler before it does anything. Once a handler is set, one click calls
// it once and closes the avatar popover.
TEST(SideTabView, SignOutRowClosesThePopoverOnlyWithAHandler) {
  test::ManualMainQueue queue;
  platform::NotificationCenter center;
  std::string user = "ann@example.test";
  // The account supplier captures `user` by reference and is read each time the popover opens.
  // That is why changing `user` later changes the label.
  SideTabView bar(QRect(0, 0, 72, 500), nullptr, nullptr, &center, [&] { return std::optional(user); });
  bar.show();
  QTest::mouseClick(bar.avatarBtn(), Qt::LeftButton);
  ASSERT_TRUE(bar.popOver()->isShown());
  // The cast relies on the avatar popover's content being an AboutMeVC.
  auto* content = static_cast<AboutMeVC*>(bar.popOver()->contentViewController());
  EXPECT_EQ(content->AccountLabel()->text(), "ann@example.test");
  // Points at the lower half near the right edge, where the sign-out row sits. It is derived from
  // the content's size, so a 200x120 content gives (190, 90).
  const QPoint lowerHalf(content->width() - 10, content->height() * 3 / 4);

  QTest::mouseClick(content->childAt(lowerHalf), Qt::LeftButton);
  EXPECT_TRUE(bar.popOver()->isShown()) << "no handler: the popover stays";

  int signOuts = 0;
  bar.setAvator([&] { ++signOuts; });
  QTest::mouseClick(content->childAt(lowerHalf), Qt::LeftButton);
  EXPECT_EQ(signOuts, 1);
  EXPECT_FALSE(bar.popOver()->isShown());

  // Reopening reuses the same content object, so the label is refreshed in place rather than
  // rebuilt.
  user = "bob@example.test";
  QTest::mouseClick(bar.avatarBtn(), Qt::LeftButton);
  EXPECT_EQ(content->AccountLabel()->text(), "bob@example.test");
}

// A snapshot notice starts the shake only after a delay. The delay is more than 600 ms and at most
// 750 ms of main-queue time.
TEST(SideTabView, SnapshotNoticeShakesTheLocalFilesButtonLater) {
  test::ManualMainQueue queue;
  platform::NotificationCenter center;
  SideTabView bar(QRect(0, 0, 72, 500), nullptr, nullptr, &center);
  bar.show();
  center.post("kShowSnapAnimationNotificationName", std::string("/tmp/snap.jpg"));
  // Runs 600 ms first and then 150 ms more, which brackets the start of the shake.
  queue.run(600);
  EXPECT_FALSE(bar.isShaking());
  queue.run(150);
  EXPECT_TRUE(bar.isShaking());
}

// Each picture or movie click opens the folder of whoever is signed in at that moment, and it
// closes the local-files popover.
TEST(SideTabView, MainScreenOpensTheUsersPictureAndMovieFolders) {
  test::ManualMainQueue queue;
  test::PlayerWorld world;
  platform::NotificationCenter center;
  auto facts = std::make_shared<session::test::FakeFacts>();
  auto bridge = std::make_shared<session::test::FakeBridge>();
  // The executor lambda runs each task at once, on the caller's thread.
  session::KRConnectionManager manager(facts, bridge, platform::MainQueue::shared(), center,
                                       [](std::function<void()> t) { t(); });
  std::string user = "ann";
  HomeServices services = world.homeServices(manager, center, facts);
  // Both folder suppliers capture `user` by reference, so the second open uses "bob" without
  // rebuilding the screen.
  services.snapshotFolder = [&] { return std::optional((world.folder.path() / "Pictures" / user).string()); };
  services.recordingFolder = [&] { return std::optional((world.folder.path() / "Movies" / user).string()); };
  KRHomeVC home(std::move(services));
  home.resize(KRHomeVC::kSmallContent);
  home.show();
  // Installed after the screen is shown but before any click, so every file open is recorded.
  FileManager files;

  QTest::mouseClick(home.sideTab()->localBtn(), Qt::LeftButton);
  ASSERT_TRUE(home.sideTab()->localPopOver()->isShown());
  // The same content pointer is clicked again after the popover reopens. This relies on the
  // popover keeping one content controller.
  auto* content = static_cast<LocalFileTypeVC*>(home.sideTab()->localPopOver()->contentViewController());
  QTest::mouseClick(content->pictureButton(), Qt::LeftButton);
  EXPECT_FALSE(home.sideTab()->localPopOver()->isShown());
  user = "bob";
  QTest::mouseClick(home.sideTab()->localBtn(), Qt::LeftButton);
  QTest::mouseClick(content->moviesButton(), Qt::LeftButton);

  const auto root = QString::fromStdString(world.folder.path().string());
  // Exactly two opens are expected: one per entry click, and none from opening the popover itself.
  ASSERT_EQ(files.opened.size(), 2u);
  EXPECT_EQ(files.opened[0], root + "/Pictures/ann");
  EXPECT_EQ(files.opened[1], root + "/Movies/bob");
  // The movies path must exist as a directory once it has been opened.
  EXPECT_TRUE(QFileInfo(files.opened[1]).isDir());
}

}  // namespace
}  // namespace norvale::ui

#include "side_tab_view_test.moc"
