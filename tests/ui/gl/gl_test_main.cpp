// Views that draw through OpenGL run on a virtual X server of their own with
// Mesa's software renderer (the offscreen platform has no OpenGL), with the
// application's own set-up.
#include <QApplication>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/shell/application_setup.h"
#include "support/virtual_display.h"

int main(int argc, char* argv[]) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  norvale::test::VirtualDisplay display;
  if (!display.StartForOpenGL()) return 1;
  // The web pages: contexts shared with the windows, no sandbox as root (its
  // own refuses to start then), and the test cloud's names on loopback.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--host-resolver-rules=\"MAP *.cloud.test 127.0.0.1\"");
  QApplication application(argc, argv);
  norvale::app::setUpApplication(application);
  return RUN_ALL_TESTS();
}
