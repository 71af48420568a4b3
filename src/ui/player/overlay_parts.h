#pragma once
// Parts shared by the small views laid over a live picture: a label of
// white (or given) text on nothing, and a strip filled with the slate tone
// at 0.4 with corners of radius 2. Main thread only.
#include <QColor>
#include <QLabel>
#include <QWidget>

namespace norvale::ui {

// A non-editable label without border or background, system font `points`.
QLabel* overlayLabel(QWidget* parent, double points, Qt::Alignment alignment, const QString& text = {},
                     const QColor& colour = Qt::white);

// The translucent slate strip of the recording timer and the banner.
class SlateStrip : public QWidget {
  Q_OBJECT
 public:
  explicit SlateStrip(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace norvale::ui
