// Writes the program's icon, as the program draws it for its window and the
// notification area, into an icon theme: DIR/NxN/apps/vocab-drill.png for
// each size N given. Needs no display (the offscreen platform).
// Usage: render_icons DIR N...
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "app/main_window.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DIR SIZE...\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // fonts for the letter
  const QImage icon = vd::program_icon_image();
  const QString theme = QString::fromLocal8Bit(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0 || size > icon.width()) {
      std::fprintf(stderr, "render_icons: no icon of size %s\n", argv[i]);
      return 2;
    }
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(theme).arg(size);
    const QImage scaled =
        size == icon.width() ? icon : icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!QDir().mkpath(dir) || !scaled.save(dir + QStringLiteral("/vocab-drill.png"), "PNG")) {
      std::fprintf(stderr, "render_icons: cannot write %s/vocab-drill.png\n", qPrintable(dir));
      return 1;
    }
  }
  return 0;
}
