/*
 * Small factories for the quad screen's widgets: each creates its widget as a child of `parent`,
 * styles it through its palette or button setters and returns it for the caller to place.
 */
#include "ui/quad/quad_parts.h"

#include <QLabel>

#include "ui/bundle.h"
#include "ui/kr_button.h"

namespace norvale::ui {

QWidget* filledView(QWidget* parent, const QColor& colour) {
  auto* view = new QWidget(parent);
  // Auto-fill is what makes the palette's Window colour paint behind the view.
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, colour);
  view->setPalette(palette);
  return view;
}

QLabel* textField(QWidget* parent, const QFont& font, const QColor& colour, Qt::Alignment alignment) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  // Vertical centring is added to whatever alignment the caller passes.
  label->setAlignment(alignment | Qt::AlignVCenter);
  label->setAttribute(Qt::WA_TranslucentBackground);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

KRButton* iconButton(QWidget* parent, const char* image) {
  auto* button = new KRButton(parent);
  button->setHasBorder(false);
  button->setCanSelected(false);
  button->setBgColor(Qt::transparent);
  const QIcon icon = bundleImage(QString::fromLatin1(image));
  button->setImage(icon);
  // The icon is set as both the image and the normal image, then the normal state is applied so it
  // shows before any hover or press.
  button->setNormalImage(icon);
  button->updateButtonApperaceWithState(SWSTAnswerButton::kNormal);
  return button;
}

}  // namespace norvale::ui
