/*
 * Alternates up to 20 ms of event processing with a ready check and a 10 ms sleep; after the limit
 * it checks once more, so a never-true predicate gives a plain wait.
 */
#include "app/gallery/settle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

namespace norvale::gallery {

bool settle(const std::function<bool()>& ready, int limit_ms) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < limit_ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (ready()) return true;
    QThread::msleep(10);
  }
  return ready();
}

}  // namespace norvale::gallery
