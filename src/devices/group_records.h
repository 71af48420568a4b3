#pragma once
// The device list's further records: quad-screen groups (GroupsModel,
// GroupDidModel), sharing invitations (UserInviteModel with its
// ShareSendReceiverModel entries, ShareUserInviteModel) and home regions
// (RegionModel). JSON keys are the field names exactly ("groupid",
// "userinvite" all lower case); every field optional. Plain values filled by
// the field mapping; read from any thread once published.
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cloud/json_mapping.h"
#include "cloud/result_model.h"
#include "devices/device_enums.h"

namespace norvale::devices {

using cloud::field;

struct GroupDidModel : cloud::ResultModel {
  std::optional<std::string> slot;
  std::optional<std::string> did;
  static constexpr auto fields() {
    return std::make_tuple(field("slot", &GroupDidModel::slot), field("did", &GroupDidModel::did));
  }
};

struct GroupsModel : cloud::ResultModel {
  std::optional<std::string> groupid;
  std::optional<std::string> name;
  std::optional<std::vector<GroupDidModel>> dids;
  static constexpr auto fields() {
    return std::make_tuple(field("groupid", &GroupsModel::groupid), field("name", &GroupsModel::name),
                           field("dids", &GroupsModel::dids));
  }
};

struct ShareSendReceiverExtModel : cloud::ResultModel {
  std::optional<std::string> deviceType;
  std::optional<std::string> prodName;
  static constexpr auto fields() {
    using M = ShareSendReceiverExtModel;
    return std::make_tuple(field("deviceType", &M::deviceType), field("prodName", &M::prodName));
  }
};

struct ShareSendReceiverModel : cloud::ResultModel {
  std::optional<std::string> createTs, member, deviceId, sendStatus, senderName, senderUid, senderType,
      rcvStatus, receiverName, receiverUid, receiverType, url, inviteCode, optStatus, validTs;
  std::optional<ShareSendReceiverExtModel> ext;
  static constexpr auto fields() {
    using M = ShareSendReceiverModel;
    return std::make_tuple(field("createTs", &M::createTs), field("member", &M::member),
                           field("deviceId", &M::deviceId), field("sendStatus", &M::sendStatus),
                           field("senderName", &M::senderName), field("senderUid", &M::senderUid),
                           field("senderType", &M::senderType), field("rcvStatus", &M::rcvStatus),
                           field("receiverName", &M::receiverName), field("receiverUid", &M::receiverUid),
                           field("receiverType", &M::receiverType), field("url", &M::url),
                           field("inviteCode", &M::inviteCode), field("optStatus", &M::optStatus),
                           field("validTs", &M::validTs), field("ext", &M::ext));
  }
  // sendStatus read as InviteStatus ("0" when absent), WaitingReceive when it matches none.
  InviteStatus senderStatus() const;
};

struct UserInviteModel : cloud::ResultModel {
  std::optional<std::string> deviceId;
  std::optional<std::string> uid;
  std::optional<std::vector<ShareSendReceiverModel>> invites;
  static constexpr auto fields() {
    using M = UserInviteModel;
    return std::make_tuple(field("deviceId", &M::deviceId), field("uid", &M::uid),
                           field("invites", &M::invites));
  }
};

// Reply of the per-device invitation query.
struct ShareUserInviteModel : cloud::ResultModel {
  std::optional<UserInviteModel> userinvite;
  static constexpr auto fields() {
    return std::make_tuple(field("userinvite", &ShareUserInviteModel::userinvite));
  }
};

struct RegionModel : cloud::ResultModel {
  std::optional<std::string> homeId;
  std::optional<std::string> homeName;
  std::optional<std::string> rooms;  // one text, not a list
  std::optional<std::string> roomId;
  std::optional<std::string> roomName;
  std::optional<std::vector<std::string>> deviceIds;
  static constexpr auto fields() {
    using M = RegionModel;
    return std::make_tuple(field("homeId", &M::homeId), field("homeName", &M::homeName),
                           field("rooms", &M::rooms), field("roomId", &M::roomId),
                           field("roomName", &M::roomName), field("deviceIds", &M::deviceIds));
  }
};

}  // namespace norvale::devices
