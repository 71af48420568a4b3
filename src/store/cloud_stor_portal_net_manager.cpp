/*
 * Builds each cloud-recording or memory-card request body with operationData, picks a host for it
 * and hands both to the shared OperationSender. Replies that carry a record go through sendRecord;
 * removals, whose completion takes only an error, go through sendStatus. Cloud operations take
 * their host from deviceCloudStorUrl and the Local ones from deviceLocalIpUrl. Every body except
 * the local list and the local calendar also carries deviceTzValue. An absent access key goes out
 * as an empty string.
 */
#include "store/cloud_stor_portal_net_manager.h"

#include "cloud/net_api.h"
#include "cloud/operation_sender.h"
#include "devices/devices_manager.h"
#include "devices/operation_data.h"
#include "devices/play_view_data_manager.h"
#include "foundation/app_variable.h"
#include "store/store_operations.h"

namespace norvale::store {

namespace {

using cloud::CloudOp;
using devices::operationData;

// An empty string counts as absent, so an empty card URL or station IP is treated as a missing
// host rather than used as one.
std::optional<std::string> present(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  return text;
}

// A record row: at once with the missing-host error, else through the one sender.
template <CloudOp Op>
void sendRecord(const std::optional<std::string>& host, const std::string& deviceId, cloud::OrderedJson data,
                cloud::RecordDone<cloud::OperationReplyT<Op>> complete, cloud::QueryItems query = {}) {
  // Returning the completion's call ends the function before any send. A temporary BaseNetManager
  // is built only to produce the error value, and the reply pointer is null.
  if (!host) return complete(nullptr, cloud::BaseNetManager().noSuchDeviceError());
  // The host, device id and query items form the send's target. The query is empty for every
  // caller except the local video list's proxy item.
  cloud::OperationSender::send<Op>(std::move(data), std::move(complete), {*host, deviceId, std::move(query)});
}

// This is the same guard as sendRecord, for operations whose completion takes only an error; it
// never passes query items.
template <CloudOp Op>
void sendStatus(const std::optional<std::string>& host, const std::string& deviceId, cloud::OrderedJson data,
                cloud::StatusDone complete) {
  if (!host) return complete(cloud::BaseNetManager().noSuchDeviceError());
  cloud::OperationSender::sendStatus<Op>(std::move(data), std::move(complete), {*host, deviceId, {}});
}

}  // namespace

CloudStorPortalNetManager& CloudStorPortalNetManager::shared() {
  // The instance is allocated once and never freed. The language runs a function-local static's
  // initialiser only once, even when several threads make the first call.
  static CloudStorPortalNetManager* instance = new CloudStorPortalNetManager();
  return *instance;
}

std::optional<std::string> CloudStorPortalNetManager::deviceCloudStorUrl(const std::string& deviceId) const {
  std::optional<std::string> url;
  // A summary always wins, even when its cloudStorUrl is absent. The cached order list is read
  // only for a device with no summary at all.
  if (auto summary = devices::DevicesManager::sharedInstance().cameraSummary(deviceId)) {
    url = summary->cloudStorUrl;
  } else if (auto orders = AppVariable::sharedInstance().cloudOrdersModel()) {
    url = orders->devCloudStorUrl(deviceId);
  }
  // The request carries the account's token: only to an https host.
  if (!url || !cloud::isHttpsUrl(*url)) return std::nullopt;
  return url;
}

std::optional<std::string> CloudStorPortalNetManager::deviceLocalIpUrl(const std::string& deviceId) const {
  auto& devices = devices::DevicesManager::sharedInstance();
  auto camera = devices.cameraInfo(deviceId);
  // While the play view uses the card's remote URL, every camera, battery ones included, takes
  // remoteTFUrl from its own localStorConfig.
  if (devices::PlayViewDataManager::sharedInstance().isUsingTfLcalURL())
    return camera && camera->localStorConfig ? present(camera->localStorConfig->remoteTFUrl) : std::nullopt;
  // The device type picks the route. A station battery camera or doorbell is reached through its
  // base station's address, not its own card settings.
  const auto type = devices.cameraInfomation(deviceId)->deviceType();
  if (type == DeviceModeType::stationBattery || type == DeviceModeType::stationDoorbell) {
    auto station = devices.cameraInfo(devices.batteryGetParrentDId(deviceId).value_or(""));
    if (!station || !station->networkConfig) return std::nullopt;
    auto ip = present(station->networkConfig->localIp);
    if (!ip) return std::nullopt;
    return "http://" + *ip + "/api";
  }
  // Other cameras use their card's playUrlRoot as given; an empty value counts as missing.
  return camera && camera->localStorConfig ? present(camera->localStorConfig->playUrlRoot) : std::nullopt;
}

std::string CloudStorPortalNetManager::deviceTzValue(const std::string& deviceId) const {
  // The camera's own time-zone setting wins, then the order list's devTzValue for the device, then
  // the fixed text "480". The result is always text.
  auto camera = devices::DevicesManager::sharedInstance().cameraInfomation(deviceId)->camera();
  if (camera && camera->timeConfig && camera->timeConfig->tzValue) return *camera->timeConfig->tzValue;
  if (auto orders = AppVariable::sharedInstance().cloudOrdersModel())
    if (auto tz = orders->devTzValue(deviceId)) return *tz;
  return "480";
}

void CloudStorPortalNetManager::getVideoList(const std::string& deviceId, const Key& acessKey,
                                             double dayStartTs, double dayEndTs,
                                             RecordComplete<CloudStorageGroupModel> complete) {
  // The time zone is resolved and the body built before the host is looked up. A call that ends
  // with the device error has still read the device list twice.
  auto data = operationData<CloudOp::getVideoList>(deviceId, acessKey.value_or(""), deviceTzValue(deviceId),
                                                   dayStartTs, dayEndTs);
  sendRecord<CloudOp::getVideoList>(deviceCloudStorUrl(deviceId), deviceId, std::move(data),
                                    std::move(complete));
}

void CloudStorPortalNetManager::getVideoList_ex(const std::string& masterId, const std::string& deviceId,
                                                const Key& acessKey, double dayStartTs, double dayEndTs,
                                                RecordComplete<CloudStorageGroupModel> complete) {
  // The _ex variants put masterId in the body alongside the device id. The host and time zone
  // still come from deviceId alone.
  auto data = operationData<CloudOp::getVideoList_ex>(masterId, deviceId, acessKey.value_or(""),
                                                      deviceTzValue(deviceId), dayStartTs, dayEndTs);
  sendRecord<CloudOp::getVideoList_ex>(deviceCloudStorUrl(deviceId), deviceId, std::move(data),
                                       std::move(complete));
}

void CloudStorPortalNetManager::getGroupVideoCalendar(const std::string& deviceId, const Key& acessKey,
                                                      RecordComplete<GroupCalendarModel> complete) {
  // The calendar takes no day range; only the device, the key and the time zone are sent.
  auto data =
      operationData<CloudOp::getGroupVideoCalendar>(deviceId, acessKey.value_or(""), deviceTzValue(deviceId));
  sendRecord<CloudOp::getGroupVideoCalendar>(deviceCloudStorUrl(deviceId), deviceId, std::move(data),
                                             std::move(complete));
}

void CloudStorPortalNetManager::getGroupVideoCalendar_ex(const std::string& masterId,
                                                         const std::string& deviceId, const Key& acessKey,
                                                         RecordComplete<GroupCalendarModel> complete) {
  auto data = operationData<CloudOp::getGroupVideoCalendar_ex>(masterId, deviceId, acessKey.value_or(""),
                                                               deviceTzValue(deviceId));
  sendRecord<CloudOp::getGroupVideoCalendar_ex>(deviceCloudStorUrl(deviceId), deviceId, std::move(data),
                                                std::move(complete));
}

void CloudStorPortalNetManager::deleteVideoList(const std::string& deviceId, const Key& acessKey,
                                                const CloudStorageDeleModel& start,
                                                const CloudStorageDeleModel& end,
                                                const CloudStorageDeleRealDayModel& relDays,
                                                ErrorComplete complete) {
  // Both marks are serialised by removalMark and the day by removalDays, not by the generic field
  // mapping. The reply is a status only, so sendStatus carries it.
  auto data = operationData<CloudOp::deleteVideoList>(deviceId, acessKey.value_or(""), removalMark(start),
                                                      removalMark(end), deviceTzValue(deviceId),
                                                      removalDays(relDays));
  sendStatus<CloudOp::deleteVideoList>(deviceCloudStorUrl(deviceId), deviceId, std::move(data),
                                       std::move(complete));
}

void CloudStorPortalNetManager::getLocalVideoList(const std::string& deviceId, const Key& acessKey,
                                                  double dayStartTs, double dayEndTs,
                                                  const std::string& localAddress,
                                                  RecordComplete<CloudStorageGroupModel> complete) {
  // Unlike the cloud list, this body has no time zone. This is the only call here that passes
  // query items to the sender.
  auto data =
      operationData<CloudOp::getLocalVideoList>(deviceId, acessKey.value_or(""), dayStartTs, dayEndTs);
  sendRecord<CloudOp::getLocalVideoList>(deviceLocalIpUrl(deviceId), deviceId, std::move(data),
                                         std::move(complete), {{"proxy", localAddress}});
}

void CloudStorPortalNetManager::getLocalGroupVideoCalendar(const std::string& deviceId, const Key& acessKey,
                                                           RecordComplete<GroupCalendarModel> complete) {
  // Only the device id and the key go into the body; the card's calendar takes no time zone.
  auto data = operationData<CloudOp::getLocalGroupVideoCalendar>(deviceId, acessKey.value_or(""));
  sendRecord<CloudOp::getLocalGroupVideoCalendar>(deviceLocalIpUrl(deviceId), deviceId, std::move(data),
                                                  std::move(complete));
}

void CloudStorPortalNetManager::deleteLocalVideoList(const std::string& deviceId, const Key& acessKey,
                                                     const CloudStorageDeleModel& start,
                                                     const CloudStorageDeleModel& end,
                                                     const CloudStorageDeleRealDayModel& relDays,
                                                     ErrorComplete complete) {
  // The body matches deleteVideoList, but it goes to the card host. A missing card URL or station
  // IP therefore ends the call with the device error.
  auto data = operationData<CloudOp::deleteLocalVideoList>(deviceId, acessKey.value_or(""),
                                                           removalMark(start), removalMark(end),
                                                           deviceTzValue(deviceId), removalDays(relDays));
  sendStatus<CloudOp::deleteLocalVideoList>(deviceLocalIpUrl(deviceId), deviceId, std::move(data),
                                            std::move(complete));
}

void CloudStorPortalNetManager::deleteBatteryCamLocalVideoList(
    const std::string& deviceId, const Key& acessKey,
    const std::optional<std::vector<BatteryCamDeleModel>>& deleteList, ErrorComplete complete) {
  // An absent deleteList still sends an empty array, and each entry with no start goes out as an
  // empty string.
  auto data = operationData<CloudOp::deleteBatteryCamLocalVideoList>(
      deviceId, acessKey.value_or(""), removalList(deleteList), deviceTzValue(deviceId));
  sendStatus<CloudOp::deleteBatteryCamLocalVideoList>(deviceLocalIpUrl(deviceId), deviceId, std::move(data),
                                                      std::move(complete));
}

}  // namespace norvale::store
