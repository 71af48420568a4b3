#pragma once
// The list of the main window and the country picker. Esc posts
// "kEscKeyDownNotificationName" (no object) to the default notification
// centre and writes "ESCAPE!" to the system log; every other key is
// swallowed, so arrows and typing never move the selection.
// Main thread only.
#include <QListView>

namespace norvale::ui {

class BaseTableView : public QListView {
  Q_OBJECT

 public:
  static constexpr const char* kEscKeyDownNotificationName = "kEscKeyDownNotificationName";
  explicit BaseTableView(QWidget* parent = nullptr) : QListView(parent) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace norvale::ui
