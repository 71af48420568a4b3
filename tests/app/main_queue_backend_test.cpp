/*
 * Tests the Qt backend that lets a MainQueue run its work inside the Qt event loop of the thread
 * it is bound to. Bound wires a fresh queue to the test thread and to a QtMainQueueBackend, and
 * detaches the backend when it is destroyed. Each test posts work and then spins the loop with
 * QTest waits until the work is seen. bindToCurrentThread comes before setBackend, and
 * bindMainQueueToEventLoop must also run work that was posted before the binding.
 */
#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "app/shell/qt_main_queue_backend.h"

namespace norvale::app {
namespace {

using namespace std::chrono_literals;

// A queue of its own, bound to the test's event loop like the application's.
struct Bound {
  explicit Bound(std::shared_ptr<platform::Clock> clock = platform::SystemClock::shared()) : queue(clock) {
    queue.bindToCurrentThread();
    queue.setBackend(std::make_shared<QtMainQueueBackend>(queue));
  }
  // Drops the backend before the queue member is destroyed, since the backend was built from a
  // reference to that queue.
  ~Bound() { queue.setBackend(nullptr); }
  platform::MainQueue queue;
};

TEST(QtMainQueueBackend, WorkPostedFromAnyThreadRunsOnTheGuiThreadInTheEventLoop) {
  Bound bound;
  std::atomic<int> ran{0};
  std::atomic<bool> onGui{false};
  const auto gui = std::this_thread::get_id();
  std::thread poster([&] {
    for (int i = 0; i < 50; ++i)
      bound.queue.post([&] {
        onGui = std::this_thread::get_id() == gui;
        ++ran;
      });
  });
  poster.join();
  EXPECT_EQ(ran.load(), 0) << "nothing runs before the loop turns";
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran.load() == 50; }, 5000));
  EXPECT_TRUE(onGui.load());
}

TEST(QtMainQueueBackend, DelayedWorkWaitsForItsTime) {
  Bound bound;
  QElapsedTimer since;
  since.start();
  qint64 at = -1;
  bound.queue.postAfter(60ms, [&] { at = since.elapsed(); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return at >= 0; }, 5000));
  EXPECT_GE(at, 60);
}

TEST(QtMainQueueBackend, AJumpOfAManualClockWakesTheLoop) {
  auto clock = std::make_shared<platform::ManualClock>();
  Bound bound(clock);
  bool ran = false;
  // With a manual clock the hour never passes on its own, so only advancing the clock can let the
  // work run, and the jump must wake the loop.
  bound.queue.postAfter(1h, [&] { ran = true; });
  QTest::qWait(20);
  EXPECT_FALSE(ran);
  clock->advance(1h);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 5000));
}

TEST(QtMainQueueBackend, BindingRunsWhatWasPostedBefore) {
  platform::MainQueue queue(platform::SystemClock::shared());
  bool ran = false;
  queue.post([&] { ran = true; });
  bindMainQueueToEventLoop(queue);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 5000));
  queue.setBackend(nullptr);
}

}  // namespace
}  // namespace norvale::app
