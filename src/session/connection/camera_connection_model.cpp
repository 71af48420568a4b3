/*
 * Implements the record's locked accessors and its play-address handshake. Text fields and
 * callbacks sit behind mutex_, while the status is an atomic read without the lock.
 * getPlayUrlWithQualityNum either answers at once, keeps the callbacks for a dial in progress, or
 * records a new quality.
 */
#include "session/connection/camera_connection_model.h"

#include "session/connection/kr_get_play_url_manager.h"

namespace norvale::session {

void CameraConnectionModel::disConnect() {
  setStatus(kIdle);
  if (auto manager = urlManager()) manager->reset();
}

void CameraConnectionModel::getPlayUrlWithQualityNum(const std::string& quality, SuccessBlock success,
                                                     FailedBlock failed) {
  // The status is read once, before the lock, so a change after this read is not seen by this
  // call.
  const std::int64_t status = status_;
  std::unique_lock l(mutex_);
  // Same quality: a connected record answers with its cached URL, a connecting one keeps the
  // callbacks for later, and any other status drops them.
  if (currentQuality_ == quality) {
    if (status == kConnected) {
      if (!success) return;
      const std::string url = playUrl_;
      // Unlocked before the call so the callback can use the accessors without blocking on this
      // non-recursive mutex.
      l.unlock();
      success(url);
    } else if (status == kConnecting) {
      resultSuccess_ = std::move(success);
      resultFailed_ = std::move(failed);
    }
    return;
  }
  // The new quality is stored even when idle, so a later call with it takes the same-quality
  // branch; callbacks given while neither connected nor connecting are dropped.
  currentQuality_ = quality;
  if (status == kConnected || status == kConnecting) {
    resultSuccess_ = std::move(success);
    resultFailed_ = std::move(failed);
    l.unlock();
    if (status == kConnected) changeResolution();
  }
}

void CameraConnectionModel::successBlock(SuccessBlock block) {
  std::lock_guard l(mutex_);
  resultSuccess_ = std::move(block);
}
void CameraConnectionModel::failedBlock(FailedBlock block) {
  std::lock_guard l(mutex_);
  resultFailed_ = std::move(block);
}
void CameraConnectionModel::cleanBlock() {
  std::lock_guard l(mutex_);
  resultSuccess_ = nullptr;
  resultFailed_ = nullptr;
}

// Each text field gets a getter that copies under the lock and a setter that moves under it.
#define NORVALE_TEXT_PROPERTY(getter, setter, member) \
  std::string CameraConnectionModel::getter() const { \
    std::lock_guard l(mutex_);                        \
    return member;                                    \
  }                                                   \
  void CameraConnectionModel::setter(std::string v) { \
    std::lock_guard l(mutex_);                        \
    member = std::move(v);                            \
  }
NORVALE_TEXT_PROPERTY(cameraID, setCameraID, cameraID_)
NORVALE_TEXT_PROPERTY(playUrl, setPlayUrl, playUrl_)
NORVALE_TEXT_PROPERTY(subDevID, setSubDevID, subDevID_)
NORVALE_TEXT_PROPERTY(currentQuality, setCurrentQuality, currentQuality_)
#undef NORVALE_TEXT_PROPERTY

CameraConnectionModel::SuccessBlock CameraConnectionModel::resultSuccess() const {
  std::lock_guard l(mutex_);
  return resultSuccess_;
}
CameraConnectionModel::FailedBlock CameraConnectionModel::resultFailed() const {
  std::lock_guard l(mutex_);
  return resultFailed_;
}
std::shared_ptr<KRGetPlayUrlManager> CameraConnectionModel::urlManager() const {
  std::lock_guard l(mutex_);
  return urlManager_;
}
void CameraConnectionModel::setUrlManager(std::shared_ptr<KRGetPlayUrlManager> manager) {
  std::lock_guard l(mutex_);
  urlManager_ = std::move(manager);
}

}  // namespace norvale::session
