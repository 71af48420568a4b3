#include "ui/base_table_view.h"

#include <QKeyEvent>

#include "foundation/system_log.h"
#include "platform/notification_center.h"

namespace norvale::ui {

void BaseTableView::keyPressEvent(QKeyEvent* event) {
  // The key's characters; a key without any (a dead key) does nothing.
  QString characters = event->text();
  if (characters.isEmpty() && event->key() == Qt::Key_Escape) characters = QChar(27);
  event->accept();
  if (characters.isEmpty() || characters.front() != QChar(27)) return;
  systemLog("ESCAPE!");
  platform::NotificationCenter::defaultCenter().post(kEscKeyDownNotificationName);
}

}  // namespace norvale::ui
