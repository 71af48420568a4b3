#pragma once
// A scripted cloud behind the device clients' transport seam: requests are
// queued as they go out and answered only when the test pumps, so a test
// sees what was sent before any reply arrives, as on the main thread.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cloud/json_mapping.h"
#include "cloud/net_api.h"
#include "devices/cloud_transport.h"

namespace norvale::devices::testing {

struct SentRequest {
  std::string host, path;
  cloud::Json body;
};

class ScriptedCloud {
 public:
  using Answer = std::function<CloudTransport::Outcome(const SentRequest&)>;

  ScriptedCloud() {
    auto& api = cloud::NetAPI::shared();
    savedPortal_ = api.sdcPortalUrl();
    api.setSdcPortalUrl("https://portal.example.test");
    CloudTransport::setExchange([this](const cloud::NetRequest& request,
                                       std::function<void(CloudTransport::Outcome)> done) {
      SentRequest sent{request.host(), request.path(),
                       cloud::convertJson<cloud::Json>(request.parameter().value_or(cloud::OrderedJson()))};
      sent_.push_back(sent);
      queue_.push_back({std::move(sent), std::move(done)});
    });
  }
  ~ScriptedCloud() {
    CloudTransport::setExchange(nullptr);
    cloud::NetAPI::shared().setSdcPortalUrl(savedPortal_);
  }
  ScriptedCloud(const ScriptedCloud&) = delete;
  ScriptedCloud& operator=(const ScriptedCloud&) = delete;

  void on(const std::string& path, Answer answer) { answers_[path] = std::move(answer); }
  // Answers queued requests (and those their replies send) until none is left.
  void pump() {
    while (!queue_.empty()) pumpOne();
  }
  // Answers the oldest queued request.
  void pumpOne() {
    if (queue_.empty()) return;
    {
      auto next = std::move(queue_.front());
      queue_.pop_front();
      auto it = answers_.find(next.first.path);
      CloudTransport::Outcome out;
      if (it == answers_.end())
        out.error = cloud::ErrorModel(-1004, std::string("no route"));
      else
        out = it->second(next.first);
      next.second(std::move(out));
    }
  }
  std::size_t queued() const { return queue_.size(); }
  const std::vector<SentRequest>& sent() const { return sent_; }
  std::vector<SentRequest> sentTo(const std::string& path) const {
    std::vector<SentRequest> out;
    for (const auto& s : sent_)
      if (s.path == path) out.push_back(s);
    return out;
  }

  static CloudTransport::Outcome ok(cloud::Json result) {
    return {cloud::Json{{"status", "ok"}, {"result", std::move(result)}}, std::nullopt};
  }
  static CloudTransport::Outcome fail(std::int64_t code, std::string message) {
    return {std::nullopt, cloud::ErrorModel(code, std::move(message))};
  }

 private:
  std::map<std::string, Answer> answers_;
  std::deque<std::pair<SentRequest, std::function<void(CloudTransport::Outcome)>>> queue_;
  std::vector<SentRequest> sent_;
  std::string savedPortal_;
};

}  // namespace norvale::devices::testing
