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
  QByteArray data = f.readAll();
  if (f.error() != QFileDevice::NoError) return std::nullopt;
  return data.toStdString();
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
