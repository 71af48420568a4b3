/*
 * Each public call builds its operation's data block with operationData and hands it to run. run
 * looks up the camera's message-centre address and then either completes at once with an error or
 * sends through the shared sender, with the address and device id as the target. Failures before
 * sending and replies both reach the same completion, so a caller handles one path.
 */
#include "messages/emc_net_manager.h"

#include <utility>

#include "cloud/base_net_manager.h"
#include "devices/devices_manager.h"
#include "devices/operation_data.h"

namespace norvale::messages {

using Op = cloud::CloudOp;
using devices::operationData;

EMCNetManager& EMCNetManager::shared() {
  // The instance is bound to the shared device list on the first call and keeps that reference for
  // the rest of the program.
  static EMCNetManager instance(devices::DevicesManager::sharedInstance());
  return instance;
}

std::optional<std::string> EMCNetManager::deviceEmcUrl(const std::string& deviceId) const {
  // A missing summary and a summary without emcUrl both give none.
  auto summary = devices_.cameraSummary(deviceId);
  if (!summary) return std::nullopt;
  return summary->emcUrl;
}

template <cloud::CloudOp Op>
void EMCNetManager::run(const std::string& deviceId, cloud::OrderedJson data,
                        cloud::RecordDone<cloud::OperationReplyT<Op>> complete) {
  auto host = deviceEmcUrl(deviceId);
  // The error completion runs synchronously with a null record and the no-such-device error of a
  // fresh BaseNetManager; returning here keeps the request from going out.
  if (!host) return complete(nullptr, cloud::BaseNetManager().noSuchDeviceError());
  // The host moves into the target; deviceId is copied, because the caller's string is only
  // borrowed.
  cloud::OperationSender::send<Op>(std::move(data), std::move(complete), {std::move(*host), deviceId});
}

void EMCNetManager::fetchAlarmsCalendar(const std::string& deviceId, const std::string& tzValue,
                                        const std::string& accessKey,
                                        cloud::RecordDone<AlarmsCalendarModel> complete) {
  // The data builder takes tzValue, deviceId and accessKey in that order, not in this method's
  // parameter order.
  run<Op::fetchAlarmsCalendar>(deviceId, operationData<Op::fetchAlarmsCalendar>(tzValue, deviceId, accessKey),
                               std::move(complete));
}

void EMCNetManager::fetchAlarmList(const std::string& deviceId, const std::string& accessKey,
                                   const std::string& tzValue, std::int64_t today, std::int64_t todayFirst,
                                   std::int64_t ctime, const std::string& cdate, std::int64_t limit,
                                   cloud::RecordDone<AlarmListModel> complete) {
  // operationData's argument order (device, key, zone, cdate, limit, then the three times) differs
  // from this method's. A change must follow the builder's order.
  run<Op::fetchAlarmList>(
      deviceId,
      operationData<Op::fetchAlarmList>(deviceId, accessKey, tzValue, cdate, limit, today, todayFirst, ctime),
      std::move(complete));
}

void EMCNetManager::deleteAlarmsMessage(const std::string& deviceId, const std::string& accessKey,
                                        const std::string& cdate, const std::vector<std::string>& ctss,
                                        const std::string& devTzName,
                                        cloud::RecordDone<cloud::SuccessResultModel> complete) {
  // All ctss values go in one request, under the single cdate.
  run<Op::deleteAlarmsMessage>(
      deviceId, operationData<Op::deleteAlarmsMessage>(deviceId, accessKey, cdate, ctss, devTzName),
      std::move(complete));
}

void EMCNetManager::fetchFeedLogs(const std::string& deviceId, const std::string& ctime,
                                  cloud::RecordDone<camera::feedLogsModel> complete) {
  // The builder takes ctime first, then the device id.
  run<Op::fetchFeedLogs>(deviceId, operationData<Op::fetchFeedLogs>(ctime, deviceId), std::move(complete));
}

void EMCNetManager::removeShareRel(const std::string& deviceId, const std::string& slaveUid,
                                   cloud::RecordDone<cloud::SuccessResultModel> complete) {
  // This call also goes to the camera's message-centre address, so a camera without one fails here
  // too.
  run<Op::removeShareRel>(deviceId, operationData<Op::removeShareRel>(deviceId, slaveUid),
                          std::move(complete));
}

}  // namespace norvale::messages
