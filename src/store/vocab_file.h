// The vocabulary file on disk: saving it so that a crash never leaves half a
// file, cleaning up after a save that was cut off, and moving an unreadable
// file out of the way without touching its bytes. Paths are UTF-8.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace vd::vocab_file {

// Writes bytes as the whole content of path: a temporary file beside it is
// written, flushed to disk and renamed over it, so path holds either its old
// content or the new one. An existing file keeps its permissions; one that may
// not be written is left alone (false). A symbolic link is followed. False
// when any step fails; the temporary file is then removed.
bool write_atomically(const std::string& path, std::string_view bytes);

// The name of the temporary file that write_atomically uses for path in this
// process.
std::string temporary_path(const std::string& path);

// Removes the temporary files that saves of path left behind when their
// process died in the middle (never those of a save still running).
void remove_stale_temporaries(const std::string& path);

// Renames path to path + ".broken-YYYYMMDD-HHMMSS" (local time; "-2", "-3",
// ... added when that name is taken). The new path, or nothing when the
// rename failed.
std::optional<std::string> keep_aside(const std::string& path);

// The backups of the file at path: the folder "备份" beside it, holding
// copies named "<stem>-YYYYMMDD-HHMMSS.json" (local time; "-2", "-3", ...
// added when that name is taken), e.g. 备份/词库-20240131-081500.json.
std::string backup_dir(const std::string& path);

// Copies the file's bytes (atomically) into its backup folder, made when
// missing, with the time `now` in the name, then removes the oldest copies
// beyond `keep`. The copy's path; the empty text when there is no file at
// path; nothing when any step failed.
std::optional<std::string> back_up(const std::string& path, std::time_t now, int keep);

// True when the backup folder holds a copy taken on the local day of `now`.
bool has_backup_of_day(const std::string& path, std::time_t now);

// How many copies the backup folder keeps.
inline constexpr int kKeptBackups = 30;

}  // namespace vd::vocab_file
