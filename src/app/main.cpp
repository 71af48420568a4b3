// The Norvale camera client.
#include <QApplication>
#include <cstdio>

#include "app/shell/application_setup.h"
#include "app/shell/qt_main_queue_backend.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  norvale::app::setUpApplication(application);
  norvale::app::bindMainQueueToEventLoop();
  // The windows are built here once the sign-in window and the core's
  // start-up that it needs are part of the client.
  std::fputs("norvale: this build has no windows yet; norvale-gallery shows the common controls\n", stderr);
  return 0;
}
