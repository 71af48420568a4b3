/*
 * Tests XTimer and the countdowns built on it. A MainQueue is driven by a ManualClock, so every
 * tick happens at an exact simulated millisecond. TimerTest measures time from start_, and runTo
 * advances the queue to a given offset; Target records the time of each action and its string
 * info. The timer tests cover phase across stop and restart, interval changes, the chain ending
 * when the timer or its target goes, and one-shot timers. The countdown tests cover sequences,
 * cadence, beginning again, cancel, beginning from a completion, destruction and the shared
 * manager.
 */
#include "foundation/x_timer.h"

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace norvale {
namespace {

using namespace std::chrono_literals;
using platform::MainQueue;
using platform::ManualClock;

class TimerTest : public ::testing::Test {
 protected:
  // The clock must be declared first: the queue is built on it, and start_ reads it after both
  // exist.
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  MainQueue queue_{clock_};
  platform::Clock::time_point start_ = clock_->now();

  // Simulated milliseconds elapsed since start_, which each case may reset.
  long ms() const {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_->now() - start_).count());
  }
  // Runs the queue until `t_ms` after the start.
  void runTo(long t_ms) { queue_.runFor(std::chrono::milliseconds(t_ms - ms())); }
};

struct Target {
  std::vector<long> fired;
  std::vector<std::string> infos;
  std::function<long()> now;
  // Records the simulated time of each call. info is recorded only when it holds a std::string, so
  // empty info adds no entry.
  void onTick(const std::any& info) {
    fired.push_back(now());
    if (auto* s = std::any_cast<std::string>(&info)) infos.push_back(*s);
  }
};

TEST_F(TimerTest, RepeatingTimerKeepsItsPhaseAcrossStopAndRestart) {
  // The action runs after its tick, from the queue; here both at the tick's time.
  struct Step {
    long at_ms;
    void (XTimer::*op)();
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
    long until_ms;
    std::vector<long> expected;
  };
  // Phase is kept across stop and restart. Stopped at 1.5 s and restarted at 3.2 s, the timer
  // stays silent at 2 and 3 s and fires again at 4 s, still on whole seconds.
  const std::vector<Case> cases = {
      {"runs", {}, 3500, {1000, 2000, 3000}},
      {"stopped at 1.5 s, restarted at 3.2 s",
       {{1500, &XTimer::stop}, {3200, &XTimer::reStart}},
       5500,
       {1000, 4000, 5000}},
      {"stop and restart between ticks loses nothing",
       {{1200, &XTimer::stop}, {1800, &XTimer::reStart}},
       3000,
       {1000, 2000, 3000}},
      {"invalidate lets the next tick fire, then none", {{1500, &XTimer::invalidate}}, 6000, {1000, 2000}},
      {"invalidate while stopped ends silently",
       {{1500, &XTimer::stop}, {1600, &XTimer::invalidate}, {2500, &XTimer::reStart}},
       6000,
       {1000}},
  };
  for (const auto& c : cases) {
    auto target = std::make_shared<Target>();
    target->now = [this] { return ms(); };
    // Each case restarts the measurement, so its times count from the creation of its own timer.
    start_ = clock_->now();
    auto timer = XTimer::scheduledTimerWithTimeInterval(1.0, target, &Target::onTick, std::string("info"),
                                                        true, queue_);
    for (const auto& step : c.steps) {
      runTo(step.at_ms);
      ((*timer).*step.op)();
    }
    runTo(c.until_ms);
    EXPECT_EQ(target->fired, c.expected) << c.name;
    EXPECT_EQ(target->infos.size(), c.expected.size()) << c.name;
    // The timer is dropped and the queue run on (below), so the chain of queued ticks ends before
    // the next case can see it fire.
    timer.reset();
    queue_.runFor(2s);  // let the chain end before the next case
  }
}

TEST_F(TimerTest, NewIntervalTakesEffectFromTheTickAfterNext) {
  auto target = std::make_shared<Target>();
  target->now = [this] { return ms(); };
  auto timer = XTimer::scheduledTimerWithTimeInterval(1.0, target, &Target::onTick, {}, true, queue_);
  runTo(1500);
  timer->setTi(0.25);  // the tick at 2 s is already armed with 1 s
  runTo(2600);
  // The tick at 2000 was already armed with 1 s; the 250 ms interval applies only after it, giving
  // 2250 and 2500.
  EXPECT_EQ(target->fired, (std::vector<long>{1000, 2000, 2250, 2500}));
  EXPECT_DOUBLE_EQ(timer->ti(), 0.25);
}

TEST_F(TimerTest, ChainEndsWhenTheTimerOrItsTargetGoes) {
  // Nobody holds the timer: it stops ticking, even though its target lives.
  auto target = std::make_shared<Target>();
  target->now = [this] { return ms(); };
  // Only a weak pointer is kept, so the timer dies at once, and no tick fires although the target
  // is alive.
  std::weak_ptr<XTimer> weak_timer =
      XTimer::scheduledTimerWithTimeInterval(1.0, target, &Target::onTick, {}, true, queue_);
  runTo(3000);
  EXPECT_TRUE(target->fired.empty());
  EXPECT_TRUE(weak_timer.expired());
  // runFor returns the number of tasks run; zero shows that nothing stayed queued.
  EXPECT_EQ(queue_.runFor(10s), 0u);

  // The target goes: the held timer fires nothing and its chain ends.
  auto gone = std::make_shared<Target>();
  gone->now = [this] { return ms(); };
  auto timer = XTimer::scheduledTimerWithTimeInterval(1.0, gone, &Target::onTick, {}, true, queue_);
  gone.reset();
  EXPECT_EQ(queue_.runFor(1s), 1u);  // the one tick already armed
  // The armed tick finds the target gone and leaves the timer invalid.
  EXPECT_FALSE(timer->isValid());
  EXPECT_EQ(queue_.runFor(10s), 0u);
}

TEST_F(TimerTest, ActionRunsAfterTheTickAndNotForATargetGoneMeanwhile) {
  auto target = std::make_shared<Target>();
  target->now = [this] { return ms(); };
  auto timer = XTimer::scheduledTimerWithTimeInterval(1.0, target, &Target::onTick, {}, true, queue_);
  // Advancing the clock without running the queue makes the first tick due; the probe is posted
  // behind it.
  clock_->advance(1s);
  // Run the tick alone: the action is queued behind it.
  std::size_t ran = 0;
  queue_.post([&] { ran = target->fired.size(); });
  queue_.runUntilIdle();
  // runUntilIdle ran the tick, then the probe, then the action queued by the tick, so the probe
  // saw no call yet.
  EXPECT_EQ(ran, 0u);
  EXPECT_EQ(target->fired.size(), 1u);
}

TEST_F(TimerTest, OneShotFiresOnceWhateverIsDoneToTheTimerAndKeepsItsTarget) {
  std::vector<long> fired;
  auto target = std::make_shared<int>(0);
  std::weak_ptr<int> weak_target = target;
  // A non-repeating timer whose action is a callable receiving the target as shared_ptr<void>.
  auto timer = XTimer::scheduledTimerWithTimeInterval(
      0.5, target, [&](const std::shared_ptr<void>&, const std::any&) { fired.push_back(ms()); }, {}, false,
      queue_);
  timer->stop();
  timer->invalidate();
  target.reset();
  // Neither stop nor invalidate cancels the one-shot timer, and it keeps its target alive until it
  // fires; after firing, the target is released.
  EXPECT_FALSE(weak_target.expired());  // held until it has fired
  runTo(400);
  EXPECT_TRUE(fired.empty());
  runTo(5000);
  EXPECT_EQ(fired, (std::vector<long>{500}));
  EXPECT_TRUE(weak_target.expired());
}

TEST_F(TimerTest, InitAloneNeverFiresAndBadIntervalsCountAsZero) {
  // A timer from init has no action: it is valid and enabled, yet nothing is queued.
  auto plain = XTimer::init(queue_);
  EXPECT_TRUE(plain->isValid());
  EXPECT_TRUE(plain->yesOrNo());
  EXPECT_EQ(queue_.runFor(5s), 0u);

  auto target = std::make_shared<Target>();
  target->now = [this] { return ms(); };
  // Negative, NaN and zero intervals act as zero, so each one-shot timer fires on the next idle
  // run.
  for (double bad : {-1.0, std::nan(""), 0.0}) {
    target->fired.clear();
    auto t = XTimer::scheduledTimerWithTimeInterval(bad, target, &Target::onTick, {}, false, queue_);
    queue_.runUntilIdle();
    EXPECT_EQ(target->fired.size(), 1u) << bad;
  }
  // A huge interval must not wrap into an early tick: nothing fires within an hour.
  auto huge = XTimer::scheduledTimerWithTimeInterval(1e300, target, &Target::onTick, {}, true, queue_);
  target->fired.clear();
  queue_.runFor(1h);
  EXPECT_TRUE(target->fired.empty());
}

// ---- countdowns ----

struct Recorder {
  std::vector<std::string> events;
  // Records each reported count as text, and completion as "done" or "error", in call order.
  CountDownBase::ProcessBlock process() {
    return [this](std::int64_t n) { events.push_back(std::to_string(n)); };
  }
  CountDownBase::CompletionBlock completion() {
    return [this](std::error_code e) { events.push_back(e ? "error" : "done"); };
  }
};

TEST_F(TimerTest, CountDownSequences) {
  struct Case {
    std::string name;
    std::int64_t count;
    bool with_completion;
    int ticks;
    std::vector<std::string> expected;
    std::int64_t current_after;
    bool timer_enabled_after;
  };
  // A count of n reports n down to 1 on successive ticks, then completes at the next tick and
  // disables the timer. Zero or negative counts complete at the first tick. Without a completion,
  // reports stop after 1, the timer stays enabled and currentCount reads 2.
  const std::vector<Case> cases = {
      {"three", 3, true, 6, {"3", "2", "1", "done"}, 0, false},
      {"zero completes at the first tick", 0, true, 3, {"done"}, 0, false},
      {"negative completes at the first tick", -4, true, 3, {"done"}, 0, false},
      {"without completion keeps ticking silently", 2, false, 6, {"2", "1"}, 2, true},
  };
  for (const auto& c : cases) {
    CountDownInstance countdown(queue_);
    Recorder rec;
    queue_.runFor(300ms);  // the cadence runs from creation: first tick at 1 s
    countdown.beginCountDown(c.count, rec.process(), c.with_completion ? rec.completion() : nullptr);
    // Subtracting the 300 ms already run keeps each total at whole seconds from creation.
    queue_.runFor(std::chrono::seconds(c.ticks) - 300ms);
    EXPECT_EQ(rec.events, c.expected) << c.name;
    EXPECT_EQ(countdown.currentCount(), c.current_after) << c.name;
    EXPECT_EQ(countdown.timer()->yesOrNo(), c.timer_enabled_after) << c.name;
  }
}

TEST_F(TimerTest, CountDownTicksOnTheCadenceFromCreation) {
  CountDownInstance countdown(queue_);
  std::vector<long> at;
  // Begun at 2.7 s, the countdown ticks first at 3 s, the next whole second since its creation,
  // not at 3.7 s.
  runTo(2700);
  countdown.beginCountDown(
      2, [&](std::int64_t) { at.push_back(ms()); }, [&](std::error_code) { at.push_back(ms()); });
  runTo(10000);
  EXPECT_EQ(at, (std::vector<long>{3000, 4000, 5000}));
}

TEST_F(TimerTest, BeginAgainContinuesAndCancelStartsOver) {
  CountDownInstance countdown(queue_);
  Recorder rec;
  countdown.beginCountDown(5, rec.process(), rec.completion());
  queue_.runFor(2s);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"5", "4"}));
  // Beginning again while running continues the current count: after 5 and 4, the next tick
  // reports 3, not 5.
  countdown.beginCountDown(5, rec.process(), rec.completion());
  queue_.runFor(1s);
  EXPECT_EQ(rec.events.back(), "3");

  // cancel zeroes both counts and stops the reports, but keeps both callbacks set.
  countdown.cancel();
  EXPECT_EQ(countdown.currentCount(), 0);
  EXPECT_EQ(countdown.allCount(), 0);
  EXPECT_TRUE(countdown.processBlock());  // kept, not called
  EXPECT_TRUE(countdown.completionBlock());
  const auto before = rec.events.size();
  queue_.runFor(5s);
  EXPECT_EQ(rec.events.size(), before);

  // After cancel, a new begin starts over from its own count.
  countdown.beginCountDown(5, rec.process(), rec.completion());
  queue_.runFor(1s);
  EXPECT_EQ(rec.events.back(), "5");
}

TEST_F(TimerTest, WithoutCompletionALaterLargerCountGoesOn) {
  CountDownInstance countdown(queue_);
  Recorder rec;
  countdown.beginCountDown(2, rec.process(), nullptr);
  queue_.runFor(4s);
  // After the earlier count without completion has run out, this begin(5) first reports 3, then
  // counts down to 1 and completes.
  countdown.beginCountDown(5, rec.process(), rec.completion());
  queue_.runFor(4s);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"2", "1", "3", "2", "1", "done"}));
}

TEST_F(TimerTest, CountDownReachesZeroOnceAndMayBeginAgainFromItsCompletion) {
  CountDownInstance countdown(queue_);
  Recorder rec;
  int completions = 0;
  // The first completion begins a second countdown. That countdown reports its own "1" and
  // completes once, so there are two completions in all, not a repeat of the first.
  countdown.beginCountDown(1, rec.process(), [&](std::error_code) {
    ++completions;
    if (completions == 1) countdown.beginCountDown(1, rec.process(), [&](std::error_code) { ++completions; });
  });
  queue_.runFor(10s);
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"1", "1"}));
  EXPECT_EQ(countdown.currentCount(), 0);
}

TEST_F(TimerTest, DestroyingTheCountDownEndsItsTimerChain) {
  Recorder rec;
  std::weak_ptr<XTimer> timer;
  {
    auto countdown = std::make_unique<CountDownInstance>(queue_);
    timer = countdown->timer();
    countdown->beginCountDown(10, rec.process(), rec.completion());
    queue_.runFor(2s);
    // Destroyed from inside its own callback: nothing more is called.
    countdown->setProcessBlock([&](std::int64_t) {
      rec.events.push_back("last");
      countdown.reset();
    });
    queue_.runFor(1s);
    EXPECT_EQ(countdown, nullptr);
  }
  EXPECT_EQ(rec.events, (std::vector<std::string>{"10", "9", "last"}));
  EXPECT_TRUE(timer.expired());
  EXPECT_LE(queue_.runFor(10s), 1u);  // at most the tick already armed, which finds no timer
  EXPECT_EQ(queue_.runFor(10s), 0u);  // and then nothing
}

TEST(CountDownManagerTest, SharedInstanceCountsOnTheSharedQueue) {
  // The shared queue gets a manual clock for this test, and the clock is cleared at the end.
  auto& queue = MainQueue::shared();
  auto clock = std::make_shared<ManualClock>();
  queue.setClock(clock);
  auto& manager = CountDownManager::sharedManager();
  EXPECT_EQ(&manager, &CountDownManager::sharedManager());
  Recorder rec;
  manager.beginCountDown(2, rec.process(), rec.completion());
  queue.runFor(3s);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"2", "1", "done"}));
  manager.beginCountDown(3, rec.process(), rec.completion());
  queue.runFor(1s);
  // The static cancel stops the shared countdown after its first report, 3, and allCount is 0
  // afterwards.
  CountDownManager::cancel();
  queue.runFor(5s);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"2", "1", "done", "3"}));
  EXPECT_EQ(manager.allCount(), 0);
  queue.setClock(nullptr);
}

}  // namespace
}  // namespace norvale
