#include "ui/ml_hud_alert.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <cmath>

#include "platform/main_queue.h"
#include "ui/color.h"
#include "ui/system_font.h"
#include "ui/y_up.h"
#include "ui_ml_hud_alert.h"

namespace norvale::ui {
namespace {

MLHudAlert* g_staticHudAlert = nullptr;

}  // namespace

// Watches every left or right mouse-down in the application; one outside the
// panel ends the watch and dismisses the HUD. Events always pass on.
class MLHudAlert::ClickMonitor : public QObject {
 public:
  explicit ClickMonitor(MLHudAlert* owner) : QObject(owner), owner_(owner) {}

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress || done_) return false;
    const auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::LeftButton && press->button() != Qt::RightButton) return false;
    MLHudAlertWindow* panel = owner_->window();
    const QRect frame = panel ? QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size()) : QRect();
    if (frame.contains(press->globalPosition().toPoint())) return false;
    done_ = true;
    owner_->removeClickMonitor();
    owner_->dismiss();
    return false;
  }

 private:
  MLHudAlert* owner_;
  bool done_ = false;
};

MLHudAlert* MLHudAlert::staticHudAlert() { return g_staticHudAlert; }

void MLHudAlert::alertWithWindow(QWidget* window, std::int32_t type, const std::optional<QString>& message) {
  if (!window) return;
  if (!g_staticHudAlert) g_staticHudAlert = new MLHudAlert();  // kept for the process's life
  MLHudAlert& hud = *g_staticHudAlert;
  hud.loadNibNamed();
  hud.alertType_ = type;
  hud.messageField_->setText(message.value_or(QString()));
  // Moving to the asking window takes the panel off the one it was over.
  QWidget* parent = window->window();
  if (hud.window_->parentWidget() != parent) hud.window_->setParent(parent);
  hud.showWindow(window);
}

void MLHudAlert::dismisWindow() {
  if (g_staticHudAlert) g_staticHudAlert->dismiss();
}

MLHudAlert::MLHudAlert()
    : fade_([this](double alpha) {
        if (window_) window_->setAlphaValue(alpha);
      }) {
  loadNibNamed();
}

MLHudAlert::~MLHudAlert() {
  removeClickMonitor();
  if (g_staticHudAlert == this) g_staticHudAlert = nullptr;
}

void MLHudAlert::loadNibNamed() {
  if (window_) return;
  auto* panel = new MLHudAlertWindow();
  Ui::MLHudAlert description;
  description.setupUi(panel);
  window_ = panel;
  messageField_ = description.messageField;
  describedSize_ = panel->size();
  connect(panel, &MLHudAlertWindow::pressed, this, &MLHudAlert::mouseDown);
  awakeFromNib();
}

void MLHudAlert::awakeFromNib() {
  window_->setCornerRadius(4);
  QPalette palette = messageField_->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  messageField_->setPalette(palette);
  messageField_->setFont(systemFont(13));
}

void MLHudAlert::showWindow(QWidget*) {
  fade_.setValue(0);
  window_->show();
  window_->raise();
  updateWindowPosition();
  fade_.animateTo(kShownAlpha);
  if (alertType_ == 4) return;
  dismissTimer_ = std::make_shared<int>(0);
  platform::MainQueue::shared().postAfter(kDismissDelay, [this, pending = std::weak_ptr<int>(dismissTimer_)] {
    // The one HUD lives for the process, so `this` is still there.
    if (pending.lock()) dismiss();
  });
  removeClickMonitor();
  clickEvent_ = new ClickMonitor(this);
  QCoreApplication::instance()->installEventFilter(clickEvent_);
}

void MLHudAlert::updateWindowPosition() {
  QWidget* parent = window_ ? window_->parentWidget() : nullptr;
  if (!parent) return;
  if (alertType_ == 5) {
    const QFontMetricsF metrics(messageField_->font());
    const float width = std::ceil(static_cast<float>(metrics.horizontalAdvance(messageField_->text())));
    window_->resize(static_cast<int>(width) + kFittedPadding, window_->height());
  } else {
    // Every other type shows the panel as described, also after a fitted one.
    window_->resize(describedSize_);
  }
  const double width = window_->width();
  const double x = parent->width() / 2.0 - width / 2.0;
  const QRectF frame = fromYUp(QRectF(x, kBottomOffset, width, window_->height()), parent->height());
  window_->move(static_cast<int>(std::floor(frame.x())), static_cast<int>(std::lround(frame.y())));
}

void MLHudAlert::dismiss() {
  // Once invisible the panel closes, so it takes no clicks meant for the
  // window under it.
  fade_.animateTo(0, Fade::kDefaultDuration, [panel = window_] {
    if (panel) panel->hide();
  });
}

void MLHudAlert::mouseDown() {
  if (alertType_ != 4) dismiss();
}

void MLHudAlert::removeClickMonitor() {
  if (!clickEvent_) return;
  QCoreApplication::instance()->removeEventFilter(clickEvent_);
  clickEvent_->deleteLater();
  clickEvent_ = nullptr;
}

}  // namespace norvale::ui
