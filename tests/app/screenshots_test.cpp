// The gallery under a virtual X server writes one PNG per named state. It
// runs on the X platform as scripts/screenshots.sh runs it, not on the
// offscreen one this test uses, which has no OpenGL for the video view.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSet>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace norvale {
namespace {

const std::string kGallery = std::string(NORVALE_BINARY_DIR) + "/src/app/norvale-gallery";

bool haveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

TEST(Screenshots, EveryStateIsWrittenAsTheDisplayShowsIt) {
  if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs it)";
  test::TempDir dir;
  test::ChildProcess gallery;
  ASSERT_TRUE(gallery.Start({"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1920x1200x24", kGallery,
                             "--screenshots", dir.path().string()},
                            {"QT_QPA_PLATFORM=xcb", "ALSOFT_DRIVERS=null"}));
  EXPECT_EQ(gallery.Wait(120000), 0);
  for (const char* state : {"gallery", "hud-fitted", "popover"}) {
    SCOPED_TRACE(state);
    const QImage shot(QString::fromStdString((dir.path() / (std::string(state) + ".png")).string()));
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), 1000);
    EXPECT_GT(shot.height(), 800);
    // Drawn controls, not an empty screen: many distinct colours.
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 7)
      for (int x = 0; x < shot.width(); x += 7) colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 200);
  }
}

// The video view's window: the test pattern keeps its 16:9 on black bars and
// its first bar is 75 % white; the camera's moving picture fills the middle.
TEST(Screenshots, TheVideoViewShowsThePatternAndTheCamerasPicture) {
  if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs it)";
  test::TempDir dir;
  test::ChildProcess gallery;
  ASSERT_TRUE(gallery.Start({"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1920x1200x24", kGallery,
                             "--screenshots", dir.path().string(), "video-pattern", "video-camera"},
                            {"QT_QPA_PLATFORM=xcb", "ALSOFT_DRIVERS=null"}));
  EXPECT_EQ(gallery.Wait(120000), 0);
  const QImage pattern(QString::fromStdString((dir.path() / "video-pattern.png").string()));
  ASSERT_EQ(pattern.size(), QSize(640, 480));
  EXPECT_EQ(QColor(pattern.pixel(20, 20)), QColor(Qt::black));
  const QColor bar(pattern.pixel(20, 120));
  EXPECT_NEAR(bar.red(), 191, 2);
  EXPECT_NEAR(bar.green(), 191, 2);
  EXPECT_NEAR(bar.blue(), 191, 2);
  const QImage camera(QString::fromStdString((dir.path() / "video-camera.png").string()));
  ASSERT_EQ(camera.size(), QSize(640, 480));
  QSet<QRgb> colours;
  for (int y = 60; y < 420; y += 5)
    for (int x = 0; x < 640; x += 5) colours.insert(camera.pixel(x, y));
  EXPECT_GT(colours.size(), 500);
}

// The four-tile view with four simulated cameras: every tile's picture is
// a moving one, and the editor opens over the tiles.
TEST(Screenshots, TheFourTilesPlayLiveAndTheEditorOpensOverThem) {
  if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs it)";
  test::TempDir dir;
  test::ChildProcess gallery;
  ASSERT_TRUE(gallery.Start({"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1920x1200x24", kGallery,
                             "--screenshots", dir.path().string(), "quad-live", "quad-editor", "quad-groups"},
                            {"QT_QPA_PLATFORM=xcb", "ALSOFT_DRIVERS=null"}));
  EXPECT_EQ(gallery.Wait(120000), 0);
  const QImage live(QString::fromStdString((dir.path() / "quad-live.png").string()));
  ASSERT_EQ(live.size(), QSize(1200, 707));
  // The middle of each tile (below the 32-pt title bar) shows its camera.
  for (const QPoint centre : {QPoint(300, 200), QPoint(900, 200), QPoint(300, 538), QPoint(900, 538)}) {
    SCOPED_TRACE(centre.x() * 1000 + centre.y());
    QSet<QRgb> colours;
    for (int y = centre.y() - 100; y < centre.y() + 100; y += 4)
      for (int x = centre.x() - 200; x < centre.x() + 200; x += 4) colours.insert(live.pixel(x, y));
    EXPECT_GT(colours.size(), 300);
  }
  const QImage editor(QString::fromStdString((dir.path() / "quad-editor.png").string()));
  ASSERT_EQ(editor.size(), QSize(1200, 707));
  // The editor's white panel, 450 x 390, in the middle.
  EXPECT_EQ(QColor(editor.pixel(600 - 225 + 5, 353 + 195 - 5)), QColor(Qt::white));
  const QImage groups(QString::fromStdString((dir.path() / "quad-groups.png").string()));
  EXPECT_EQ(groups.width(), 240);
}

TEST(Screenshots, AnUnknownStateIsRefused) {
  if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh installs it)";
  test::TempDir dir;
  test::ChildProcess gallery;
  ASSERT_TRUE(gallery.Start(
      {"/usr/bin/xvfb-run", "-a", kGallery, "--screenshots", dir.path().string(), "nonsense"}, {}));
  EXPECT_NE(gallery.Wait(60000), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace norvale
