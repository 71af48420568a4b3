/*
 * Tests for the notification center. Observers register by name and optional object. Each gets a
 * Subscription that unregisters it when reset, moved from or destroyed, or ties its life to an
 * owner. A post calls the matching handlers synchronously on the posting thread, in the order they
 * registered. The center must let handlers remove, add and post during delivery. It must keep an
 * owner alive while its handler runs and make removal wait for a handler running on another
 * thread.
 */
#include "platform/notification_center.h"

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace norvale::platform {
namespace {

TEST(NotificationCenter, FiltersByNameAndObject) {
  struct Case {
    std::string observed_name;
    std::optional<std::string> observed_object;
    std::string posted_name;
    std::optional<std::string> posted_object;
    bool delivered;
  };
  // An empty observed name matches every name. A missing observed object matches any object, while
  // a given object matches only that exact posted object. A post with no object does not reach an
  // observer of a specific object.
  const std::vector<Case> cases = {
      {"kShouldUpdateOnlineStatusKey", std::nullopt, "kShouldUpdateOnlineStatusKey", "cam1", true},
      {"kShouldUpdateOnlineStatusKey", std::nullopt, "kShouldUpdateOnlineStatusKey", std::nullopt, true},
      {"kShouldUpdateOnlineStatusKey", "cam1", "kShouldUpdateOnlineStatusKey", "cam1", true},
      {"kShouldUpdateOnlineStatusKey", "cam1", "kShouldUpdateOnlineStatusKey", "cam2", false},
      {"kShouldUpdateOnlineStatusKey", "cam1", "kShouldUpdateOnlineStatusKey", std::nullopt, false},
      {"DisconnectionKey", std::nullopt, "KreconnectionKey", "cam1", false},
      {"", std::nullopt, "KreconnectionKey", "cam1", true},
      {"", "cam2", "KreconnectionKey", "cam1", false},
  };
  for (const auto& c : cases) {
    NotificationCenter center;
    std::vector<Notification> got;
    // The subscription is kept until the end of the loop body so the handler is registered when
    // the post happens.
    auto sub = center.addObserver(c.observed_name, c.observed_object,
                                  [&](const Notification& n) { got.push_back(n); });
    center.post(c.posted_name, c.posted_object, {{"k", 1}});
    ASSERT_EQ(got.size(), c.delivered ? 1u : 0u) << c.observed_name << " / " << c.posted_name;
    if (c.delivered) {
      EXPECT_EQ(got[0].name, c.posted_name);
      EXPECT_EQ(got[0].object, c.posted_object);
      EXPECT_EQ(got[0].userInfo["k"], 1);
    }
  }
}

TEST(NotificationCenter, DeliversOnThePostingThreadInRegistrationOrder) {
  NotificationCenter center;
  std::vector<int> order;
  std::thread::id seen;
  auto a = center.addObserver("n", std::nullopt, [&](const Notification&) { order.push_back(1); });
  auto b = center.addObserver("n", std::nullopt, [&](const Notification&) {
    order.push_back(2);
    seen = std::this_thread::get_id();
  });
  std::thread poster([&] { center.post("n"); });
  auto poster_id = poster.get_id();
  poster.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  // Delivery happened on the posting thread, so the handler saw the thread that posted.
  EXPECT_EQ(seen, poster_id);
}

TEST(NotificationCenter, SubscriptionEndsWithItsHolder) {
  NotificationCenter center;
  int calls = 0;
  {
    auto sub = center.addObserver("n", std::nullopt, [&](const Notification&) { ++calls; });
    center.post("n");
    // Moving hands over the registration: the source becomes inactive and the post that follows
    // still reaches the handler.
    Subscription moved = std::move(sub);
    EXPECT_FALSE(sub.active());
    EXPECT_TRUE(moved.active());
    center.post("n");
  }
  // Both subscriptions have been destroyed, so this post is not delivered and calls stays at 2.
  center.post("n");
  EXPECT_EQ(calls, 2);
}

TEST(NotificationCenter, OwnedObserversGoWithTheirOwnerOrByRemoval) {
  NotificationCenter center;
  int calls = 0;
  auto owner = std::make_shared<int>(7);
  // No subscription is returned. The registration lasts as long as the owner, and the "m" observer
  // is never posted to.
  center.addObserver(owner, "n", std::nullopt, [&](const Notification&) { ++calls; });
  center.addObserver(owner, "m", std::nullopt, [&](const Notification&) { ++calls; });
  center.post("n");
  EXPECT_EQ(calls, 1);
  owner.reset();
  center.post("n");
  EXPECT_EQ(calls, 1);

  auto other = std::make_shared<int>(8);
  center.addObserver(other, "n", std::nullopt, [&](const Notification&) { ++calls; });
  // Removal by raw pointer drops every observer registered with that owner.
  center.removeObserver(other.get());
  center.post("n");
  EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, RemovalDuringDeliveryStopsLaterCalls) {
  NotificationCenter center;
  std::vector<std::string> calls;
  Subscription second;
  auto owner = std::make_shared<int>(0);
  auto first = center.addObserver("n", std::nullopt, [&](const Notification&) {
    calls.push_back("first");
    // Removing both later observers from inside the first handler must stop them for the post
    // already under way.
    second.reset();                      // a later observer of this same post
    center.removeObserver(owner.get());  // and an owned one
  });
  second = center.addObserver("n", std::nullopt, [&](const Notification&) { calls.push_back("second"); });
  center.addObserver(owner, "n", std::nullopt, [&](const Notification&) { calls.push_back("owned"); });
  center.post("n");
  center.post("n");
  // "second" and "owned" never run, not even in the first post, where they were still registered
  // when it began.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "first"}));
}

TEST(NotificationCenter, HandlerMayRemoveItselfPostAndAddObservers) {
  NotificationCenter center;
  std::vector<std::string> calls;
  Subscription self;
  Subscription added;
  // The handler removes itself, then registers and posts "m" while still inside its own delivery.
  self = center.addObserver("n", std::nullopt, [&](const Notification&) {
    calls.push_back("n");
    self.reset();
    added = center.addObserver("m", std::nullopt, [&](const Notification&) { calls.push_back("m"); });
    center.post("m");
  });
  center.post("n");
  center.post("n");
  // The nested post delivers "m" once. The second "n" post finds no observer, so nothing more is
  // logged.
  EXPECT_EQ(calls, (std::vector<std::string>{"n", "m"}));
}

TEST(NotificationCenter, OwnerIsKeptAliveWhileItsHandlerRuns) {
  NotificationCenter center;
  auto owner = std::make_shared<std::string>("alive");
  std::weak_ptr<std::string> weak = owner;
  bool alive_inside = false;
  center.addObserver(owner, "n", std::nullopt, [&](const Notification&) {
    // This drops the last reference the test holds while the handler is running.
    owner.reset();  // the last outside reference goes during delivery
    // The weak pointer is still live inside the handler, so the center must hold its own reference
    // for the call.
    alive_inside = !weak.expired();
  });
  center.post("n");
  EXPECT_TRUE(alive_inside);
  EXPECT_TRUE(weak.expired());
}

TEST(NotificationCenter, RemovalWaitsForAHandlerRunningOnAnotherThread) {
  NotificationCenter center;
  std::promise<void> entered;
  std::promise<void> release;
  auto release_future = release.get_future().share();
  std::atomic<bool> finished{false};
  auto sub = center.addObserver("n", std::nullopt, [&](const Notification&) {
    entered.set_value();
    release_future.wait();
    finished = true;
  });
  std::thread poster([&] { center.post("n"); });
  // The remover starts only once the handler is known to be running on the poster thread.
  entered.get_future().wait();
  std::thread remover([&] {
    // reset must block until the running handler returns. The handler is released only after the
    // remover has started, so finished is true only if reset waited.
    sub.reset();
    EXPECT_TRUE(finished.load());  // reset returned only after the handler ended
  });
  release.set_value();
  remover.join();
  poster.join();
}

TEST(NotificationCenter, SubscriptionMayOutliveItsCentre) {
  Subscription sub;
  int calls = 0;
  {
    NotificationCenter center;
    sub = center.addObserver("n", std::nullopt, [&](const Notification&) { ++calls; });
  }
  // Resetting after the center is gone must be harmless and must not call the handler.
  sub.reset();
  EXPECT_FALSE(sub.active());
  EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, DefaultCenterIsOneInstance) {
  EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

}  // namespace
}  // namespace norvale::platform
