/*
 * Keeps a shared list of observers under a mutex. post copies the matching observers out under the
 * lock and delivers outside it, so handlers may add or remove observers. Each observer records
 * which threads are inside its handler, so removal can wait for handlers on other threads while a
 * handler can still remove its own observer. An observer is either held by a Subscription and
 * removed when it resets, or tied to an owner by a weak pointer and removed by the owner's
 * address. A Subscription holds the state weakly and can still deactivate its observer after the
 * center is gone.
 */
#include "platform/notification_center.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace norvale::platform {

struct NotificationCenter::Observer {
  std::string name;
  std::optional<std::string> object;
  Handler handler;
  // owned marks owner-tied observers. owner is weak, so the center never keeps an owner alive, and
  // owner_key is the raw address removeObserver matches on.
  bool owned = false;
  std::weak_ptr<const void> owner;
  const void* owner_key = nullptr;

  std::mutex mutex;
  std::condition_variable idle;
  bool active = true;
  // A thread appears once per handler call it is inside, so a nested post to the same observer
  // adds it twice.
  std::vector<std::thread::id> callers;

  bool matches(const Notification& n) const {
    // An empty name matches every name and an absent object matches every object; name "" with
    // object "a" matches every notification for "a".
    if (!name.empty() && name != n.name) return false;
    return !object || object == n.object;
  }

  // Marks the observer removed, then waits for its handlers running on other
  // threads.
  void deactivate() {
    std::unique_lock lock(mutex);
    active = false;
    const auto self = std::this_thread::get_id();
    // Waits until every remaining caller is this thread, so a handler that removes its own
    // observer does not wait on itself. With no handler running it returns at once.
    idle.wait(lock, [&] {
      return std::all_of(callers.begin(), callers.end(), [&](auto id) { return id == self; });
    });
  }

  void deliver(const Notification& n) {
    std::shared_ptr<const void> keep;
    if (owned) {
      // Locking the owner keeps it alive through the handler; an expired owner gets nothing.
      keep = owner.lock();
      if (!keep) return;
    }
    {
      std::lock_guard lock(mutex);
      // active is checked under the observer's mutex, so once deactivate clears it no new handler
      // call starts.
      if (!active) return;
      callers.push_back(std::this_thread::get_id());
    }
    // Leave's destructor removes one entry for this thread and wakes deactivate, even if the
    // handler exits by an exception.
    struct Leave {
      Observer& o;
      ~Leave() {
        std::lock_guard lock(o.mutex);
        auto it = std::find(o.callers.begin(), o.callers.end(), std::this_thread::get_id());
        if (it != o.callers.end()) o.callers.erase(it);
        o.idle.notify_all();
      }
    } leave{*this};
    handler(n);
  }
};

struct NotificationCenter::State {
  std::mutex mutex;
  std::vector<std::shared_ptr<Observer>> observers;

  void remove(const std::shared_ptr<Observer>& observer) {
    {
      std::lock_guard lock(mutex);
      // The observer leaves the list first, so later posts skip it. deactivate waits outside the
      // list lock, so other posts are not blocked while it waits.
      std::erase(observers, observer);
    }
    observer->deactivate();
  }
};

struct Subscription::Link {
  std::weak_ptr<NotificationCenter::State> state;
  std::shared_ptr<NotificationCenter::Observer> observer;
};

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    // This subscription's own observer is removed before it takes over the other's link.
    reset();
    link_ = std::move(other.link_);
  }
  return *this;
}

Subscription::~Subscription() { reset(); }

void Subscription::reset() {
  auto link = std::move(link_);
  if (!link) return;
  // Once the center's state is gone there is no list to leave, so the observer is only
  // deactivated.
  if (auto state = link->state.lock())
    state->remove(link->observer);
  else
    link->observer->deactivate();
}

bool Subscription::active() const {
  if (!link_) return false;
  std::lock_guard lock(link_->observer->mutex);
  return link_->observer->active;
}

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter* center = new NotificationCenter();
  return *center;
}

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() = default;

std::shared_ptr<NotificationCenter::Observer> NotificationCenter::add(std::string name,
                                                                      std::optional<std::string> object,
                                                                      Handler handler,
                                                                      std::weak_ptr<const void> owner,
                                                                      const void* owner_key) {
  auto observer = std::make_shared<Observer>();
  observer->name = std::move(name);
  observer->object = std::move(object);
  observer->handler = std::move(handler);
  // An observer counts as owned exactly when an owner address was given; the owner overload passes
  // owner.get().
  observer->owned = owner_key != nullptr;
  observer->owner = std::move(owner);
  observer->owner_key = owner_key;
  std::lock_guard lock(state_->mutex);
  state_->observers.push_back(observer);
  return observer;
}

Subscription NotificationCenter::addObserver(std::string name, std::optional<std::string> object,
                                             Handler handler) {
  auto observer = add(std::move(name), std::move(object), std::move(handler), {}, nullptr);
  return Subscription(std::make_shared<Subscription::Link>(Subscription::Link{state_, std::move(observer)}));
}

void NotificationCenter::addObserver(const std::shared_ptr<const void>& owner, std::string name,
                                     std::optional<std::string> object, Handler handler) {
  // A null owner registers nothing.
  if (!owner) return;
  add(std::move(name), std::move(object), std::move(handler), owner, owner.get());
}

void NotificationCenter::removeObserver(const void* owner) {
  if (!owner) return;
  std::vector<std::shared_ptr<Observer>> removed;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& o : state_->observers)
      if (o->owned && o->owner_key == owner) removed.push_back(o);
    std::erase_if(state_->observers, [&](const auto& o) { return o->owned && o->owner_key == owner; });
  }
  // Observers are deactivated after the list lock is released, matching State::remove.
  for (const auto& o : removed) o->deactivate();
}

void NotificationCenter::post(std::string name, std::optional<std::string> object, nlohmann::json userInfo) {
  post(Notification{std::move(name), std::move(object), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<std::shared_ptr<Observer>> targets;
  {
    std::lock_guard lock(state_->mutex);
    // Observers whose owner is gone leave the list here; an owner's address
    // may be reused by a new object, so they must not linger.
    std::erase_if(state_->observers, [](const auto& o) { return o->owned && o->owner.expired(); });
    for (const auto& o : state_->observers)
      if (o->matches(notification)) targets.push_back(o);
  }
  // An observer removed after this copy is still called, but deliver skips it once it is inactive.
  for (const auto& o : targets) o->deliver(notification);
}

}  // namespace norvale::platform
