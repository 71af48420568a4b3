/*
 * Plays a bundled Lottie animation through rlottie. Timing runs on the main queue, and frame
 * rendering happens on QThreadPool. The view and the shared Renderer exchange one pending request
 * under a mutex, and at most one pool job drains it. Finished images come back via queued calls to
 * took(). Each play() bumps generation_, which invalidates ticks posted by earlier playbacks.
 */
#include "ui/lottie_animation_view.h"

#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#include <rlottie.h>

#include "ui/bundle.h"
#include "ui/painting.h"

namespace norvale::ui {

// The animation and its one render job. The view and the job share it; the
// view's destructor cuts the way back to it.
struct LottieAnimationView::Renderer {
  // Everything one render needs, copied so that the job never reads the view.
  struct Request {
    std::size_t frame;
    QSize size;
    qreal scale;
    bool keepAspect;
  };

  std::unique_ptr<rlottie::Animation> animation;  // read-only after load
  double frameRate = 0;
  std::size_t totalFrames = 0;
  QSizeF ownSize;

  // busy stays true while a pool job exists, which keeps requestFrame from starting a second job.
  std::mutex mutex;
  LottieAnimationView* receiver = nullptr;  // guarded by mutex
  bool busy = false;                        // guarded by mutex
  std::optional<Request> pending;           // guarded by mutex

  // Renders requests until none is left; the latest request replaces one
  // not yet started.
  static void run(const std::shared_ptr<Renderer>& self) {
    for (;;) {
      Request request;
      {
        std::lock_guard lock(self->mutex);
        // With no request left, or the view gone, the job marks itself idle and ends; a cleared
        // receiver also discards any pending request.
        if (!self->pending || !self->receiver) {
          self->busy = false;
          self->pending.reset();
          return;
        }
        request = *self->pending;
        self->pending.reset();
      }
      QImage image(request.size, QImage::Format_ARGB32_Premultiplied);
      // If the image cannot be allocated the request is dropped and the loop moves on.
      if (image.isNull()) continue;
      image.fill(Qt::transparent);
      // rlottie draws premultiplied ARGB words, the layout of this format.
      rlottie::Surface surface(reinterpret_cast<std::uint32_t*>(image.bits()), request.size.width(),
                               request.size.height(), image.bytesPerLine());
      self->animation->renderSync(request.frame, surface, request.keepAspect);
      image.setDevicePixelRatio(request.scale);
      // The mutex is held while posting, so the destructor cannot clear receiver between the check
      // and the post.
      std::lock_guard lock(self->mutex);
      if (LottieAnimationView* view = self->receiver) {
        QMetaObject::invokeMethod(
            view, [view, image, frame = request.frame] { view->took(image, frame); }, Qt::QueuedConnection);
      }
    }
  }
};

LottieAnimationView::LottieAnimationView(const QString& name, QWidget* parent, platform::MainQueue& queue)
    : QWidget(parent), queue_(queue), renderer_(std::make_shared<Renderer>()) {
  // Mouse events pass through to the widgets below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (auto data = bundleAnimation(name)) {
    // The second argument is the key that rlottie loads this animation under.
    renderer_->animation =
        rlottie::Animation::loadFromData(data->toStdString(), "norvale:" + name.toStdString());
  }
  if (renderer_->animation) {
    std::size_t w = 0;
    std::size_t h = 0;
    renderer_->animation->size(w, h);
    renderer_->ownSize = QSizeF(static_cast<double>(w), static_cast<double>(h));
    renderer_->frameRate = renderer_->animation->frameRate();
    renderer_->totalFrames = renderer_->animation->totalFrame();
    // receiver is set only for a loaded animation, so a failed load never gets images.
    renderer_->receiver = this;
  }
}

// The job can outlive the view through its own shared_ptr. Clearing receiver stops it from posting
// and ends it after its current frame.
LottieAnimationView::~LottieAnimationView() {
  std::lock_guard lock(renderer_->mutex);
  renderer_->receiver = nullptr;
}

bool LottieAnimationView::isLoaded() const { return renderer_->animation && renderer_->totalFrames > 0; }

void LottieAnimationView::setContentMode(ContentMode mode) {
  contentMode_ = mode;
  requestFrame();
}

// play() ignores a view that is already playing, so playback is stopped first. Restarting rebases
// the clock so the new speed counts from the current frame.
void LottieAnimationView::setAnimationSpeed(double speed) {
  const bool was = playing_;
  if (was) stop();
  speed_ = speed;
  if (was) play();
}

void LottieAnimationView::play() {
  if (!isLoaded() || playing_) return;
  playing_ = true;
  start_ = queue_.clock()->now();
  startFrame_ = frame_;
  // The new generation makes any tick still queued from before a stop() return early.
  tick(++generation_);
}

void LottieAnimationView::stop() {
  playing_ = false;
  ++generation_;
}

void LottieAnimationView::tick(std::uint64_t generation) {
  if (!playing_ || generation != generation_) return;
  const double rate = renderer_->frameRate * speed_;
  const std::size_t total = renderer_->totalFrames;
  // A zero, negative or NaN rate ends playback.
  if (!(rate > 0)) {
    playing_ = false;
    return;
  }
  const double elapsed_s = std::chrono::duration<double>(queue_.clock()->now() - start_).count();
  // At 30 fps and speed 1, 0.5 s after starting from frame 10 gives frame 25. With 20 frames a
  // looping view shows frame 5; otherwise it stops at frame 19.
  std::size_t frame = startFrame_ + static_cast<std::size_t>(std::floor(elapsed_s * rate));
  if (frame >= total) {
    if (loop_) {
      frame %= total;
    } else {
      frame = total - 1;
      playing_ = false;
    }
  }
  // A render is requested only when the frame changes, or when none has arrived yet.
  if (frame != frame_ || image_.isNull()) {
    frame_ = frame;
    requestFrame();
  }
  if (!playing_) return;
  const auto interval =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(1.0 / rate));
  // A tick of a stopped or replaced playback, or of a destroyed view, finds
  // its generation gone.
  queue_.postAfter(interval, [view = QPointer<LottieAnimationView>(this), generation] {
    if (view) view->tick(generation);
  });
}

// This is the pixel size of the image to render. For a 100 x 50 animation in a 40 x 40 view,
// aspect-fit gives 40 x 20 and aspect-fill gives 80 x 40, doubled and rounded up at a device pixel
// ratio of 2.
QSize LottieAnimationView::renderSize() const {
  const QSizeF own = renderer_->ownSize;
  QSizeF target = size();
  if (own.isEmpty() || target.isEmpty()) return {};
  if (contentMode_ != ContentMode::kScaleToFill) {
    const double sx = target.width() / own.width();
    const double sy = target.height() / own.height();
    const double s = contentMode_ == ContentMode::kAspectFill ? std::max(sx, sy) : std::min(sx, sy);
    target = own * s;
  }
  const qreal scale = devicePixelRatioF();
  return QSize(static_cast<int>(std::ceil(target.width() * scale)),
               static_cast<int>(std::ceil(target.height() * scale)));
}

void LottieAnimationView::requestFrame() {
  const QSize size = renderSize();
  // If the view is empty, or the animation is not loaded, no render is requested.
  if (!isLoaded() || size.isEmpty()) return;
  bool start = false;
  {
    std::lock_guard lock(renderer_->mutex);
    // The latest request overwrites one not yet taken by the job. keepAspect is false only for
    // scale-to-fill.
    renderer_->pending =
        Renderer::Request{frame_, size, devicePixelRatioF(), contentMode_ != ContentMode::kScaleToFill};
    start = !renderer_->busy;
    renderer_->busy = true;
  }
  // A job is started only when none is busy; a running job picks up the new request on its next
  // loop.
  if (start) QThreadPool::globalInstance()->start([renderer = renderer_] { Renderer::run(renderer); });
}

// This runs on the view's thread through the queued call. It keeps the image for paintEvent and
// schedules a repaint.
void LottieAnimationView::took(QImage image, std::size_t frame) {
  image_ = std::move(image);
  update();
  emit frameRendered(frame);
}

void LottieAnimationView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  requestFrame();
}

void LottieAnimationView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // An aspect-filled image is larger than the view and clipped to it.
  drawImageIn(painter, rect(), image_,
              contentMode_ == ContentMode::kScaleToFill ? ImageFit::kStretch : ImageFit::kOwnSizeCentred);
}

}  // namespace norvale::ui
