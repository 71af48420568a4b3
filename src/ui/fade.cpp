#include "ui/fade.h"

#include <algorithm>

namespace norvale::ui {
namespace {

// About one step per frame of a 60 Hz display.
constexpr std::chrono::nanoseconds kStep{16'666'667};

}  // namespace

struct Fade::Move {
  double from;
  double to;
  platform::Clock::time_point start;
  std::chrono::nanoseconds duration;
  std::function<void()> done;
};

Fade::Fade(Apply apply, double value, platform::MainQueue& queue)
    : apply_(std::move(apply)), value_(value), queue_(queue) {}

Fade::~Fade() = default;

void Fade::animateTo(double target, std::chrono::nanoseconds duration, std::function<void()> done) {
  move_ = std::make_shared<Move>(Move{value_, target, queue_.clock()->now(),
                                      std::max(duration, std::chrono::nanoseconds(0)), std::move(done)});
  step();
}

void Fade::setValue(double value) {
  move_.reset();
  value_ = value;
  if (apply_) apply_(value_);
}

void Fade::step() {
  if (!move_) return;
  const auto elapsed = queue_.clock()->now() - move_->start;
  const double t = move_->duration.count() == 0
                       ? 1.0
                       : std::clamp(static_cast<double>(elapsed.count()) / move_->duration.count(), 0.0, 1.0);
  const double eased = t * t * (3 - 2 * t);
  value_ = t >= 1.0 ? move_->to : move_->from + (move_->to - move_->from) * eased;
  if (apply_) apply_(value_);
  if (t < 1.0) {
    schedule(move_->duration - std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed));
    return;
  }
  auto done = std::move(move_->done);
  move_.reset();
  if (done) done();
}

void Fade::schedule(std::chrono::nanoseconds left) {
  // A step belongs to its move: a replaced or ended move ignores it. The
  // last step falls on the end of the move.
  queue_.postAfter(std::min(kStep, left), [this, move = std::weak_ptr<Move>(move_)] {
    if (auto live = move.lock(); live && live == move_) step();
  });
}

}  // namespace norvale::ui
