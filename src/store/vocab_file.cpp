#include "store/vocab_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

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

bool write_atomically(const std::string& path, std::string_view bytes) {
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
  bool ok = ::flock(fd, LOCK_EX) == 0 && write_all(fd, bytes) && (!existed || ::fchmod(fd, mode) == 0) &&
            ::fsync(fd) == 0 && ::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  if (::close(fd) != 0) ok = false;  // the data is on disk already (fsync); a close error still counts
  if (ok) sync_dir(dir);
  return ok;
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

std::string backup_dir(const std::string& path) { return dir_of(path) + "/备份"; }

std::optional<std::string> back_up(const std::string&, std::time_t, int) { return std::nullopt; }

bool has_backup_of_day(const std::string&, std::time_t) { return false; }

}  // namespace vd::vocab_file
