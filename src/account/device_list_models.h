/*
 * Declares the reply records of the device list, bind token and bind status operations as
 * cloud::ResultModel types, each giving its JSON keys through fields(). DevicesModel is the root
 * of the list: device, general-data and region entries stay raw JSON, invitations are
 * UserInviteModel entries that hold ShareSendReceiverModel items, groups are GroupsModel entries
 * that hold GroupDidModel slots, and pinned ids are plain texts. DeviceTokenModel serves the
 * bind-token reply, and DeviceBindStatus, which nests OriAccount, serves the bind states.
 */
#pragma once
// Reply records of the account service's device operations: the device list
// ("v3/device-list"), bind tokens ("v3/req-bind") and bind states
// ("v3/bind-status", "v3/check-bind"), with the group and sharing entries
// the list carries. Every field optional; JSON keys equal the names.
//
// The device, general-data and room entries of the list are kept as the
// service sent them (JSON objects): the device list manager reads them into
// its own records. Plain values; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cloud/result_model.h"

namespace norvale::account {

// Extra details carried inside one sharing entry: the device type and product name, both as texts.
struct ShareSendReceiverExtModel : cloud::ResultModel {
  std::optional<std::string> deviceType;
  std::optional<std::string> prodName;
  static constexpr auto fields() {
    using M = ShareSendReceiverExtModel;
    return std::make_tuple(cloud::field("deviceType", &M::deviceType),
                           cloud::field("prodName", &M::prodName));
  }
};

// One sharing entry between a sender and a receiver; every status, timestamp and id is kept as
// text, with no numeric conversion in this record.
struct ShareSendReceiverModel : cloud::ResultModel {
  std::optional<std::string> createTs, member, deviceId, sendStatus, senderName, senderUid, senderType,
      rcvStatus, receiverName, receiverUid, receiverType, url, inviteCode;
  // The default is a present text, so a record built in code, not read from a reply, also carries
  // "1" until something replaces it.
  std::optional<std::string> optStatus = std::string("1");  // an entry without one counts as active
  std::optional<std::string> validTs;
  // The extra details sit in a nested record under the "ext" key.
  std::optional<ShareSendReceiverExtModel> ext;
  static constexpr auto fields() {
    using M = ShareSendReceiverModel;
    using cloud::field;
    return std::make_tuple(field("createTs", &M::createTs), field("member", &M::member),
                           field("deviceId", &M::deviceId), field("sendStatus", &M::sendStatus),
                           field("senderName", &M::senderName), field("senderUid", &M::senderUid),
                           field("senderType", &M::senderType), field("rcvStatus", &M::rcvStatus),
                           field("receiverName", &M::receiverName), field("receiverUid", &M::receiverUid),
                           field("receiverType", &M::receiverType), field("url", &M::url),
                           field("inviteCode", &M::inviteCode), field("optStatus", &M::optStatus),
                           field("validTs", &M::validTs), field("ext", &M::ext));
  }
};

// The invitations of one device, as seen for one user id; the list itself is optional, apart from
// being empty.
struct UserInviteModel : cloud::ResultModel {
  std::optional<std::string> deviceId;
  std::optional<std::string> uid;
  std::optional<std::vector<ShareSendReceiverModel>> invites;
  static constexpr auto fields() {
    using M = UserInviteModel;
    return std::make_tuple(cloud::field("deviceId", &M::deviceId), cloud::field("uid", &M::uid),
                           cloud::field("invites", &M::invites));
  }
};

// One member of a group: a slot text paired with the device id that fills it.
struct GroupDidModel : cloud::ResultModel {
  std::optional<std::string> slot;
  std::optional<std::string> did;
  static constexpr auto fields() {
    using M = GroupDidModel;
    return std::make_tuple(cloud::field("slot", &M::slot), cloud::field("did", &M::did));
  }
};

// A named group of devices, keyed by the group id text, with its member slots.
struct GroupsModel : cloud::ResultModel {
  std::optional<std::string> groupid;
  std::optional<std::string> name;
  std::optional<std::vector<GroupDidModel>> dids;
  static constexpr auto fields() {
    using M = GroupsModel;
    return std::make_tuple(cloud::field("groupid", &M::groupid), cloud::field("name", &M::name),
                           cloud::field("dids", &M::dids));
  }
};

// The root of the device list reply; the first three lists keep each entry as raw JSON for the
// device list manager to read, and the rest map into the records above.
struct DevicesModel : cloud::ResultModel {
  std::optional<std::vector<cloud::Json>> conDevices;
  std::optional<std::vector<cloud::Json>> devGenerals;
  std::optional<std::vector<cloud::Json>> regions;
  std::optional<std::vector<UserInviteModel>> invites;
  std::optional<std::vector<GroupsModel>> devGroups;
  // Pinned devices come as a plain list of id texts.
  std::optional<std::vector<std::string>> devPinners;
  static constexpr auto fields() {
    using M = DevicesModel;
    return std::make_tuple(cloud::field("conDevices", &M::conDevices),
                           cloud::field("devGenerals", &M::devGenerals), cloud::field("regions", &M::regions),
                           cloud::field("invites", &M::invites), cloud::field("devGroups", &M::devGroups),
                           cloud::field("devPinners", &M::devPinners));
  }
};

// The bind token, with its lifetime as a 64-bit integer named in seconds.
struct DeviceTokenModel : cloud::ResultModel {
  std::optional<std::string> token;
  std::optional<std::int64_t> expireSec;
  static constexpr auto fields() {
    using M = DeviceTokenModel;
    return std::make_tuple(cloud::field("token", &M::token), cloud::field("expireSec", &M::expireSec));
  }
};

// The account named in a bind state, by user id and user name.
struct OriAccount : cloud::ResultModel {
  std::optional<std::string> uid;
  std::optional<std::string> username;
  static constexpr auto fields() {
    using M = OriAccount;
    return std::make_tuple(cloud::field("uid", &M::uid), cloud::field("username", &M::username));
  }
};

// The bind state of one device: its id, the account in the reply, and a 64-bit return code kept as
// sent.
struct DeviceBindStatus : cloud::ResultModel {
  std::optional<std::string> deviceId;
  std::optional<OriAccount> oriAccount;
  std::optional<std::int64_t> retCode;
  static constexpr auto fields() {
    using M = DeviceBindStatus;
    return std::make_tuple(cloud::field("deviceId", &M::deviceId), cloud::field("oriAccount", &M::oriAccount),
                           cloud::field("retCode", &M::retCode));
  }
};

}  // namespace norvale::account
