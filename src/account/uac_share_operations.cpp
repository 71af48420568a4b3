// The sharing, cloud-group and pin operations of UACAccountOperations.
#include <utility>

#include "account/uac_account_operations.h"

namespace norvale::account {
namespace {

using cloud::OrderedJson;

// Builds a request's data block as a JSON object whose values are all strings, inserting entries
// in the order given. An empty argument is sent as "", not left out. A key given twice keeps the
// later value, because the second assignment overwrites the first.
OrderedJson dataBlock(std::initializer_list<std::pair<const char*, std::string>> entries) {
  OrderedJson data = OrderedJson::object();
  for (const auto& [key, value] : entries) data[key] = value;
  return data;
}

// The caller's block as given; anything but an object (none, say) is the empty block.
OrderedJson callerBlock(OrderedJson data) {
  return data.is_object() ? std::move(data) : OrderedJson::object();
}

}  // namespace

// These are record operations: the reply decodes into the model paired with the operation and
// reaches complete with it. The status operations below (sendStatus) give complete only an
// optional error.
void UACAccountOperations::shareCamera(const std::string& deviceId,
                                       RecordDone<ShareCameraModel> complete) const {
  cloud::OperationSender::send<UacOp::shareCamera>(dataBlock({{"deviceId", deviceId}}), std::move(complete));
}
void UACAccountOperations::getShareInvitesInfo(const std::string& deviceId,
                                               RecordDone<ShareUserInviteModel> complete) const {
  cloud::OperationSender::send<UacOp::getShareInvitesInfo>(dataBlock({{"deviceId", deviceId}}),
                                                           std::move(complete));
}
// bindInviteCamera is keyed by the invite code alone, with no device id. Every other share-entry
// call here identifies the device by deviceId.
void UACAccountOperations::bindInviteCamera(const std::string& inviteCode, Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::bindInviteCamera>(dataBlock({{"inviteCode", inviteCode}}),
                                                              std::move(complete));
}
void UACAccountOperations::unbindInvitedCamera(const std::string& deviceId, Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::unbindInvitedCamera>(dataBlock({{"deviceId", deviceId}}),
                                                                 std::move(complete));
}
// deleteShareEntry removes one invite of a device, naming it by both deviceId and inviteCode.
// deleteShareAll below needs only the device.
void UACAccountOperations::deleteShareEntry(const std::string& deviceId, const std::string& inviteCode,
                                            Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::deleteShareEntry>(
      dataBlock({{"deviceId", deviceId}, {"inviteCode", inviteCode}}), std::move(complete));
}
void UACAccountOperations::deleteShareAll(const std::string& deviceId, Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::deleteShareAll>(dataBlock({{"deviceId", deviceId}}),
                                                            std::move(complete));
}
// Disable and enable name the share by device and receiver uid, so one receiver can be toggled
// without touching the device's other shares.
void UACAccountOperations::disableShareEntry(const std::string& deviceId, const std::string& receiverUid,
                                             Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::disableShareEntry>(
      dataBlock({{"deviceId", deviceId}, {"receiverUid", receiverUid}}), std::move(complete));
}
void UACAccountOperations::enableShareEntry(const std::string& deviceId, const std::string& receiverUid,
                                            Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::enableShareEntry>(
      dataBlock({{"deviceId", deviceId}, {"receiverUid", receiverUid}}), std::move(complete));
}

// The newer share calls forward a block the caller built, checking only that it is an object.
// Whatever keys it holds go out as they are, and a non-object such as an array becomes {} instead
// of being wrapped.
void UACAccountOperations::createNewShare(OrderedJson data,
                                          RecordDone<ShareSendReceiverModel> complete) const {
  cloud::OperationSender::send<UacOp::createNewShare>(callerBlock(std::move(data)), std::move(complete));
}
void UACAccountOperations::modifyNewShare(OrderedJson data, Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::modifyNewShare>(callerBlock(std::move(data)),
                                                            std::move(complete));
}
void UACAccountOperations::delNewShare(OrderedJson data, Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::delNewShare>(callerBlock(std::move(data)), std::move(complete));
}
void UACAccountOperations::receiveNewShare(OrderedJson data, Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::receiveNewShare>(callerBlock(std::move(data)),
                                                             std::move(complete));
}
void UACAccountOperations::delReceiveNewShare(OrderedJson data, Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::delReceiveNewShare>(callerBlock(std::move(data)),
                                                                std::move(complete));
}
// getShareSendInfo and getShareReceiveInfo go through sendList, so complete receives a vector of
// ShareSendReceiverModel. createNewShare decodes the same model as a single record.
void UACAccountOperations::getShareSendInfo(OrderedJson data,
                                            UacListCompletion<ShareSendReceiverModel> complete) const {
  cloud::OperationSender::sendList<UacOp::getShareSendInfo>(callerBlock(std::move(data)),
                                                            std::move(complete));
}
void UACAccountOperations::getShareReceiveInfo(OrderedJson data,
                                               UacListCompletion<ShareSendReceiverModel> complete) const {
  cloud::OperationSender::sendList<UacOp::getShareReceiveInfo>(callerBlock(std::move(data)),
                                                               std::move(complete));
}

// The cloud-group calls address a group by groupid, except addQuadGroup, which sends only the new
// name.
void UACAccountOperations::addQuadGroup(const std::string& name, Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::addQuadGroup>(dataBlock({{"name", name}}), std::move(complete));
}
void UACAccountOperations::deleQuadGroup(const std::string& groupid, Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::deleQuadGroup>(dataBlock({{"groupid", groupid}}),
                                                           std::move(complete));
}
// syncQuadGroup is the only call here whose block is not flat strings: recordToJson turns the
// whole GroupsModel into JSON, and it goes under the single key "group".
void UACAccountOperations::syncQuadGroup(const GroupsModel& group, Done complete) const {
  OrderedJson data = OrderedJson::object();
  data["group"] = cloud::recordToJson(group);
  cloud::OperationSender::sendStatus<UacOp::syncQuadGroup>(std::move(data), std::move(complete));
}
// The parameters come as (name, groupid), but the block inserts groupid first, so callers must not
// rely on the two orders matching.
void UACAccountOperations::renameQuadGroup(const std::string& name, const std::string& groupid,
                                           Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::renameQuadGroup>(
      dataBlock({{"groupid", groupid}, {"name", name}}), std::move(complete));
}
// slot is sent as a string, like every dataBlock value. Adding names the slot and the device id;
// removing (below) names only the slot.
void UACAccountOperations::QuadGroupaddDevice(const std::string& slot, const std::string& did,
                                              const std::string& groupid, Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::QuadGroupaddDevice>(
      dataBlock({{"groupid", groupid}, {"slot", slot}, {"did", did}}), std::move(complete));
}
void UACAccountOperations::QuadGroupDeleDevice(const std::string& slot, const std::string& groupid,
                                               Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::QuadGroupDeleDevice>(
      dataBlock({{"groupid", groupid}, {"slot", slot}}), std::move(complete));
}
// Pins are keyed by the device id alone, and adding and removing send the same block shape.
void UACAccountOperations::pinnerAdd(const std::string& did, Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::pinnerAdd>(dataBlock({{"did", did}}), std::move(complete));
}
void UACAccountOperations::pinnerDel(const std::string& did, Done complete) const {
  cloud::OperationSender::sendStatus<UacOp::pinnerDel>(dataBlock({{"did", did}}), std::move(complete));
}

}  // namespace norvale::account
