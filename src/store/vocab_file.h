// The vocabulary file on disk: saving it so that a crash never leaves half a
// file, cleaning up after a save that was cut off, and moving an unreadable
// file out of the way without touching its bytes. Paths are UTF-8.
#pragma once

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

}  // namespace vd::vocab_file
