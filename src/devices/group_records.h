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

#include "account/device_list_models.h"
#include "cloud/json_mapping.h"
#include "cloud/result_model.h"
#include "devices/device_enums.h"

namespace norvale::devices {

using cloud::field;

// The group and invitation entries are the account client's own records.
using account::GroupDidModel;
using account::GroupsModel;
using account::ShareSendReceiverExtModel;
using account::ShareSendReceiverModel;
using account::UserInviteModel;

// An entry's sendStatus read as InviteStatus ("0" when absent), WaitingReceive
// when it matches none.
InviteStatus senderStatus(const ShareSendReceiverModel& entry);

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
