#include "app/shell/application_setup.h"

#include <QStyleFactory>

#include "ui/bundle.h"
#include "ui/system_font.h"

namespace norvale::app {

void setUpApplication(QApplication& application) {
  QApplication::setApplicationName(QStringLiteral("Norvale"));
  QApplication::setApplicationDisplayName(QStringLiteral("Norvale"));
  QApplication::setOrganizationName(QStringLiteral("Norvale"));
  // The desktop matches the windows to the installed menu entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("norvale"));
  QApplication::setWindowIcon(ui::bundleImage(QStringLiteral("AppIcon")));
  // The same look on every desktop: the windows draw most of themselves, and
  // the framework's controls among them follow one style.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
  application.setFont(ui::systemFont(13));
}

}  // namespace norvale::app
