/*
 * Implements the process-wide holder of shared run-time state as a singleton with one mutex
 * guarding every field. Each getter takes the lock and returns a copy of its field, and each
 * setter takes the lock and replaces its field. Readers on other threads therefore see either the
 * old value or the new one, never a half-written one. Record fields are shared_ptrs, so a pointer
 * that a getter returns keeps its record alive even after a setter swaps in another. No method
 * calls another, so the non-recursive mutex is never taken twice on one thread.
 */
#include "foundation/app_variable.h"

#include "foundation/app_constants.h"

namespace norvale {

AppVariable& AppVariable::sharedInstance() {
  // Created on the first call, since initialising a function-local static is thread-safe, and
  // never deleted, so it outlives static destruction at exit.
  static auto* instance = new AppVariable();
  return *instance;
}

// Needs no instance and no lock, because it only returns the compile-time constant.
int64_t AppVariable::saleRegion() { return CloudSaleRegion; }

std::optional<std::string> AppVariable::currentCameraId() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller's string stays valid after another thread changes the selection.
  return currentCameraId_;
}

void AppVariable::setCurrentCameraId(std::optional<std::string> value) {
  std::lock_guard lock(mutex_);
  // The value arrives by copy and is moved in under the lock, so any string copying happens before
  // the critical section.
  currentCameraId_ = std::move(value);
}

NetEntrance AppVariable::netConfigEntrance() const {
  std::lock_guard lock(mutex_);
  return netConfigEntrance_;
}

void AppVariable::setNetConfigEntrance(NetEntrance value) {
  std::lock_guard lock(mutex_);
  netConfigEntrance_ = value;
}

NetConfigurationType AppVariable::netConfigurationType() const {
  std::lock_guard lock(mutex_);
  return netConfigurationType_;
}

void AppVariable::setNetConfigurationType(NetConfigurationType value) {
  std::lock_guard lock(mutex_);
  netConfigurationType_ = value;
}

ProductNameType AppVariable::baseAddProdType() const {
  std::lock_guard lock(mutex_);
  return baseAddProdType_;
}

void AppVariable::setBaseAddProdType(ProductNameType value) {
  std::lock_guard lock(mutex_);
  baseAddProdType_ = value;
}

bool AppVariable::refreshIPCCloudData() const {
  std::lock_guard lock(mutex_);
  return refreshIPCCloudData_;
}

void AppVariable::setRefreshIPCCloudData(bool value) {
  std::lock_guard lock(mutex_);
  refreshIPCCloudData_ = value;
}

bool AppVariable::refreshBatteryCloudData() const {
  std::lock_guard lock(mutex_);
  return refreshBatteryCloudData_;
}

void AppVariable::setRefreshBatteryCloudData(bool value) {
  std::lock_guard lock(mutex_);
  refreshBatteryCloudData_ = value;
}

bool AppVariable::refreshAlertData() const {
  std::lock_guard lock(mutex_);
  return refreshAlertData_;
}

void AppVariable::setRefreshAlertData(bool value) {
  std::lock_guard lock(mutex_);
  refreshAlertData_ = value;
}

std::string AppVariable::appstoreVersion() const {
  std::lock_guard lock(mutex_);
  return appstoreVersion_;
}

void AppVariable::setAppstoreVersion(std::string value) {
  std::lock_guard lock(mutex_);
  appstoreVersion_ = std::move(value);
}

std::shared_ptr<store::OrdersModel> AppVariable::cloudOrdersModel() const {
  std::lock_guard lock(mutex_);
  // Copies the shared_ptr under the lock, so the caller holds its own reference; the record itself
  // is never read or locked through this object.
  return cloudOrdersModel_;
}

void AppVariable::setCloudOrdersModel(std::shared_ptr<store::OrdersModel> value) {
  std::lock_guard lock(mutex_);
  // Replacing the record drops this object's reference to the old one, which is freed only when no
  // caller still holds it.
  cloudOrdersModel_ = std::move(value);
}

std::shared_ptr<store::CloudPlansModel> AppVariable::cloudPlansModel() const {
  std::lock_guard lock(mutex_);
  return cloudPlansModel_;
}

void AppVariable::setCloudPlansModel(std::shared_ptr<store::CloudPlansModel> value) {
  std::lock_guard lock(mutex_);
  cloudPlansModel_ = std::move(value);
}

bool AppVariable::pushToNotiMessage() const {
  std::lock_guard lock(mutex_);
  return pushToNotiMessage_;
}

void AppVariable::setPushToNotiMessage(bool value) {
  std::lock_guard lock(mutex_);
  pushToNotiMessage_ = value;
}

bool AppVariable::userHaveShared() const {
  std::lock_guard lock(mutex_);
  return userHaveShared_;
}

void AppVariable::setUserHaveShared(bool value) {
  std::lock_guard lock(mutex_);
  userHaveShared_ = value;
}

std::shared_ptr<messages::ApnsModel> AppVariable::apnsModel() const {
  std::lock_guard lock(mutex_);
  return apnsModel_;
}

void AppVariable::setApnsModel(std::shared_ptr<messages::ApnsModel> value) {
  std::lock_guard lock(mutex_);
  apnsModel_ = std::move(value);
}

std::shared_ptr<cloud::StartUpModel> AppVariable::startUpModel() const {
  std::lock_guard lock(mutex_);
  return startUpModel_;
}

void AppVariable::setStartUpModel(std::shared_ptr<cloud::StartUpModel> value) {
  std::lock_guard lock(mutex_);
  // Passing null clears the stored start-up record, and startUpModel() then returns a null
  // pointer.
  startUpModel_ = std::move(value);
}

std::optional<std::string> AppVariable::preCountry() const {
  std::lock_guard lock(mutex_);
  return preCountry_;
}

void AppVariable::setPreCountry(std::optional<std::string> value) {
  std::lock_guard lock(mutex_);
  preCountry_ = std::move(value);
}

bool AppVariable::loadAlertError() const {
  std::lock_guard lock(mutex_);
  return loadAlertError_;
}

void AppVariable::setLoadAlertError(bool value) {
  std::lock_guard lock(mutex_);
  loadAlertError_ = value;
}

bool AppVariable::haveSharedDeviceFromScheme() const {
  std::lock_guard lock(mutex_);
  return haveSharedDeviceFromScheme_;
}

void AppVariable::setHaveSharedDeviceFromScheme(bool value) {
  std::lock_guard lock(mutex_);
  haveSharedDeviceFromScheme_ = value;
}

}  // namespace norvale
