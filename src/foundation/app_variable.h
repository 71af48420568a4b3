#pragma once
// The one object that keeps state shared by the windows and the cloud layer
// for the whole run: the selected camera, the last start-up configuration,
// cached cloud-storage records and a few interface flags. Nothing is
// persisted. Created on first use of sharedInstance() (thread-safe) and never
// destroyed. Every accessor may be called from any thread; a write only
// stores the value. Records are held by shared reference and never read here.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "foundation/app_records.h"
#include "foundation/product_catalog.h"

namespace norvale {

enum class NetEntrance { addDevice, cameraSetting };
enum class NetConfigurationType { QR, SoftAP, Eth, OnlineSetWiFi };

class AppVariable {
 public:
  static AppVariable& sharedInstance();
  // The cloud-storage sale region (CloudSaleRegion).
  static int64_t saleRegion();

  AppVariable(const AppVariable&) = delete;
  AppVariable& operator=(const AppVariable&) = delete;

  std::optional<std::string> currentCameraId() const;
  void setCurrentCameraId(std::optional<std::string> value);
  NetEntrance netConfigEntrance() const;
  void setNetConfigEntrance(NetEntrance value);
  NetConfigurationType netConfigurationType() const;
  void setNetConfigurationType(NetConfigurationType value);
  ProductNameType baseAddProdType() const;
  void setBaseAddProdType(ProductNameType value);
  bool refreshIPCCloudData() const;
  void setRefreshIPCCloudData(bool value);
  bool refreshBatteryCloudData() const;
  void setRefreshBatteryCloudData(bool value);
  bool refreshAlertData() const;
  void setRefreshAlertData(bool value);
  std::string appstoreVersion() const;
  void setAppstoreVersion(std::string value);
  std::shared_ptr<store::OrdersModel> cloudOrdersModel() const;
  void setCloudOrdersModel(std::shared_ptr<store::OrdersModel> value);
  std::shared_ptr<store::CloudPlansModel> cloudPlansModel() const;
  void setCloudPlansModel(std::shared_ptr<store::CloudPlansModel> value);
  bool pushToNotiMessage() const;
  void setPushToNotiMessage(bool value);
  bool userHaveShared() const;
  void setUserHaveShared(bool value);
  std::shared_ptr<messages::ApnsModel> apnsModel() const;
  void setApnsModel(std::shared_ptr<messages::ApnsModel> value);
  std::shared_ptr<cloud::StartUpModel> startUpModel() const;
  void setStartUpModel(std::shared_ptr<cloud::StartUpModel> value);
  std::optional<std::string> preCountry() const;
  void setPreCountry(std::optional<std::string> value);
  bool loadAlertError() const;
  void setLoadAlertError(bool value);
  bool haveSharedDeviceFromScheme() const;
  void setHaveSharedDeviceFromScheme(bool value);

 private:
  AppVariable() = default;

  mutable std::mutex mutex_;
  std::optional<std::string> currentCameraId_;
  NetEntrance netConfigEntrance_ = NetEntrance::addDevice;
  NetConfigurationType netConfigurationType_ = NetConfigurationType::QR;
  ProductNameType baseAddProdType_ = ProductNameType::OutdoorClassic;  // the second product
  bool refreshIPCCloudData_ = false;
  bool refreshBatteryCloudData_ = false;
  bool refreshAlertData_ = false;
  std::string appstoreVersion_;
  std::shared_ptr<store::OrdersModel> cloudOrdersModel_;
  std::shared_ptr<store::CloudPlansModel> cloudPlansModel_;
  bool pushToNotiMessage_ = false;
  bool userHaveShared_ = false;
  std::shared_ptr<messages::ApnsModel> apnsModel_;
  std::shared_ptr<cloud::StartUpModel> startUpModel_;
  std::optional<std::string> preCountry_;
  bool loadAlertError_ = false;
  bool haveSharedDeviceFromScheme_ = false;
};

}  // namespace norvale
