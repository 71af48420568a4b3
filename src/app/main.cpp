// The Norvale camera client: the sign-in window first, the main window with
// the account's cameras once signed in.
#include <QApplication>
#include <QLayout>
#include <cstdio>
#include <cstdlib>

#include "app/shell/application_setup.h"
#include "app/shell/qt_main_queue_backend.h"
#include "core/core.h"
#include "core/termination_signals.h"
#include "foundation/dlog.h"
#include "platform/main_queue.h"
#include "ui/shell/app_delegate.h"
#include "ui/signin/custom_window.h"
#include "ui/signin/view_controller.h"

namespace {

// Qt aborts when it cannot reach a display; say what to do instead.
bool hasDisplay() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!hasDisplay()) {
    std::fprintf(
        stderr,
        "norvale: there is no display to open the windows on (neither DISPLAY nor WAYLAND_DISPLAY "
        "is set).\nOn a machine without one, run it on a virtual display: xvfb-run -a scripts/start.sh\n");
    return 1;
  }
  // The web pages (privacy, terms) share the windows' OpenGL contexts.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  norvale::app::setUpApplication(application);
  norvale::app::bindMainQueueToEventLoop();
  norvale::core::Core& core = norvale::core::Core::start();
  // SIGTERM and SIGINT end the event loop; every way out passes the shutdown.
  norvale::core::TerminationSignals terminations(
      [](int) { norvale::platform::MainQueue::shared().post([] { QCoreApplication::quit(); }); });
  QObject::connect(&application, &QCoreApplication::aboutToQuit, [&core] { core.shutdown(); });

  // The token timer and the sign-out are the core's.
  norvale::ui::AppServices services;
  int result = 0;
  {
    norvale::ui::AppDelegate delegate(std::move(services));
    delegate.applicationDidFinishLaunching();

    norvale::ui::SignInServices signIn;
    signIn.delegate = &delegate;
    signIn.hintAccount = core.settings().demoAccount;
    signIn.hintPassword = core.settings().demoPassword;
    norvale::ui::CustomWindow window;
    window.setWindowTitle(QStringLiteral("Norvale"));
    auto* controller = new norvale::ui::ViewController(std::move(signIn));
    controller->setFixedSize(norvale::ui::ViewController::kContentSize);
    window.setCentralWidget(controller);
    window.layout()->setSizeConstraint(QLayout::SetFixedSize);
    delegate.addApplicationMenu(&window);
    window.show();
    DLOG_INFO("the sign-in window is open");

    result = application.exec();
    delegate.applicationWillTerminate();
    core.shutdown();
  }
  return result;
}
