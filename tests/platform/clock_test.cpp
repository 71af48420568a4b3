/*
 * Checks two clocks. The manual clock moves only forward through advance and advanceTo and calls
 * each jump watcher until its handle is reset. The shared system clock returns one instance, never
 * reads earlier on a later call, and is not manual.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace norvale::platform {
namespace {

using namespace std::chrono_literals;

TEST(ManualClock, MovesOnlyForwardAndTellsWatchersUntilReleased) {
  ManualClock clock;
  const auto t0 = clock.now();
  int jumps = 0;
  auto watch = clock.watchJumps([&] { ++jumps; });
  clock.advance(1500ms);
  // Negative steps and past targets change neither the time nor the jump count.
  clock.advance(-1s);   // ignored
  clock.advanceTo(t0);  // in the past: ignored
  EXPECT_EQ(clock.now() - t0, 1500ms);
  EXPECT_EQ(jumps, 1);
  clock.advanceTo(t0 + 2s);
  EXPECT_EQ(jumps, 2);
  watch.reset();
  clock.advance(1s);
  EXPECT_EQ(jumps, 2);
  EXPECT_EQ(clock.now() - t0, 3s);
}

TEST(SystemClock, IsMonotonicAndShared) {
  auto clock = SystemClock::shared();
  EXPECT_EQ(clock.get(), SystemClock::shared().get());
  auto a = clock->now();
  EXPECT_LE(a, clock->now());
  EXPECT_FALSE(clock->isManual());
}

}  // namespace
}  // namespace norvale::platform
