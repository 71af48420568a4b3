#include "app/shell/qt_main_queue_backend.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <limits>

namespace norvale::app {

QtMainQueueBackend::QtMainQueueBackend(platform::MainQueue& queue)
    : queue_(queue), context_(std::make_unique<QObject>()), timer_(new QTimer(context_.get())) {
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_, &QTimer::timeout, context_.get(), [this] { run(); });
}

QtMainQueueBackend::~QtMainQueueBackend() = default;

void QtMainQueueBackend::wakeUp() {
  {
    std::lock_guard lock(mutex_);
    if (wakePosted_) return;
    wakePosted_ = true;
  }
  QMetaObject::invokeMethod(
      context_.get(), [this] { run(); }, Qt::QueuedConnection);
}

void QtMainQueueBackend::wakeAt(platform::Clock::time_point due) {
  {
    std::lock_guard lock(mutex_);
    due_ = due;
    if (armPosted_) return;
    armPosted_ = true;
  }
  // The timer belongs to the GUI thread; it is armed there.
  QMetaObject::invokeMethod(
      context_.get(), [this] { arm(); }, Qt::QueuedConnection);
}

void QtMainQueueBackend::arm() {
  std::optional<platform::Clock::time_point> due;
  {
    std::lock_guard lock(mutex_);
    armPosted_ = false;
    due = due_;
  }
  if (!due) return;
  const auto left = *due - queue_.clock()->now();
  // Rounded up, so the queue finds the task due when the timer fires.
  const auto ms =
      std::chrono::ceil<std::chrono::milliseconds>(std::max(left, platform::Clock::duration::zero()));
  const auto capped = std::min<std::chrono::milliseconds::rep>(ms.count(), std::numeric_limits<int>::max());
  timer_->start(static_cast<int>(capped));
}

void QtMainQueueBackend::run() {
  {
    std::lock_guard lock(mutex_);
    wakePosted_ = false;
  }
  // Re-arms the timer through wakeAt when delayed work remains.
  queue_.runUntilIdle();
}

void bindMainQueueToEventLoop(platform::MainQueue& queue) {
  queue.bindToCurrentThread();
  queue.setBackend(std::make_shared<QtMainQueueBackend>(queue));
  // What was posted before the binding runs at the loop's first turn.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&queue] { queue.runUntilIdle(); }, Qt::QueuedConnection);
}

}  // namespace norvale::app
