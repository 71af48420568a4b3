/*
 * Sends the data-centre portal's start-up and time-zone requests, each body wrapped by
 * basicParams. For start-up, a returned record is applied to NetAPI and AppVariable before the
 * caller's completion runs.
 */
#include "cloud/sdc_portal_net_manager.h"

#include "foundation/app_utils.h"
#include "foundation/app_variable.h"

namespace norvale::cloud {

SDCPortalNetManager& SDCPortalNetManager::sharedInstance() {
  // Allocated on the heap and never deleted, so it survives static teardown; it is built without a
  // sender, so each send goes through the current one.
  static SDCPortalNetManager* instance = new SDCPortalNetManager(NetAPI::shared());
  return *instance;
}

void SDCPortalNetManager::appStartUp(
    std::function<void(std::shared_ptr<StartUpModel>, std::optional<ErrorModel>)> complete) {
  OrderedJson data = OrderedJson::object();
  data["appVendorCode"] = AppUtils::appVendorCode();
  DynamicUrlNetRequest<StartUpModel> request(api_.sdcPortalUrl(), std::string(AppStartupApi),
                                             basicParams(std::move(data)));
  // The completion captures only the NetAPI, by pointer, and not this manager.
  NetAPI* api = &api_;
  sender().send(std::move(request),
                SendCompletion<DynamicUrlNetRequest<StartUpModel>>(
                    [api, complete = std::move(complete)](std::shared_ptr<StartUpModel> record,
                                                          std::optional<ErrorModel> error) {
                      if (record) {
                        // Network info is set before the start-up record is stored and before
                        // complete runs, so the caller already sees the applied configuration.
                        api->setNetInfo(record->appConfig.get());
                        AppVariable::sharedInstance().setStartUpModel(record);
                      }
                      complete(std::move(record), std::move(error));
                    }));
}

void SDCPortalNetManager::fetchTimezones(
    const std::string& version,
    std::function<void(std::shared_ptr<TimezoneListModel>, std::optional<ErrorModel>)> complete) {
  OrderedJson data = OrderedJson::object();
  data["version"] = version;
  DynamicUrlNetRequest<TimezoneListModel> request(api_.sdcPortalUrl(), std::string(TimezonesApi),
                                                  basicParams(std::move(data)));
  sender().send(std::move(request),
                SendCompletion<DynamicUrlNetRequest<TimezoneListModel>>(std::move(complete)));
}

}  // namespace norvale::cloud
