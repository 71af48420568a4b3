// The stream player draws into a native window, so its tests run on an X
// server: the one of DISPLAY, or a virtual one started for the run.
#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/shell/application_setup.h"
#include "support/child_process.h"

int main(int argc, char* argv[]) {
  ::testing::InitGoogleTest(&argc, argv);
  norvale::test::ChildProcess xserver;
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    if (!xserver.Start(
            {"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, {})) {
      std::fprintf(stderr, "cannot start Xvfb\n");
      return 1;
    }
    const std::string display = xserver.Line(20000);
    if (display.empty()) {
      std::fprintf(stderr, "Xvfb gave no display\n");
      return 1;
    }
    setenv("DISPLAY", (":" + display).c_str(), 1);
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("ALSOFT_DRIVERS", "null", 0);
  QApplication application(argc, argv);
  norvale::app::setUpApplication(application);
  return RUN_ALL_TESTS();
}
