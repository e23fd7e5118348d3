#include "wordlist/file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <utility>

namespace vd {
namespace {

// Watches the window and every control in it: Qt hands a drag to the
// control under the mouse when it takes drops (an edit box), else to the
// nearest window part above it that does.
class FileDropFilter : public QObject {
 public:
  FileDropFilter(QObject* parent, std::function<void(const std::vector<std::string>&)> dropped)
      : QObject(parent), dropped_(std::move(dropped)) {}

  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(e);
        if (dropped_files(drag->mimeData()).empty()) return false;
        drag->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(e);
        std::vector<std::string> files = dropped_files(drop->mimeData());
        if (files.empty()) return false;
        drop->acceptProposedAction();
        dropped_(files);
        return true;
      }
      default:
        return false;
    }
  }

 private:
  std::function<void(const std::vector<std::string>&)> dropped_;
};

}  // namespace

std::vector<std::string> dropped_files(const QMimeData* mime) {
  std::vector<std::string> files;
  if (!mime || !mime->hasUrls()) return files;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) files.push_back(url.toLocalFile().toStdString());
  }
  return files;
}

void accept_file_drops(QWidget* window, std::function<void(const std::vector<std::string>&)> dropped) {
  auto* filter = new FileDropFilter(window, std::move(dropped));
  window->setAcceptDrops(true);
  window->installEventFilter(filter);
  for (QWidget* child : window->findChildren<QWidget*>()) child->installEventFilter(filter);
}

}  // namespace vd
