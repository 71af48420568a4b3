// Widget tests run on the offscreen platform with the application's own
// set-up (style, base font).
#include <QApplication>

#include <gtest/gtest.h>

#include "app/shell/application_setup.h"

int main(int argc, char* argv[]) {
  ::testing::InitGoogleTest(&argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  norvale::app::setUpApplication(application);
  return RUN_ALL_TESTS();
}
