// The gallery under a virtual X server writes one PNG per named state.
#include <QImage>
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
                            {}));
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
