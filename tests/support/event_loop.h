// Running the Qt event loop in a test until something has happened.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <functional>

namespace vd::testing {

// Handles events until pred() holds or timeout_ms passes; returns pred().
inline bool run_events_until(const std::function<bool()>& pred, int timeout_ms = 10'000) {
  QDeadlineTimer deadline(timeout_ms);
  while (!pred()) {
    if (deadline.hasExpired()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

// Handles events for ms milliseconds.
inline void run_events_for(int ms) {
  run_events_until([] { return false; }, ms);
}

}  // namespace vd::testing
