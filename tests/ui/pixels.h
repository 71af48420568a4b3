#pragma once
// Reading known pixels of widgets drawn offscreen, and driving them with the
// events the platform would send.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "platform/clock.h"

// Colours in test messages as 0xAARRGGBB.
inline void PrintTo(const QColor& colour, std::ostream* out) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(colour.rgba()));
  *out << text;
}

namespace norvale::test {

// The widget drawn as it would be on screen, children included.
QImage shot(QWidget& widget);

// The colour as 0xRRGGBB text, for messages.
std::string hex(const QColor& colour);

// Whether two colours match within `tolerance` per channel (alpha ignored).
bool near(const QColor& a, const QColor& b, int tolerance = 2);

// The darkest pixel of `area` (the fully covered part of a dark title).
QColor darkest(const QImage& image, const QRect& area);

// The columns of `image` holding a pixel that differs from `background`.
int inkWidth(const QImage& image, const QColor& background);

// How many pixels of `area` are within `tolerance` of `colour`.
int countNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 12);

// Pointer events as the window system delivers them.
void enter(QWidget& widget);
void leave(QWidget& widget);
void press(QWidget& widget, QPoint at, Qt::MouseButton button = Qt::LeftButton);
void move(QWidget& widget, QPoint to);
void release(QWidget& widget, QPoint at, Qt::MouseButton button = Qt::LeftButton);

// Runs Qt's posted events (queued calls among them), without waiting.
void processPosted();

// Puts the process's main queue on a manual clock for the test's life and
// back on the system clock afterwards; what earlier tests left on the queue
// is run first.
class ManualMainQueue {
 public:
  ManualMainQueue();
  ~ManualMainQueue();
  ManualMainQueue(const ManualMainQueue&) = delete;
  ManualMainQueue& operator=(const ManualMainQueue&) = delete;

  platform::ManualClock& clock() { return *clock_; }
  // Runs the queue for `ms` of manual time, Qt's posted events after it;
  // how many queue tasks ran.
  std::size_t run(long ms);

 private:
  std::shared_ptr<platform::ManualClock> clock_;
};

}  // namespace norvale::test
