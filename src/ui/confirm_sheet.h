#pragma once
// The windows' confirmation: a warning-style alert run as a sheet on a
// window (window-modal, the caller goes on at once) with a message, an
// informative text naming the action and the buttons "common_confirm"
// (first) and "common_cancel", localised. Only the first button acts; the
// alert deletes itself when answered.
// Main thread only.
#include <QString>
#include <functional>

class QMessageBox;
class QWidget;

namespace norvale::ui {

// `messageKey` and `informativeKey` are localisation keys.
QMessageBox* confirmSheet(QWidget* window, const char* messageKey, const char* informativeKey,
                          std::function<void()> confirmed);

}  // namespace norvale::ui
