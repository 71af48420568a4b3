/*
 * Receives pictures from the pipeline as its delegate and checks each against its size. It records
 * width changes under the mutex and passes the picture to the view. The first picture after a
 * start fires videoStarted, posts hideHUD and schedules the cover; queued work holds only a weak
 * reference, so it does nothing once the output is gone. Covers, snapshots and recordings lock the
 * weakly held pipeline and do nothing, or return a fixed value, when it is gone.
 */
#include "ui/video/player_picture_output.h"

#include <QImage>
#include <QString>
#include <chrono>
#include <string>

#include "account/user_profile_manager.h"
#include "foundation/dlog.h"
#include "foundation/path_component.h"
#include "foundation/pm_cache_file_manager.h"
#include "media/pipeline/snapshot.h"
#include "media/pipeline/yf_handle_av_data.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "ui/zl_image.h"

namespace norvale::ui {
namespace {

// The size reported before the first picture, times the screen factor: factor 2 gives 1920 x 1080,
// and 0 or a negative factor counts as 1.
constexpr std::int32_t kSetUpWidth = 960;
constexpr std::int32_t kSetUpHeight = 540;

// Packed RGB takes width*height*3 bytes, so 4 x 2 needs 24. Short or sizeless data gives an empty
// image. copy() makes the image own its pixels instead of pointing into shot.
QImage imageOf(const media::SnapshotImage& shot) {
  if (shot.width <= 0 || shot.height <= 0 ||
      shot.rgb.size() < static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height) * 3)
    return {};
  return QImage(shot.rgb.data(), shot.width, shot.height, shot.width * 3, QImage::Format_RGB888).copy();
}

}  // namespace

// A factory, because setDelegate needs a shared owner, which only exists once the shared_ptr is
// made. If the pipeline is already gone, no delegate is set.
std::shared_ptr<PlayerPictureOutput> PlayerPictureOutput::create(
    std::shared_ptr<media::YFHandleAVData> pipeline, std::shared_ptr<PlayerPictureView> view,
    Settings settings, Events events) {
  std::shared_ptr<PlayerPictureOutput> output(
      new PlayerPictureOutput(std::move(pipeline), std::move(view), settings, std::move(events)));
  if (auto owner = output->pipeline_.lock()) owner->setDelegate(output);
  return output;
}

PlayerPictureOutput::PlayerPictureOutput(std::shared_ptr<media::YFHandleAVData> pipeline,
                                         std::shared_ptr<PlayerPictureView> view, Settings settings,
                                         Events events)
    : pipeline_(std::move(pipeline)),
      view_(std::move(view)),
      main_(settings.mainQueue ? *settings.mainQueue : platform::MainQueue::shared()),
      center_(settings.center ? *settings.center : platform::NotificationCenter::defaultCenter()),
      events_(std::move(events)),
      video_width_(kSetUpWidth * (settings.screenFactor > 1 ? settings.screenFactor : 1)),
      video_height_(kSetUpHeight * (settings.screenFactor > 1 ? settings.screenFactor : 1)) {}

void PlayerPictureOutput::setCameraID(std::string cameraID) {
  std::lock_guard lock(mutex_);
  camera_id_ = std::move(cameraID);
}

std::int32_t PlayerPictureOutput::videoWidth() const {
  std::lock_guard lock(mutex_);
  return video_width_;
}

std::int32_t PlayerPictureOutput::videoHeight() const {
  std::lock_guard lock(mutex_);
  return video_height_;
}

void PlayerPictureOutput::YFVideoDataOutputWithData(const media::ByteBuffer& data, std::int64_t dataSize,
                                                    std::int32_t width, std::int32_t high) {
  // Neither the claimed count nor the buffer may fall short of the size.
  const std::uint64_t need = pictureBytes(width, high);
  // For 640 x 360 the need is 230400 + 2 * 57600 = 345600 bytes. A width or height under 2 gives 0
  // and is dropped.
  if (need == 0 || dataSize < 0 || static_cast<std::uint64_t>(dataSize) < need || !data ||
      data->size() < need) {
    ++dropped_;
    DLOG_WARNING("picture of ", width, "x", high, " with ", dataSize, " bytes dropped");
    return;
  }
  bool width_changed = false;
  {
    std::lock_guard lock(mutex_);
    // A change is detected by width alone; the height is taken along with it.
    if (video_width_ != width) {
      video_width_ = width;
      video_height_ = high;
      width_changed = true;
    }
  }
  // Every accepted picture marks the output as playing, even after setPlaying(false).
  is_playing_ = true;
  std::weak_ptr<PlayerPictureOutput> weak = weak_from_this();
  platform::MainQueue& main = main_;
  // exchange lets exactly one picture per resetForStart run these actions.
  if (!have_video_out_.exchange(true)) {
    // Runs synchronously on the render thread, before the view gets the picture.
    if (events_.videoStarted) events_.videoStarted();
    main.post([weak] {
      if (auto self = weak.lock(); self && self->events_.hideHUD) self->events_.hideHUD();
    });
    // After kCoverDelay_ms the output takes a cover, and saveSnap checks again that it is still
    // playing.
    main.postAfter(std::chrono::milliseconds(kCoverDelay_ms), [weak] {
      if (auto self = weak.lock()) self->saveSnap();
    });
  }
  // Dropped also counts a missing view and a picture the view refuses, for example after the video
  // view is destroyed.
  if (!view_ || !view_->present({data, width, high})) ++dropped_;
  if (width_changed)
    main.post([center = &center_, width] { center->post("kShouldchangeWindowSize", std::to_string(width)); });
}

void PlayerPictureOutput::YFRecordingStateChanged(bool recording) {
  if (events_.recordingChanged) events_.recordingChanged(recording);
}

void PlayerPictureOutput::saveSnap() {
  if (is_playing_ && have_video_out_) saveVideoPreview();
}

void PlayerPictureOutput::saveVideoPreview() {
  std::string camera;
  {
    std::lock_guard lock(mutex_);
    camera = camera_id_;
  }
  // The id becomes a file name, so an unsafe one takes no cover.
  if (!isSafePathComponent(camera)) return;
  const std::shared_ptr<account::UserProfileManager> profile = account::UserProfileManager::shareInstance();
  const std::optional<std::string> temp = profile->cameraPreviewPathTemp();
  const std::optional<std::string> covers = profile->cameraPreviewPath();
  if (!temp || !covers) return;
  // Camera "abc" gives "<covers>/abc.jpg".
  const std::string cover = joinPath(*covers, camera + ".jpg");
  const std::string temp_folder = *temp;
  const std::shared_ptr<media::YFHandleAVData> pipeline = pipeline_.lock();
  if (!pipeline) return;
  pipeline->capturePicture(temp_folder,
                           [center = &center_, cover, temp_folder](const media::SnapshotImage& shot) {
                             if (!ZLImage::saveImage(imageOf(shot), QString::fromStdString(cover))) {
                               DLOG_WARNING("cover not saved");
                               return;
                             }
                             // The temp folder is cleaned only after a successful save.
                             PMCacheFileManager::deleSubFileItemWithDirectory(temp_folder);
                             center->post("kCameraPreviewNeedUpdate");
                           });
}

// The width and height are ignored; the pipeline names the file.
void PlayerPictureOutput::saveSnnapShotPath(const std::string& folder, std::int32_t, std::int32_t) {
  const std::shared_ptr<media::YFHandleAVData> pipeline = pipeline_.lock();
  if (!pipeline) return;
  pipeline->capturePicture(folder, [center = &center_](const media::SnapshotImage& shot) {
    center->post("kShowSnapAnimationNotificationName", shot.path);
  });
}

int PlayerPictureOutput::beginRecord(const std::string& path) {
  const std::shared_ptr<media::YFHandleAVData> pipeline = pipeline_.lock();
  // -2 means no pipeline.
  return pipeline ? pipeline->startLocalRecord(path) : -2;
}

int PlayerPictureOutput::stopVideoRecording() {
  const std::shared_ptr<media::YFHandleAVData> pipeline = pipeline_.lock();
  // 0 when the pipeline is gone.
  return pipeline ? pipeline->stopLocalRecord() : 0;
}

bool PlayerPictureOutput::isVideoRecording() const {
  const std::shared_ptr<media::YFHandleAVData> pipeline = pipeline_.lock();
  return pipeline && pipeline->isRecording();
}

}  // namespace norvale::ui
