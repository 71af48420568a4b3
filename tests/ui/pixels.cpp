/*
 * Implements the pixel readers, event senders and manual main-queue guard shared by the UI tests.
 * Pixel helpers work on ARGB32 grabs and compare colours per RGB channel within a tolerance. Event
 * helpers build synthetic mouse, enter and leave events and deliver them to the widget at once
 * with sendEvent. ManualMainQueue moves the process's main queue onto a manual clock when
 * constructed and back when destroyed. It drains Qt's posted events after every step, so queued
 * calls and deferred deletes have run before a test looks.
 */
#include "pixels.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/main_queue.h"

namespace norvale::test {

// Converting to ARGB32 means pixelColor reads one known format, whatever format the grab returns.
QImage shot(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

std::string hex(const QColor& colour) {
  char text[16];
  // Masking off alpha leaves exactly six hex digits.
  std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(colour.rgb() & 0xFFFFFF));
  return text;
}

bool near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor darkest(const QImage& image, const QRect& area) {
  QColor best = Qt::white;
  // A sum of 3 * 256 is above the largest possible 765, so the first pixel scanned always replaces
  // the white default. An empty or off-image area returns white.
  int bestSum = 3 * 256;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const int sum = c.red() + c.green() + c.blue();
      if (sum < bestSum) {
        bestSum = sum;
        best = c;
      }
    }
  return best;
}

int inkWidth(const QImage& image, const QColor& background) {
  int first = -1;
  int last = -1;
  // Scans column by column and breaks at the first differing pixel in each column, so `last` ends
  // at the rightmost inked column. The result spans every column from first to last, blank ones
  // between included: ink only in columns 3 and 9 gives 7.
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (!near(image.pixelColor(x, y), background, 24)) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return first < 0 ? 0 : last - first + 1;
}

int countNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
  int count = 0;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (near(image.pixelColor(x, y), colour, tolerance)) ++count;
  return count;
}

namespace {

void mouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

}  // namespace

void enter(QWidget& widget) {
  QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(widget.mapToGlobal(QPoint(1, 1))));
  QApplication::sendEvent(&widget, &event);
}

void leave(QWidget& widget) {
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(&widget, &event);
}

void press(QWidget& widget, QPoint at, Qt::MouseButton button) {
  mouse(widget, QEvent::MouseButtonPress, at, button, button);
}

// Reports the left button as held, as during a drag.
void move(QWidget& widget, QPoint to) { mouse(widget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton); }

void release(QWidget& widget, QPoint at, Qt::MouseButton button) {
  mouse(widget, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

void processPosted() {
  QApplication::sendPostedEvents();
  // A second pass with DeferredDelete also carries out pending deleteLater deletions.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ManualMainQueue::ManualMainQueue() : clock_(std::make_shared<platform::ManualClock>()) {
  auto& queue = platform::MainQueue::shared();
  // Runs what is already due under the old clock before the manual clock takes over.
  queue.runUntilIdle();
  queue.setClock(clock_);
  // Whatever an earlier test left pending falls due and runs now.
  queue.runFor(std::chrono::hours(1));
  processPosted();
}

ManualMainQueue::~ManualMainQueue() {
  // Posted events are drained before the clock is restored, so work the test queued does not run
  // later under the system clock.
  processPosted();
  platform::MainQueue::shared().setClock(nullptr);
}

std::size_t ManualMainQueue::run(long ms) {
  // Returns the count of main-queue tasks only; the Qt events drained afterwards are not counted.
  const std::size_t ran = platform::MainQueue::shared().runFor(std::chrono::milliseconds(ms));
  processPosted();
  return ran;
}

}  // namespace norvale::test
