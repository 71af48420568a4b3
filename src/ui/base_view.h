#pragma once
// A plain view drawn as a white card with corners rounded by 5 points.
// Main thread only.
#include <QWidget>

namespace norvale::ui {

class BaseView : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kCornerRadius = 5;
  explicit BaseView(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace norvale::ui
