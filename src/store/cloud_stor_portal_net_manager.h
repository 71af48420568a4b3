#pragma once
// CloudStorPortalNetManager: the per-camera cloud-recording client. Lists a
// day's recording groups and the days with recordings, and removes
// recordings, at the cloud-recording service of the camera's data centre;
// the "Local" variants send the same paths to the camera's own memory-card
// service, unsigned, since that host is outside the cloud.
//
// Hosts and time-zone values are looked up anew at every call: the recording
// host from the device list's summary (else, for a device without one, from
// the cached order list), the card host from the camera's settings (a battery
// camera's from its base station's local address). A missing host, or a
// recording host that is not https, completes at once on the calling thread
// with "camera info error" and sends nothing. Looking an unknown id up leaves
// an empty record for it in the device list manager.
//
// Every other completion runs once, on the main thread, as the shared sender
// delivers it (none on a session-ending 1008).
//
// Threads: any; no state of its own.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/base_net_manager.h"
#include "cloud/result_model.h"
#include "store/cloud_recording_records.h"

namespace norvale::store {

class CloudStorPortalNetManager : public cloud::BaseNetManager {
 public:
  template <class R>
  using RecordComplete = std::function<void(std::shared_ptr<R>, std::optional<cloud::ErrorModel>)>;
  using ErrorComplete = std::function<void(std::optional<cloud::ErrorModel>)>;
  using Key = std::optional<std::string>;

  static CloudStorPortalNetManager& shared();

  void getVideoList(const std::string& deviceId, const Key& acessKey, double dayStartTs, double dayEndTs,
                    RecordComplete<CloudStorageGroupModel> complete);
  void getVideoList_ex(const std::string& masterId, const std::string& deviceId, const Key& acessKey,
                       double dayStartTs, double dayEndTs, RecordComplete<CloudStorageGroupModel> complete);
  void getGroupVideoCalendar(const std::string& deviceId, const Key& acessKey,
                             RecordComplete<GroupCalendarModel> complete);
  void getGroupVideoCalendar_ex(const std::string& masterId, const std::string& deviceId, const Key& acessKey,
                                RecordComplete<GroupCalendarModel> complete);
  void deleteVideoList(const std::string& deviceId, const Key& acessKey, const CloudStorageDeleModel& start,
                       const CloudStorageDeleModel& end, const CloudStorageDeleRealDayModel& relDays,
                       ErrorComplete complete);
  // `localAddress` goes only into the "proxy" query item.
  void getLocalVideoList(const std::string& deviceId, const Key& acessKey, double dayStartTs, double dayEndTs,
                         const std::string& localAddress, RecordComplete<CloudStorageGroupModel> complete);
  void getLocalGroupVideoCalendar(const std::string& deviceId, const Key& acessKey,
                                  RecordComplete<GroupCalendarModel> complete);
  void deleteLocalVideoList(const std::string& deviceId, const Key& acessKey,
                            const CloudStorageDeleModel& start, const CloudStorageDeleModel& end,
                            const CloudStorageDeleRealDayModel& relDays, ErrorComplete complete);
  void deleteBatteryCamLocalVideoList(const std::string& deviceId, const Key& acessKey,
                                      const std::optional<std::vector<BatteryCamDeleModel>>& deleteList,
                                      ErrorComplete complete);

 private:
  std::optional<std::string> deviceCloudStorUrl(const std::string& deviceId) const;
  std::optional<std::string> deviceLocalIpUrl(const std::string& deviceId) const;
  std::string deviceTzValue(const std::string& deviceId) const;
};

}  // namespace norvale::store
