// The control gallery: every common control in every state, in one window.
//   norvale-gallery                         shows the window
//   norvale-gallery --screenshots DIR [STATE...]
//                                           writes STATE.png files into DIR
//   norvale-gallery --list                  names the states
#include <QApplication>
#include <cstdio>

#include <unistd.h>

#include "app/gallery/gallery_window.h"
#include "app/gallery/screenshots.h"
#include "app/shell/application_setup.h"
#include "app/shell/qt_main_queue_backend.h"

int main(int argc, char* argv[]) {
  // The web page of the screenshots: contexts shared with the windows, and
  // as root no sandbox (its own refuses to start then).
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication application(argc, argv);
  norvale::app::setUpApplication(application);
  norvale::app::bindMainQueueToEventLoop();

  QStringList args = QApplication::arguments().mid(1);
  if (!args.isEmpty() && args.front() == QStringLiteral("--list")) {
    for (const QString& name : norvale::gallery::screenshotStateNames())
      std::printf("%s\n", qPrintable(name));
    return 0;
  }
  if (!args.isEmpty() && args.front() == QStringLiteral("--screenshots")) {
    if (args.size() < 2) {
      std::fputs("usage: norvale-gallery --screenshots DIR [STATE...]\n", stderr);
      return 2;
    }
    const int written = norvale::gallery::writeScreenshots(args.at(1), args.mid(2));
    return written > 0 ? 0 : 1;
  }
  norvale::gallery::GalleryWindow window;
  window.show();
  return QApplication::exec();
}
