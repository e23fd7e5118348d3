#include "platform/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

namespace vd::files {
namespace {
QString q(const std::string& p) { return QString::fromStdString(p); }
}  // namespace

bool exists(const std::string& path) { return QFileInfo::exists(q(path)); }

std::optional<std::string> read(const std::string& path) {
  QFile f(q(path));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  // A regular file is read straight into the string, which is made once at
  // its size; anything whose size is not known ahead is read as it comes.
  std::string bytes;
  if (!f.isSequential() && f.size() > 0) {
    bytes.resize(static_cast<std::size_t>(f.size()));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const qint64 n = f.read(bytes.data() + got, static_cast<qint64>(bytes.size() - got));
      if (n < 0) return std::nullopt;
      if (n == 0) break;  // shorter than it was a moment ago
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    if (f.atEnd()) return bytes;
  }
  const QByteArray rest = f.readAll();  // grown since, or of no known size
  if (f.error() != QFileDevice::NoError) return std::nullopt;
  bytes.append(rest.constData(), static_cast<std::size_t>(rest.size()));
  return bytes;
}

bool write_atomic(const std::string& path, const std::string& bytes) {
  QSaveFile f(q(path));
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (f.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
    f.cancelWriting();
    return false;
  }
  return f.commit();  // flushes to disk, then renames over the target
}

bool make_dir(const std::string& path) {
  QDir d;
  return d.mkpath(q(path));
}

bool rename(const std::string& from, const std::string& to) { return QFile::rename(q(from), q(to)); }

bool remove(const std::string& path) { return QFile::remove(q(path)); }

std::string program_dir() {
  QString dir;
  if (QCoreApplication::instance()) {
    dir = QCoreApplication::applicationDirPath();
  } else {
    dir = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
  }
  return dir.toStdString();
}

bool dir_writable(const std::string& dir) {
  QTemporaryFile probe(q(dir) + "/.write-probe-XXXXXX");
  return probe.open();
}

}  // namespace vd::files
