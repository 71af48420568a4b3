#pragma once
// Runs the process's main queue inside Qt's event loop: work posted from any
// thread is run on the GUI thread at the loop's next turn, and delayed work
// when it falls due on the queue's clock (a jump of a manual clock wakes the
// loop too).
#include <QObject>
#include <QTimer>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/main_queue.h"

namespace norvale::app {

class QtMainQueueBackend final : public platform::MainQueueBackend {
 public:
  // Lives on the calling thread, which must be the GUI thread.
  explicit QtMainQueueBackend(platform::MainQueue& queue);
  ~QtMainQueueBackend() override;

  // Any thread.
  void wakeUp() override;
  void wakeAt(platform::Clock::time_point due) override;

 private:
  void run();
  void arm();

  platform::MainQueue& queue_;
  // Owned here, used on the GUI thread only.
  std::unique_ptr<QObject> context_;
  QTimer* timer_;
  std::mutex mutex_;
  bool wakePosted_ = false;                         // guarded by mutex_
  bool armPosted_ = false;                          // guarded by mutex_
  std::optional<platform::Clock::time_point> due_;  // guarded by mutex_
};

// Binds `queue` (the process's main queue by default) to the event loop of
// the running application, on the calling GUI thread. Call it once, after
// the QApplication is made; it stays bound for the process's life.
void bindMainQueueToEventLoop(platform::MainQueue& queue = platform::MainQueue::shared());

}  // namespace norvale::app
