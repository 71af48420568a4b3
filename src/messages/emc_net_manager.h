#pragma once
// Client of a camera's event message centre, whose base URL is the `emcUrl`
// of the camera's summary in the device list, looked up at every call (an
// unknown id leaves an empty record in the device list). A camera without
// that address fails at once, on the calling thread and before the call
// returns, with "camera info error"; nothing is sent. An empty address is
// still an address: the request goes out and its failure comes back from the
// request core. The alarm and feeding paths are rewritten for the camera's
// type; removing a share relation is not.
//
// Values go into the data block unchecked, each in the JSON kind of its
// argument (the two `ctime` arguments differ: a number for the alarm list, a
// text for the feeding log). Completions come once, on the main thread, from
// the one sender (none after a 1008 sign-out).
//
// Threads: the main thread, as the shared sender; the device list is read
// through its own lock.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "camera/feed_records.h"
#include "cloud/json_mapping.h"
#include "cloud/operation_sender.h"
#include "messages/message_operations.h"

namespace norvale::devices {
class DevicesManager;
}

namespace norvale::messages {

class EMCNetManager {
 public:
  // The one client, over DevicesManager::sharedInstance(); there is no other.
  static EMCNetManager& shared();

  void fetchAlarmsCalendar(const std::string& deviceId, const std::string& tzValue,
                           const std::string& accessKey, cloud::RecordDone<AlarmsCalendarModel> complete);
  void fetchAlarmList(const std::string& deviceId, const std::string& accessKey, const std::string& tzValue,
                      std::int64_t today, std::int64_t todayFirst, std::int64_t ctime,
                      const std::string& cdate, std::int64_t limit,
                      cloud::RecordDone<AlarmListModel> complete);
  void deleteAlarmsMessage(const std::string& deviceId, const std::string& accessKey,
                           const std::string& cdate, const std::vector<std::string>& ctss,
                           const std::string& devTzName,
                           cloud::RecordDone<cloud::SuccessResultModel> complete);
  void fetchFeedLogs(const std::string& deviceId, const std::string& ctime,
                     cloud::RecordDone<camera::feedLogsModel> complete);
  void removeShareRel(const std::string& deviceId, const std::string& slaveUid,
                      cloud::RecordDone<cloud::SuccessResultModel> complete);

 private:
  explicit EMCNetManager(devices::DevicesManager& devices) : devices_(devices) {}
  // The camera's message-centre address; none without a summary or emcUrl.
  std::optional<std::string> deviceEmcUrl(const std::string& deviceId) const;
  template <cloud::CloudOp Op>
  void run(const std::string& deviceId, cloud::OrderedJson data,
           cloud::RecordDone<cloud::OperationReplyT<Op>> complete);

  devices::DevicesManager& devices_;
};

}  // namespace norvale::messages
