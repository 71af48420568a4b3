/*
 * Simulates the event message centre on a SimCloud. All mutable data sits in one State behind a
 * shared_ptr. serve copies that pointer into every handler, so the routes keep working even if the
 * MessageCentre object is destroyed. Each handler pulls the request's "data" object through
 * dataOf, takes the State mutex for its whole reading or editing step, and replies with Reply::ok
 * or the 1100 refusal. Portal routes read system messages and alarm summaries. Camera routes live
 * under "/api/e0", appear under three typed prefixes and, apart from feeding logs and share
 * removal, need the camera's access key. alarmsOf lets tests read what removals left.
 */
#include "simcloud/message_routes.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace norvale::simcloud {

struct MessageCentre::State {
  std::mutex mutex;
  std::vector<CentreCamera> cameras;
  std::vector<SystemMessage> messages;

  // Looks a camera up by the request's "deviceId". It returns a pointer into the cameras vector,
  // so callers must hold the mutex while they use it.
  CentreCamera* camera(const nlohmann::json& data) {
    const std::string id = data.value("deviceId", "");
    for (auto& c : cameras)
      if (c.id == id) return &c;
    return nullptr;
  }
};

namespace {

const nlohmann::json& dataOf(const Recorded& rec) {
  // Missing, non-object or non-JSON data all read as this empty object, so every later lookup sees
  // absent keys instead of throwing.
  static const nlohmann::json none = nlohmann::json::object();
  if (!rec.json.is_object()) return none;
  auto it = rec.json.find("data");
  return it != rec.json.end() && it->is_object() ? *it : none;
}

Reply refused() { return Reply::error(1100, "illegal parameter"); }

std::string text(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  // Missing keys and non-string values both give "", so they compare equal to an empty vendor or
  // day.
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

MessageCentre::MessageCentre(std::vector<CentreCamera> cameras, std::vector<SystemMessage> messages)
    : state_(std::make_shared<State>()) {
  state_->cameras = std::move(cameras);
  state_->messages = std::move(messages);
}

nlohmann::json MessageCentre::alarmsOf(const std::string& deviceId) const {
  std::lock_guard lock(state_->mutex);
  // Returns a copy taken under the lock; an unknown id gives an empty array.
  for (const auto& c : state_->cameras)
    if (c.id == deviceId) return c.alarms;
  return nlohmann::json::array();
}

void MessageCentre::serve(SimCloud& cloud) {
  // Handlers capture this shared_ptr, not this, so they stay valid for as long as the cloud keeps
  // its routes.
  auto state = state_;

  // The portal: system messages per vendor, alarm summaries of the account.
  cloud.route("/api/v1/sysmsg-list", [state](const Recorded& rec) {
    const std::string vendor = text(dataOf(rec), "appVendorCode");
    std::lock_guard lock(state->mutex);
    nlohmann::json list = nlohmann::json::array();
    for (const auto& m : state->messages)
      if (text(m.message, "appVendorCode") == vendor) list.push_back(m.message);
    return Reply::ok({{"messages", list}});
  });
  cloud.route("/api/v1/sysmsg-status", [state](const Recorded& rec) {
    const std::string vendor = text(dataOf(rec), "appVendorCode");
    std::lock_guard lock(state->mutex);
    std::string latest;
    for (const auto& m : state->messages)
      if (text(m.message, "appVendorCode") == vendor) latest = std::max(latest, text(m.message, "cts"));
    return Reply::ok({{"status", latest.empty() ? "0" : "1"}, {"latest", latest}});
  });
  cloud.route("/api/v1/sysmsg-gotone", [state](const Recorded& rec) {
    const std::string id = text(dataOf(rec), "msgid");
    std::lock_guard lock(state->mutex);
    for (const auto& m : state->messages)
      if (m.msgid == id) return Reply::ok({{"message", m.message}});
    return refused();
  });
  // The summary holds each camera's latest alarm; the survey every alarm of
  // the cameras the caller names under "deviceIds" (all without that key).
  cloud.route("/api/v1/alarms-summary", [state](const Recorded&) {
    std::lock_guard lock(state->mutex);
    nlohmann::json alarms = nlohmann::json::array();
    for (const auto& c : state->cameras)
      if (!c.alarms.empty()) alarms.push_back(c.alarms.back());
    return Reply::ok({{"alarms", alarms}});
  });
  cloud.route("/api/v1/alarms-survey", [state](const Recorded& rec) {
    const nlohmann::json& data = dataOf(rec);
    std::set<std::string> wanted;
    if (auto it = data.find("deviceIds"); it != data.end()) {
      // A present but non-array "deviceIds" is refused. Non-string entries are skipped, and an
      // empty array selects no camera, unlike an absent key, which selects all.
      if (!it->is_array()) return refused();
      for (const auto& id : *it)
        if (id.is_string()) wanted.insert(id.get<std::string>());
    }
    std::lock_guard lock(state->mutex);
    nlohmann::json alarms = nlohmann::json::array();
    for (const auto& c : state->cameras)
      if (data.find("deviceIds") == data.end() || wanted.contains(c.id))
        for (const auto& a : c.alarms) alarms.push_back(a);
    return Reply::ok({{"alarms", alarms}});
  });

  // A camera's centre. Battery doorbells send their type in the path.
  cloud.mount("/api/e0", "/api");
  // Registers one handler under the plain and the two typed prefixes, e.g.
  // "/api/e0/v1/5/alarms-list". It captures cloud by reference but runs only during serve().
  auto typed = [&cloud](const std::string& op, SimCloud::Handler handler) {
    for (const char* prefix : {"/api/e0/v1/", "/api/e0/v1/5/", "/api/e0/v1/6/"})
      cloud.route(prefix + op, handler);
  };
  auto keyed = [state](const nlohmann::json& data) -> CentreCamera* {
    CentreCamera* c = state->camera(data);
    // A camera is returned only if the access key matches exactly; a wrong key is treated the same
    // as an unknown camera.
    return c && text(data, "accessKey") == c->accessKey ? c : nullptr;
  };
  typed("alarms-calendar", [state, keyed](const Recorded& rec) {
    std::lock_guard lock(state->mutex);
    CentreCamera* c = keyed(dataOf(rec));
    if (!c) return refused();
    std::set<std::string> days;
    for (const auto& a : c->alarms) days.insert(text(a, "cdate"));
    // The std::set gives each day once, sorted ascending.
    return Reply::ok({{"cdates", days}});
  });
  typed("alarms-list", [state, keyed](const Recorded& rec) {
    const nlohmann::json& data = dataOf(rec);
    std::lock_guard lock(state->mutex);
    CentreCamera* c = keyed(data);
    const auto limit = data.find("limit");
    // Refused unless "limit" is an integer. A limit of 0 or less yields an empty list with cts "".
    if (!c || limit == data.end() || !limit->is_number_integer()) return refused();
    const std::string day = text(data, "cdate");
    nlohmann::json alarms = nlohmann::json::array();
    for (const auto& a : c->alarms)
      if (text(a, "cdate") == day && static_cast<std::int64_t>(alarms.size()) < limit->get<std::int64_t>())
        alarms.push_back(a);
    const std::string last = alarms.empty() ? std::string() : text(alarms.back(), "cts");
    return Reply::ok({{"alarms", alarms}, {"cts", last}, {"ctime", last}});
  });
  typed("alarms-remove", [state, keyed](const Recorded& rec) {
    const nlohmann::json& data = dataOf(rec);
    std::lock_guard lock(state->mutex);
    CentreCamera* c = keyed(data);
    const auto ctss = data.find("ctss");
    if (!c || ctss == data.end() || !ctss->is_array()) return refused();
    const std::string day = text(data, "cdate");
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& a : c->alarms)
      if (text(a, "cdate") != day || std::find(ctss->begin(), ctss->end(), a["cts"]) == ctss->end())
        kept.push_back(a);
    c->alarms = std::move(kept);
    return Reply::ok({{"value", true}});
  });
  typed("feedlogs-list", [state](const Recorded& rec) {
    const nlohmann::json& data = dataOf(rec);
    std::lock_guard lock(state->mutex);
    CentreCamera* c = state->camera(data);
    const auto ctime = data.find("ctime");
    // Feeding logs need only a known camera and a string "ctime", which is echoed back; no access
    // key is checked.
    if (!c || ctime == data.end() || !ctime->is_string()) return refused();
    return Reply::ok({{"feedLogs", c->feedLogs}, {"ctime", *ctime}});
  });
  cloud.route("/api/e0/v1/remove-share-rel", [state](const Recorded& rec) {
    const nlohmann::json& data = dataOf(rec);
    std::lock_guard lock(state->mutex);
    // Share removal changes no state; it only checks that the camera is known and "slaveUid" is
    // non-empty.
    if (!state->camera(data) || text(data, "slaveUid").empty()) return refused();
    return Reply::ok({{"value", true}});
  });
}

}  // namespace norvale::simcloud
