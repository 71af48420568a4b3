// The Norvale camera client.
#include <QApplication>
#include <cstdio>

#include "app/shell/application_setup.h"
#include "app/shell/qt_main_queue_backend.h"
#include "core/core.h"
#include "core/termination_signals.h"
#include "platform/main_queue.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  norvale::app::setUpApplication(application);
  norvale::app::bindMainQueueToEventLoop();
  norvale::core::Core& core = norvale::core::Core::start();
  // SIGTERM and SIGINT end the event loop; every way out passes the shutdown.
  norvale::core::TerminationSignals terminations(
      [](int) { norvale::platform::MainQueue::shared().post([] { QCoreApplication::quit(); }); });
  QObject::connect(&application, &QCoreApplication::aboutToQuit, [&core] { core.shutdown(); });
  // The windows are built here once the sign-in window is part of the client;
  // until then the core runs alone until a termination signal.
  std::printf(
      "norvale: this build has no windows yet; the core runs until SIGINT or SIGTERM "
      "(norvale-gallery shows the common controls)\n");
  std::fflush(stdout);
  const int result = application.exec();
  core.shutdown();
  return result;
}
