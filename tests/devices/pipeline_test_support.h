#pragma once
// A scripted cloud under the shared sender: a NetManager whose wire alone is
// replaced, installed as the current sender for the test's life. Requests
// pass the gate, are signed and queued as they would go out, and are
// answered only when the test pumps, so a test sees what was sent before any
// reply arrives, as on the main thread; the reply handling (tags, "-acc."
// resend, 1008) is the product's.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cloud/json_mapping.h"
#include "cloud/net_api.h"
#include "cloud/net_manager.h"

namespace norvale::devices::testing {

struct SentRequest {
  std::string host, path;
  cloud::Json body;
};

// A reply as it comes off the wire: a body, or a transport error.
struct WireReply {
  std::optional<cloud::Json> body;
  std::optional<cloud::ErrorModel> error;
};

class ScriptedCloud final : public cloud::NetManager {
 public:
  using Answer = std::function<WireReply(const SentRequest&)>;

  ScriptedCloud() : cloud::NetManager(cloud::HttpSessionConfig{}, cloud::NetAPI::shared(), "cloud.test") {
    auto& api = cloud::NetAPI::shared();
    savedPortal_ = api.sdcPortalUrl();
    savedStartup_ = api.haveLoadAppStartUpRequestSuccess();
    api.setSdcPortalUrl("https://portal.example.test");
    // The start-up configuration is known: requests pass the gate at once.
    api.setHaveLoadAppStartUpRequestSuccess(true);
    cloud::NetManager::setCurrent(this);
  }
  ~ScriptedCloud() override {
    cloud::NetManager::setCurrent(nullptr);
    cloud::NetAPI::shared().setSdcPortalUrl(savedPortal_);
    cloud::NetAPI::shared().setHaveLoadAppStartUpRequestSuccess(savedStartup_);
  }

  void on(const std::string& path, Answer answer) { answers_[path] = std::move(answer); }
  // Answers queued requests (and those their replies send) until none is left.
  void pump() {
    while (!queue_.empty()) pumpOne();
  }
  // Answers the oldest queued request.
  void pumpOne() {
    if (queue_.empty()) return;
    auto next = std::move(queue_.front());
    queue_.pop_front();
    auto it = answers_.find(next.first.path);
    WireReply reply;
    if (it == answers_.end())
      reply.error = cloud::ErrorModel(-1004, std::string("no route"));
    else
      reply = it->second(next.first);
    next.second(JsonOutcome{std::move(reply.body), std::move(reply.error)});
  }
  std::size_t queued() const { return queue_.size(); }
  const std::vector<SentRequest>& sent() const { return sent_; }
  std::vector<SentRequest> sentTo(const std::string& path) const {
    std::vector<SentRequest> out;
    for (const auto& s : sent_)
      if (s.path == path) out.push_back(s);
    return out;
  }

  static WireReply ok(cloud::Json result) {
    return {cloud::Json{{"status", "ok"}, {"result", std::move(result)}}, std::nullopt};
  }
  // A refusal by the service: {"code", "message"}.
  static WireReply fail(std::int64_t code, std::string message) {
    return {cloud::Json{{"code", code}, {"message", std::move(message)}}, std::nullopt};
  }
  // A transport failure: no reply arrived.
  static WireReply lost(std::int64_t code, std::string message) {
    return {std::nullopt, cloud::ErrorModel(code, std::move(message))};
  }

 protected:
  void exchange(const cloud::NetRequest& request, std::string_view, std::shared_ptr<cloud::RequestAdapter>,
                std::function<void(JsonOutcome)> done) override {
    SentRequest sent{request.host(), request.path(),
                     cloud::convertJson<cloud::Json>(request.parameter().value_or(cloud::OrderedJson()))};
    sent_.push_back(sent);
    queue_.push_back({std::move(sent), std::move(done)});
  }

 private:
  std::map<std::string, Answer> answers_;
  std::deque<std::pair<SentRequest, std::function<void(JsonOutcome)>>> queue_;
  std::vector<SentRequest> sent_;
  std::string savedPortal_;
  bool savedStartup_ = false;
};

}  // namespace norvale::devices::testing
