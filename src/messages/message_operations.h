#pragma once
// The reply records of the message-centre rows of the operation table
// (cloud/cloud_operations.h). The diagnosis probe is a status row and needs
// none.
#include "camera/feed_records.h"
#include "cloud/cloud_operations.h"
#include "cloud/result_model.h"
#include "messages/alarm_records.h"
#include "messages/system_message_records.h"

namespace norvale::cloud {

NORVALE_OPERATION_REPLY(fetchSystemMessageStatus, messages::SystemMsgStatusModel)
NORVALE_OPERATION_REPLY(fetchSystemMessageList, messages::SystemMsgListModel)
NORVALE_OPERATION_REPLY(fetchAlarmsSummary, messages::AlarmsModel)
NORVALE_OPERATION_REPLY(fetchAlarmsSurvey, messages::AlarmsModel)
NORVALE_OPERATION_REPLY(systemMessageGotone, messages::SysMsgGoModel)
NORVALE_OPERATION_REPLY(fetchAlarmsCalendar, messages::AlarmsCalendarModel)
NORVALE_OPERATION_REPLY(fetchAlarmList, messages::AlarmListModel)
NORVALE_OPERATION_REPLY(deleteAlarmsMessage, SuccessResultModel)
NORVALE_OPERATION_REPLY(fetchFeedLogs, camera::feedLogsModel)
NORVALE_OPERATION_REPLY(removeShareRel, SuccessResultModel)

}  // namespace norvale::cloud
