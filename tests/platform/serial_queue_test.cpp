/*
 * Tests for the serial queue. Tasks run one at a time on the queue's own thread in the order
 * submitted. sync waits for the task, runs it inline when called from the queue itself, and
 * rethrows its exception. Delayed tasks fall due when a manual clock is advanced. Destroying the
 * queue runs tasks already due and drops later ones.
 */
#include "platform/serial_queue.h"

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace norvale::platform {
namespace {

using namespace std::chrono_literals;

TEST(SerialQueue, RunsTasksOneAtATimeInOrderOnItsOwnThread) {
  SerialQueue queue("test.serial");
  std::vector<int> order;
  int concurrent = 0, max_concurrent = 0;
  for (int i = 0; i < 100; ++i)
    queue.async([&, i] {
      // Every task counts itself in and out; a maximum of 1 means no two tasks overlapped.
      max_concurrent = std::max(max_concurrent, ++concurrent);
      EXPECT_TRUE(queue.isCurrent());
      order.push_back(i);
      --concurrent;
    });
  // An empty sync acts as a barrier: it returns only after the 100 async tasks ahead of it.
  queue.sync([] {});
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(max_concurrent, 1);
  EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, SyncFromItsOwnThreadRunsInlineAndExceptionsComeBack) {
  SerialQueue queue("test.sync");
  bool inner = false;
  // A nested sync on the queue's own thread must run inline; waiting for itself would never
  // return.
  queue.sync([&] { queue.sync([&] { inner = true; }); });
  EXPECT_TRUE(inner);
  EXPECT_THROW(queue.sync([] { throw std::runtime_error("x"); }), std::runtime_error);
}

TEST(SerialQueue, DelayedTasksFallDueWhenTheManualClockAdvances) {
  auto clock = std::make_shared<ManualClock>();
  SerialQueue queue("test.after", clock);
  std::promise<void> fired;
  std::atomic<bool> done{false};
  queue.asyncAfter(2s, [&] {
    done = true;
    fired.set_value();
  });
  // One millisecond short of due. The sync barrier makes sure the worker has had its chance to run
  // before the check.
  clock->advance(1999ms);
  queue.sync([] {});
  EXPECT_FALSE(done.load());
  clock->advance(1ms);
  fired.get_future().wait();  // no timeout: the jump must wake the worker
  EXPECT_TRUE(done.load());
}

TEST(SerialQueue, DestructionRunsReadyWorkAndDropsWorkNotYetDue) {
  std::atomic<int> ran{0};
  std::atomic<bool> delayed_ran{false};
  {
    // The manual clock is never advanced, so the hour-long task can never fall due before
    // destruction.
    SerialQueue queue("test.dtor", std::make_shared<ManualClock>());
    for (int i = 0; i < 10; ++i) queue.async([&] { ++ran; });
    queue.asyncAfter(1h, [&] { delayed_ran = true; });
  }
  EXPECT_EQ(ran.load(), 10);
  EXPECT_FALSE(delayed_ran.load());
}

}  // namespace
}  // namespace norvale::platform
