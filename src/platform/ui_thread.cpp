#include "platform/ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace vd {

bool on_ui_thread() {
  auto* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void run_on_ui(const std::function<void()>& f) {
  auto* app = QCoreApplication::instance();
  if (!app || on_ui_thread()) {
    f();
    return;
  }
  QMetaObject::invokeMethod(
      app, [&f] { f(); }, Qt::BlockingQueuedConnection);
}

void post_to_ui(std::function<void()> f) {
  auto* app = QCoreApplication::instance();
  if (!app) {
    f();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

}  // namespace vd
