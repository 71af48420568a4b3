/*
 * Builds a localised warning alert, shows it window-modal without blocking, and runs the callback
 * only when the confirm button is clicked.
 */
#include "ui/confirm_sheet.h"

#include <QMessageBox>
#include <QPushButton>

#include "foundation/localization.h"

namespace norvale::ui {

QMessageBox* confirmSheet(QWidget* window, const char* messageKey, const char* informativeKey,
                          std::function<void()> confirmed) {
  auto localized = [](const char* key) { return QString::fromStdString(CameraLocalizedString(key)); };
  auto* alert = new QMessageBox(window);
  // The alert frees itself once closed, so the returned pointer is good only until it is answered.
  alert->setAttribute(Qt::WA_DeleteOnClose);
  alert->setWindowModality(Qt::WindowModal);
  alert->setIcon(QMessageBox::Warning);
  alert->setText(localized(messageKey));
  alert->setInformativeText(localized(informativeKey));
  QPushButton* confirm = alert->addButton(localized("common_confirm"), QMessageBox::AcceptRole);
  alert->addButton(localized("common_cancel"), QMessageBox::RejectRole);
  // Return triggers confirm.
  alert->setDefaultButton(confirm);
  // Using the alert as context drops the connection along with the alert.
  QObject::connect(alert, &QMessageBox::buttonClicked, alert,
                   [confirm, confirmed = std::move(confirmed)](QAbstractButton* button) {
                     // Cancel, Esc or closing never call `confirmed`, and an empty callback is
                     // skipped.
                     if (button == confirm && confirmed) confirmed();
                   });
  // open() returns at once, unlike exec().
  alert->open();
  return alert;
}

}  // namespace norvale::ui
