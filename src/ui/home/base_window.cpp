/*
 * A main window with an empty title and a 400 x 200 starting size that swallows keys and
 * broadcasts Esc.
 */
#include "ui/home/base_window.h"

#include <QKeyEvent>

#include "foundation/system_log.h"
#include "platform/notification_center.h"
#include "ui/base_table_view.h"

namespace norvale::ui {

BaseWindow::BaseWindow(QWidget* parent, platform::NotificationCenter* center)
    : QMainWindow(parent), center_(center ? *center : platform::NotificationCenter::defaultCenter()) {
  setWindowTitle(QString());
  resize(400, 200);
}

void BaseWindow::keyPressEvent(QKeyEvent* event) {
  // Accepting every key stops it from reaching parent widgets.
  event->accept();
  if (event->key() == Qt::Key_Escape) {
    systemLog("ESCAPE!");
    center_.post(BaseTableView::kEscKeyDownNotificationName);
  }
}

}  // namespace norvale::ui
