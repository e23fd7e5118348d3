// Waiting on the UI thread of a Qt test: the thread's events are handled
// while it waits, as the program's event loop would handle them.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <functional>

namespace vd::testing {

// Handles events until pred holds; false after timeout_ms.
inline bool pump_until(const std::function<bool()>& pred, int timeout_ms = 10'000) {
  QDeadlineTimer deadline(timeout_ms);
  while (!pred()) {
    if (deadline.hasExpired()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
  return true;
}

// Handles events for ms milliseconds.
inline void pump_for(int ms) {
  pump_until([] { return false; }, ms);
}

}  // namespace vd::testing
