// Files, as the program needs them. Paths are file-system paths (UTF-8).
#pragma once

#include <optional>
#include <string>

namespace vd::files {

bool exists(const std::string& path);
// The whole content, or nothing when the file cannot be read.
std::optional<std::string> read(const std::string& path);
// Writes the whole content atomically: a temporary file beside the target is
// written, flushed to disk and renamed over it, so the target holds either the
// old or the new content, never a part. False when any step fails.
bool write_atomic(const std::string& path, const std::string& bytes);
bool make_dir(const std::string& path);  // true when it exists afterwards
bool rename(const std::string& from, const std::string& to);
bool remove(const std::string& path);
// The directory of the running executable (no trailing "/").
std::string program_dir();
bool dir_writable(const std::string& dir);

}  // namespace vd::files
