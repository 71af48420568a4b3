#pragma once
// Named notifications between windows and managers. A notification carries a
// name, an optional object (a camera id or another text) and user info.
//
// Delivery is synchronous on the posting thread, to the observers registered
// when the post began, in the order they were registered. An observer may
// post, add or remove observers from its handler; an observer removed during
// a delivery is not called after its removal.
//
// Observers vanish with their owner: either the caller keeps the returned
// Subscription (removed when it is destroyed or reset), or the observer is
// registered with an owner object held weakly and is dropped once the owner
// is gone; while its handler runs, the owner is kept alive.
//
// Threads: every member may be called from any thread. Removing an observer
// waits for its handler running on another thread to finish (never for one
// running on the removing thread itself), so after removal no handler of it
// runs anywhere.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace norvale::platform {

struct Notification {
  std::string name;
  std::optional<std::string> object;
  nlohmann::json userInfo;
};

class NotificationCenter;

// Keeps one observer registered; move-only. Destroying or resetting it
// removes the observer. It may outlive its centre.
class Subscription {
 public:
  Subscription() = default;
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept;
  ~Subscription();
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  void reset();
  bool active() const;

 private:
  friend class NotificationCenter;
  struct Link;
  explicit Subscription(std::shared_ptr<Link> link) : link_(std::move(link)) {}
  std::shared_ptr<Link> link_;
};

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  // The process-wide centre; never destroyed.
  static NotificationCenter& defaultCenter();

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // Observes notifications named `name` (every name when empty) whose object
  // equals `object` (any object, or none, when `object` is none).
  [[nodiscard]] Subscription addObserver(std::string name, std::optional<std::string> object,
                                         Handler handler);

  // The same, kept until `owner` is destroyed or removeObserver(owner).
  void addObserver(const std::shared_ptr<const void>& owner, std::string name,
                   std::optional<std::string> object, Handler handler);
  // Removes every observer registered with `owner`.
  void removeObserver(const void* owner);

  void post(std::string name, std::optional<std::string> object = std::nullopt,
            nlohmann::json userInfo = nullptr);
  void post(const Notification& notification);

 private:
  friend class Subscription;
  struct Observer;
  struct State;
  std::shared_ptr<Observer> add(std::string name, std::optional<std::string> object, Handler handler,
                                std::weak_ptr<const void> owner, const void* owner_key);
  std::shared_ptr<State> state_;
};

}  // namespace norvale::platform
