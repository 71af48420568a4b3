#pragma once
// The plain parts the quad-screen views are built of. Main thread only.
#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

namespace norvale::ui {

class KRButton;

// A view filled with `colour`.
QWidget* filledView(QWidget* parent, const QColor& colour);
// A non-editable label without border or background, vertically centred.
QLabel* textField(QWidget* parent, const QFont& font, const QColor& colour, Qt::Alignment alignment);
// A borderless button showing the bundle image `image`, never toggled.
KRButton* iconButton(QWidget* parent, const char* image);

}  // namespace norvale::ui
