#include "store/vocab_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>
#include <vector>

#include "text/texts.h"

namespace vd::vocab_file {
namespace {

namespace fs = std::filesystem;

std::string dir_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A temporary file is ".<name>.saving-<pid>": hidden, and a name no learner
// gives a file, so that cleaning up can never hit one of theirs.
std::string temporary_prefix(const std::string& path) { return "." + name_of(path) + ".saving-"; }

void sync_dir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// The file a save of path really replaces: the target of a symbolic link.
std::string resolve_link(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;  // a dangling link: the rename below replaces the link
  std::string resolved(real);
  std::free(real);
  return resolved;
}

}  // namespace

std::string temporary_path(const std::string& path) {
  std::string target = resolve_link(path);
  return dir_of(target) + "/" + temporary_prefix(target) + std::to_string(::getpid());
}

namespace {

// write_atomically, the content written to the open temporary file by `write`.
bool write_atomically_with(const std::string& path, const std::function<bool(int fd)>& write) {
  const std::string target = resolve_link(path);
  bool existed = false;
  mode_t mode = 0;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return false;
    if (::access(target.c_str(), W_OK) != 0) return false;  // a read-only file stays as it is
    existed = true;
    mode = st.st_mode & 07777;
  }
  const std::string dir = dir_of(target);
  const std::string tmp = temporary_path(target);
  // Until the content is complete the file is the owner's alone.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, existed ? 0600 : 0666);
  if (fd < 0) return false;
  // Held until the rename, so that a cleanup in another process leaves the file alone.
  bool ok = ::flock(fd, LOCK_EX) == 0 && write(fd) && (!existed || ::fchmod(fd, mode) == 0) && ::fsync(fd) == 0 &&
            ::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  if (::close(fd) != 0) ok = false;  // the data is on disk already (fsync); a close error still counts
  if (ok) sync_dir(dir);
  return ok;
}

}  // namespace

bool write_atomically(const std::string& path, std::string_view bytes) {
  return write_atomically_with(path, [bytes](int fd) { return write_all(fd, bytes); });
}

void remove_stale_temporaries(const std::string& path) {
  const std::string target = resolve_link(path);
  const std::string prefix = temporary_prefix(target);
  std::error_code ec;
  fs::directory_iterator it(fs::path(dir_of(target)), ec);
  if (ec) return;
  for (const auto& entry : it) {
    std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string full = entry.path().string();
    int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    // A save still running holds the lock; a save whose process died does not.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(full.c_str());
    ::close(fd);
  }
}

std::optional<std::string> keep_aside(const std::string& path) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  const std::string base = path + ".broken-" + stamp;
  std::string aside = base;
  struct stat st {};
  for (int n = 2; ::lstat(aside.c_str(), &st) == 0; ++n) {
    if (n > 1000) return std::nullopt;
    aside = base + "-" + std::to_string(n);
  }
  if (::rename(path.c_str(), aside.c_str()) != 0) return std::nullopt;
  sync_dir(dir_of(path));
  return aside;
}

std::string backup_dir(const std::string& path) { return dir_of(path) + "/" + kBackupDirName; }

namespace {

// "词库.json" -> "词库": the stem the copies are named after.
std::string stem_of(const std::string& path) {
  std::string name = name_of(path);
  auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string local_stamp(std::time_t now, const char* format) {
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, format, &tm);
  return stamp;
}

// A copy's place in time: its stamp "YYYYMMDD-HHMMSS" and its number (1 for
// none, 2 for "-2", ...); nothing for a name that is not one of the copies.
struct CopyName {
  std::string stamp;
  long number = 1;
};
std::optional<CopyName> parse_copy(const std::string& name, const std::string& stem) {
  const std::string head = stem + "-", tail = ".json";
  if (name.size() < head.size() + 15 + tail.size() || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0) {
    return std::nullopt;
  }
  const std::string middle = name.substr(head.size(), name.size() - head.size() - tail.size());
  auto digits = [&](std::size_t from, std::size_t n) {
    for (std::size_t i = from; i < from + n; ++i) {
      if (i >= middle.size() || middle[i] < '0' || middle[i] > '9') return false;
    }
    return true;
  };
  if (!digits(0, 8) || middle[8] != '-' || !digits(9, 6)) return std::nullopt;
  CopyName copy{middle.substr(0, 15)};
  if (middle.size() == 15) return copy;
  if (middle[15] != '-' || middle.size() > 15 + 1 + 6 || !digits(16, middle.size() - 16)) return std::nullopt;
  copy.number = std::stol(middle.substr(16));
  return copy;
}

// Copies what is left to read of `from` to `to`, a piece at a time.
bool copy_all(int from, int to) {
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t n = ::read(from, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!write_all(to, std::string_view(buf.data(), static_cast<std::size_t>(n)))) return false;
  }
}

// Removes the oldest copies beyond `keep`; other files stay.
void rotate(const std::string& dir, const std::string& stem, int keep) {
  std::vector<std::pair<CopyName, std::string>> copies;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(dir), ec)) {
    std::string name = entry.path().filename().string();
    if (auto copy = parse_copy(name, stem)) copies.emplace_back(*copy, entry.path().string());
  }
  if (ec || copies.size() <= static_cast<std::size_t>(keep)) return;
  std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) {
    return a.first.stamp != b.first.stamp ? a.first.stamp < b.first.stamp : a.first.number < b.first.number;
  });
  for (std::size_t i = 0; i + static_cast<std::size_t>(keep) < copies.size(); ++i) ::unlink(copies[i].second.c_str());
}

}  // namespace

std::optional<std::string> back_up(const std::string& path, std::time_t now, int keep) {
  // The file is copied through a small buffer, never held whole: it may be
  // many times larger than what is being imported.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  const std::string dir = backup_dir(path);
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return std::nullopt;
  const std::string base = dir + "/" + stem_of(path) + "-" + local_stamp(now, "%Y%m%d-%H%M%S");
  std::string copy = base + ".json";
  struct stat st {};
  for (int n = 2; ::lstat(copy.c_str(), &st) == 0; ++n) {
    if (n > 1000) return std::nullopt;
    copy = base + "-" + std::to_string(n) + ".json";
  }
  if (!write_atomically_with(copy, [fd](int out) { return copy_all(fd, out); })) return std::nullopt;
  rotate(dir, stem_of(path), keep);
  return copy;
}

bool has_backup_of_day(const std::string& path, std::time_t now) {
  const std::string day = local_stamp(now, "%Y%m%d");
  const std::string stem = stem_of(path);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(backup_dir(path)), ec)) {
    auto copy = parse_copy(entry.path().filename().string(), stem);
    if (copy && copy->stamp.compare(0, 8, day) == 0) return true;
  }
  return false;
}

}  // namespace vd::vocab_file
