#pragma once
// A push notification of the event message centre: the push service's "aps"
// member with the alert's title and body, and the centre's own members, among
// them the action code under "type" (EMCAction). Also MessageBody, an event
// name with its context. Every member may be missing; the download address is
// read only under its service spelling "downwloadUrl". Plain values; any
// thread.
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "cloud/result_model.h"

namespace norvale::messages {

using cloud::field;

enum class EMCAction {
  EMC_WARN_CHARGE_FULL,
  EMC_WARN_POWER_LOW,
  EMC_WARN_TAMPER,
  EMC_ALERT,
  EMC_CAM_ROM,
  EMC_SYSTEM_MSG,
  EMC_KICK_OUT,
  EMC_CALL_OUT,
  EMC_NONE,
};
// Exactly one of the nine codes ("4020", ..., "404"); none otherwise.
std::optional<EMCAction> emcActionFromRaw(std::string_view raw);
std::string_view rawValue(EMCAction value);

struct ApnsAlertModel : cloud::ResultModel {
  std::optional<std::string> body;
  std::optional<std::string> title;
  static constexpr auto fields() {
    return std::make_tuple(field("body", &ApnsAlertModel::body), field("title", &ApnsAlertModel::title));
  }
};

struct ApsModel : cloud::ResultModel {
  std::optional<ApnsAlertModel> alert;
  static constexpr auto fields() { return std::make_tuple(field("alert", &ApsModel::alert)); }
};

struct ApnsModel : cloud::ResultModel {
  std::optional<ApsModel> aps;
  std::optional<std::string> type;
  std::optional<std::string> msgid;
  std::optional<std::string> releaseNoteUrl;
  std::optional<std::string> priority;
  std::optional<std::string> downwloadUrl;
  std::optional<std::string> did;
  std::optional<std::string> version;
  std::optional<std::string> cdate;

  static constexpr auto fields() {
    using M = ApnsModel;
    return std::make_tuple(field("aps", &M::aps), field("type", &M::type), field("msgid", &M::msgid),
                           field("releaseNoteUrl", &M::releaseNoteUrl), field("priority", &M::priority),
                           field("downwloadUrl", &M::downwloadUrl), field("did", &M::did),
                           field("version", &M::version), field("cdate", &M::cdate));
  }

  // The action of `type`; EMC_NONE when it is missing or no code.
  EMCAction alertType() const;
};

// Not a reply record: mapped on its own, never decoded by the sender.
struct MessageBody {
  std::optional<std::string> event;
  std::optional<std::string> context;
  static constexpr auto fields() {
    return std::make_tuple(field("event", &MessageBody::event), field("context", &MessageBody::context));
  }
};

}  // namespace norvale::messages
