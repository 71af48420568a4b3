#pragma once
// The live player's picture output on the device-session path: each picture
// the pipeline's render loop releases goes to the picture view (the video
// view in the product: latest wins, three planes as it comes, no copy on
// the way); the first picture of a start hides the loading overlay and, 4 s
// later, takes the camera's cover; snapshots and recordings go through the
// pipeline.
//
// A picture is drawn only when its byte count covers its size
// (pictureBytes: w*h luma bytes and two (w/2) x (h/2) chroma planes, as the
// decoder writes odd sizes too): a short or empty picture is dropped,
// whatever its data claims.
//
// Notifications: "kShouldchangeWindowSize" (object: the new width as
// decimal text) when a picture's width differs from the last one's (the
// first time, from 960 x the screen factor); "kCameraPreviewNeedUpdate"
// after a new cover; "kShowSnapAnimationNotificationName" (object: the
// snapshot's file path) after a snapshot, all in the notification centre it
// is given, which outlives the output. The latter two arrive on the
// pipeline's snapshot thread.
//
// Threads: YFVideoDataOutputWithData on the pipeline's render thread, the
// rest on the main thread. Events: videoStarted on the render thread,
// hideHUD on the main queue, recordingChanged on whichever thread changed it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "media/pipeline/player_view.h"
#include "ui/player/player_picture_view.h"
#include "ui/video/video_gl_view.h"

namespace norvale::media {
class YFHandleAVData;
}
namespace norvale::platform {
class MainQueue;
class NotificationCenter;
}  // namespace norvale::platform

namespace norvale::ui {

struct PictureOutputSettings {
  // 1, or 2 on a high-density screen: sizes the first view, 960 x 540 times it.
  int screenFactor = 1;
  // Empty members take the process's own.
  platform::MainQueue* mainQueue = nullptr;
  platform::NotificationCenter* center = nullptr;
};

class PlayerPictureOutput final : public media::YFHandleAVDataOutput,
                                  public std::enable_shared_from_this<PlayerPictureOutput> {
 public:
  struct Events {
    std::function<void()> videoStarted;
    std::function<void()> hideHUD;
    std::function<void(bool recording)> recordingChanged;
  };
  using Settings = PictureOutputSettings;

  static constexpr int kCoverDelay_ms = 4000;

  // The output of `pipeline` (it sets itself as the pipeline's delegate)
  // into `view`. The player owns the pipeline; the output only refers to it,
  // since the pipeline's render thread may drop the output's last reference.
  static std::shared_ptr<PlayerPictureOutput> create(std::shared_ptr<media::YFHandleAVData> pipeline,
                                                     std::shared_ptr<PlayerPictureView> view,
                                                     Settings settings = {}, Events events = {});

  // The camera whose cover is taken; a name that is not a safe file name
  // takes no cover.
  void setCameraID(std::string cameraID);
  // A start: its first picture triggers the first-picture actions again.
  void resetForStart() { have_video_out_ = false; }
  void setPlaying(bool playing) { is_playing_ = playing; }
  bool isPlaying() const { return is_playing_; }
  bool haveVideoOut() const { return have_video_out_; }
  // The size the view was last laid out for.
  std::int32_t videoWidth() const;
  std::int32_t videoHeight() const;
  std::uint64_t droppedPictures() const { return dropped_; }

  // Cover: only while playing with a picture shown.
  void saveSnap();
  void saveVideoPreview();
  // The next picture as "<yyyy-MM-dd_HHmmss>.jpg" in `folder`; the size is
  // not used on this path.
  void saveSnnapShotPath(const std::string& folder, std::int32_t width, std::int32_t height);
  int beginRecord(const std::string& path);
  int stopVideoRecording();
  bool isVideoRecording() const;

  void YFVideoDataOutputWithData(const media::ByteBuffer& data, std::int64_t dataSize, std::int32_t width,
                                 std::int32_t high) override;
  void YFRecordingStateChanged(bool recording) override;

 private:
  PlayerPictureOutput(std::shared_ptr<media::YFHandleAVData> pipeline,
                      std::shared_ptr<PlayerPictureView> view, Settings settings, Events events);

  const std::weak_ptr<media::YFHandleAVData> pipeline_;
  const std::shared_ptr<PlayerPictureView> view_;
  platform::MainQueue& main_;
  platform::NotificationCenter& center_;
  const Events events_;
  std::atomic<bool> is_playing_{false};
  std::atomic<bool> have_video_out_{false};
  std::atomic<std::uint64_t> dropped_{0};
  mutable std::mutex mutex_;  // sizes and camera id
  std::int32_t video_width_;
  std::int32_t video_height_;
  std::string camera_id_;
};

}  // namespace norvale::ui
