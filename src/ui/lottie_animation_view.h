#pragma once
// A view that plays a bundled vector animation. Frames are rendered to
// images on a pool thread, the latest request winning; the view only draws
// the last finished image. Playback is timed on the main queue's clock, so a
// test on a manual clock steps it without sleeping.
//
// Main thread only (the rendering is internal).
#include <QImage>
#include <QWidget>
#include <cstddef>
#include <memory>

#include "platform/main_queue.h"

namespace norvale::ui {

class LottieAnimationView : public QWidget {
  Q_OBJECT

 public:
  // How the animation fills the view (the player's content modes).
  enum class ContentMode { kScaleToFill = 0, kAspectFit = 1, kAspectFill = 2 };

  // Loads the bundle's animation `name`; a view whose file is missing or
  // unreadable draws nothing and reports !isLoaded().
  explicit LottieAnimationView(const QString& name, QWidget* parent = nullptr,
                               platform::MainQueue& queue = platform::MainQueue::shared());
  ~LottieAnimationView() override;

  bool isLoaded() const;
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode);
  bool loopAnimation() const { return loop_; }
  void setLoopAnimation(bool loop) { loop_ = loop; }
  double animationSpeed() const { return speed_; }
  void setAnimationSpeed(double speed);

  void play();
  void stop();
  bool isAnimationPlaying() const { return playing_; }

  // The frame the clock has reached, and the last image finished for
  // drawing (null before the first).
  std::size_t currentFrame() const { return frame_; }
  QImage renderedImage() const { return image_; }

 signals:
  // A newly rendered frame is ready and drawn at the next paint.
  void frameRendered(std::size_t frame);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Renderer;
  void tick(std::uint64_t generation);
  void requestFrame();
  QSize renderSize() const;
  void took(QImage image, std::size_t frame);

  platform::MainQueue& queue_;
  std::shared_ptr<Renderer> renderer_;
  ContentMode contentMode_ = ContentMode::kAspectFit;
  bool loop_ = false;
  double speed_ = 1.0;
  bool playing_ = false;
  std::uint64_t generation_ = 0;
  platform::Clock::time_point start_;
  std::size_t startFrame_ = 0;
  std::size_t frame_ = 0;
  QImage image_;
};

}  // namespace norvale::ui
