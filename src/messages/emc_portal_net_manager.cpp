/*
 * Forwards each portal request straight to OperationSender, with a data block built at the call.
 * There is no device lookup, so no request fails before it is sent. Unlike the device calls, no
 * target pair is passed.
 */
#include "messages/emc_portal_net_manager.h"

#include <utility>

#include "devices/operation_data.h"
#include "foundation/app_utils.h"

namespace norvale::messages {

using Op = cloud::CloudOp;
using cloud::OperationSender;

EmcPortalNetManager& EmcPortalNetManager::shared() {
  static EmcPortalNetManager instance;
  return instance;
}

void EmcPortalNetManager::fetchSystemMessageStatus(cloud::RecordDone<SystemMsgStatusModel> complete) {
  // The vendor code is read again at every call, never kept.
  OperationSender::send<Op::fetchSystemMessageStatus>(
      devices::operationData<Op::fetchSystemMessageStatus>(AppUtils::appVendorCode()), std::move(complete));
}

void EmcPortalNetManager::fetchSystemMessageList(cloud::RecordDone<SystemMsgListModel> complete) {
  OperationSender::send<Op::fetchSystemMessageList>(
      devices::operationData<Op::fetchSystemMessageList>(AppUtils::appVendorCode()), std::move(complete));
}

void EmcPortalNetManager::fetchAlarmsSummary(cloud::RecordDone<AlarmsModel> complete) {
  // An empty JSON object, not a null value, is sent as the data block.
  OperationSender::send<Op::fetchAlarmsSummary>(cloud::OrderedJson::object(), std::move(complete));
}

void EmcPortalNetManager::fetchAlarmsSurvey(cloud::OrderedJson params,
                                            cloud::RecordDone<AlarmsModel> complete) {
  OperationSender::send<Op::fetchAlarmsSurvey>(std::move(params), std::move(complete));
}

void EmcPortalNetManager::systemMessageGotone(const std::string& msgid,
                                              cloud::RecordDone<SysMsgGoModel> complete) {
  // The message id alone makes up the data block.
  OperationSender::send<Op::systemMessageGotone>(devices::operationData<Op::systemMessageGotone>(msgid),
                                                 std::move(complete));
}

}  // namespace norvale::messages
