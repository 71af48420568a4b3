/*
 * Tests for the main queue. Tasks run only when the test pumps the queue with runUntilIdle or
 * runFor. The fixture drives time with a ManualClock that moves only through runFor or advance.
 * They check FIFO order, due-time order for delayed tasks, and a clock swap that keeps remaining
 * delays. Posting from other threads and the wake requests sent to an attached backend are checked
 * too.
 */
#include "platform/main_queue.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/serial_queue.h"

namespace norvale::platform {
namespace {

using namespace std::chrono_literals;

class MainQueueTest : public ::testing::Test {
 protected:
  // The members are declared in this order on purpose: the clock is built first, so the queue and
  // start_ are initialised from the same manual clock.
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  MainQueue queue_{clock_};
  Clock::time_point start_ = clock_->now();
  std::vector<std::string> log_;

  // Milliseconds of manual time since the test began.
  long elapsedMs() const {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_->now() - start_).count());
  }
  // Each log entry is the name plus the manual milliseconds elapsed, so a test can check both
  // order and timing, as in "b@0".
  void mark(const std::string& what) { log_.push_back(what + "@" + std::to_string(elapsedMs())); }
};

TEST_F(MainQueueTest, PostedTasksRunInOrderOnlyWhenPumped) {
  queue_.post([&] { mark("a"); });
  queue_.post([&] {
    mark("b");
    queue_.post([&] { mark("c"); });  // posted from a task: runs in the same pump
  });
  EXPECT_TRUE(log_.empty());
  // The count includes "c", which was posted while "b" ran, so one pump runs 3 tasks. A second
  // pump then finds nothing.
  EXPECT_EQ(queue_.runUntilIdle(), 3u);
  EXPECT_EQ(log_, (std::vector<std::string>{"a@0", "b@0", "c@0"}));
  EXPECT_EQ(queue_.runUntilIdle(), 0u);
}

TEST_F(MainQueueTest, DelayedTasksRunAtTheirDueTimeInOrder) {
  struct Case {
    std::chrono::milliseconds delay;
    std::string name;
  };
  const std::vector<Case> cases = {
      {300ms, "late"}, {100ms, "early"}, {100ms, "early2"}, {-5ms, "negative"}, {0ms, "zero"}};
  for (const auto& c : cases) queue_.postAfter(c.delay, [&, n = c.name] { mark(n); });

  queue_.runUntilIdle();
  EXPECT_EQ(log_, (std::vector<std::string>{"negative@0", "zero@0"}));
  // At 99 ms nothing more is due, so the log stays at the two immediate entries.
  queue_.runFor(99ms);
  EXPECT_EQ(log_.size(), 2u);
  queue_.runFor(1ms);
  // The clock steps 99 + 1 + 500, so it ends at 600 ms, after the late task at 300.
  queue_.runFor(500ms);
  EXPECT_EQ(log_, (std::vector<std::string>{"negative@0", "zero@0", "early@100", "early2@100", "late@300"}));
  EXPECT_EQ(elapsedMs(), 600);
}

TEST_F(MainQueueTest, RunForStepsThroughChainsSoEachDelayCountsFromItsTick) {
  // A chain re-arming itself every 250 ms must see the clock at each tick,
  // not at the end of the run.
  std::function<void()> tick = [&] {
    mark("t");
    // Each tick re-posts itself 250 ms ahead of the clock as it reads during that tick.
    queue_.postAfter(250ms, tick);
  };
  queue_.postAfter(250ms, tick);
  queue_.runFor(1s);
  // Four ticks in one second are only possible if runFor advances to each due time in turn.
  EXPECT_EQ(log_, (std::vector<std::string>{"t@250", "t@500", "t@750", "t@1000"}));
}

TEST_F(MainQueueTest, ChangingTheClockKeepsRemainingDelays) {
  queue_.postAfter(400ms, [&] { mark("x"); });
  queue_.runFor(100ms);
  auto other = std::make_shared<ManualClock>();
  other->advance(10h);
  // The new clock is 10 h ahead of the old one; the 300 ms left on the task must carry over
  // unchanged.
  queue_.setClock(other);
  clock_ = other;
  // The fixture follows the new clock so that mark() measures from the swap; "x" is then due 300
  // ms later.
  start_ = other->now();
  queue_.runFor(299ms);
  EXPECT_TRUE(log_.empty());
  queue_.runFor(1ms);
  EXPECT_EQ(log_, (std::vector<std::string>{"x@300"}));
}

TEST(MainQueueClocks, ReplacingTheOnlyReferenceToAClockIsSafe) {
  MainQueue queue(std::make_shared<ManualClock>());
  auto next = std::make_shared<ManualClock>();
  queue.setClock(next);  // the first clock goes away here
  // Null is expected to install a clock that is not manual.
  queue.setClock(nullptr);
  EXPECT_FALSE(queue.clock()->isManual());
  // Advancing a clock the queue no longer uses must have no effect on it.
  next->advance(std::chrono::seconds(1));  // no longer watched
}

TEST_F(MainQueueTest, PostingFromOtherThreadsIsSafeAndIsCurrentTellsTheThread) {
  std::atomic<int> ran{0};
  std::atomic<bool> off_main_current{true};
  std::vector<std::thread> threads;
  // Four threads post 250 tasks each, so 1000 must run when the main thread pumps.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // No thread but the pumping one counts as current.
      off_main_current = queue_.isCurrent();
      for (int i = 0; i < 250; ++i)
        queue_.post([&] {
          // Tasks run on the thread that pumps, so isCurrent is true inside them.
          EXPECT_TRUE(queue_.isCurrent());
          ++ran;
        });
    });
  for (auto& t : threads) t.join();
  queue_.runUntilIdle();
  EXPECT_EQ(ran.load(), 1000);
  EXPECT_FALSE(off_main_current.load());
}

TEST(MainQueueSystemClock, RunForWakesForWorkPostedFromAnotherThread) {
  MainQueue queue;
  SerialQueue worker("poster");
  std::atomic<bool> ran{false};
  worker.async([&] { queue.post([&] { ran = true; }); });
  // Ends early only in the sense that it returns after the period; the work
  // must have run within it.
  while (!ran) queue.runFor(10ms);
  EXPECT_TRUE(ran);
}

// The fake counts requests to run ready work and records each due time passed to wakeAt.
struct FakeBackend final : MainQueueBackend {
  std::atomic<int> wakes{0};
  std::vector<Clock::time_point> wake_at;
  void wakeUp() override { ++wakes; }
  void wakeAt(Clock::time_point due) override { wake_at.push_back(due); }
};

TEST_F(MainQueueTest, BackendIsAskedToRunReadyWorkAndTheEarliestDueTime) {
  auto backend = std::make_shared<FakeBackend>();
  queue_.setBackend(backend);
  queue_.post([] {});
  EXPECT_EQ(backend->wakes.load(), 1);
  queue_.postAfter(2s, [] {});
  queue_.postAfter(5s, [] {});  // later than the earliest: no new request
  // wakeAt is asked again only when a task becomes the new earliest: first 2 s, then 1 s, and the
  // 5 s task asks nothing.
  queue_.postAfter(1s, [] {});
  ASSERT_EQ(backend->wake_at.size(), 2u);
  EXPECT_EQ(backend->wake_at[0], start_ + 2s);
  EXPECT_EQ(backend->wake_at[1], start_ + 1s);
  // Advancing the watched clock makes the 1 s task due, which must prompt one more wakeUp.
  clock_->advance(1s);
  EXPECT_EQ(backend->wakes.load(), 2);  // the jump made a task due
  queue_.runUntilIdle();
  // Once the 1 s task has run, the 2 s task is the earliest again and is requested again.
  EXPECT_EQ(backend->wake_at.back(), start_ + 2s);
  queue_.setBackend(nullptr);
}

}  // namespace
}  // namespace norvale::platform
