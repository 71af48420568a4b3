#pragma once
// Client of the message-centre portal, the account-wide side of the event
// message centre: system-message status, list and single message, and the
// account's alarm summary and survey. Every request goes to NetAPI's portal
// base URL through the one sender (cloud::OperationSender), which delivers
// each completion once on the main thread (none after a 1008 sign-out).
// Arguments are sent as given, unchecked. No state of its own.
//
// Threads: the main thread, as the shared sender.
#include <string>

#include "cloud/json_mapping.h"
#include "cloud/operation_sender.h"
#include "messages/message_operations.h"

namespace norvale::messages {

class EmcPortalNetManager {
 public:
  static EmcPortalNetManager& shared();

  // "v1/sysmsg-status" with the vendor code read at the call.
  void fetchSystemMessageStatus(cloud::RecordDone<SystemMsgStatusModel> complete);
  // "v1/sysmsg-list" with the vendor code read at the call.
  void fetchSystemMessageList(cloud::RecordDone<SystemMsgListModel> complete);
  // "v1/alarms-summary" with an empty data block.
  void fetchAlarmsSummary(cloud::RecordDone<AlarmsModel> complete);
  // "v1/alarms-survey" with the caller's object as the data block.
  void fetchAlarmsSurvey(cloud::OrderedJson params, cloud::RecordDone<AlarmsModel> complete);
  // "v1/sysmsg-gotone" for one message id.
  void systemMessageGotone(const std::string& msgid, cloud::RecordDone<SysMsgGoModel> complete);
};

}  // namespace norvale::messages
