// Start-up and the end of the program.
#pragma once

#include <string>

namespace vd {

// Runs on the start-up thread: seeds the generator, prepares the cache
// directory, focuses the answer box, opens the vocabulary and draws the
// first word.
void startup_init();

// The desktop entry that an installation puts beside its bin/ directory:
// a program that finds it at PROGRAM_DIR/../share/applications/ is an
// installed copy (a package, `cmake --install` into any prefix, or a build
// tree, which carries the same file).
inline constexpr const char* kDesktopEntryPath = "/../share/applications/vocab-drill.desktop";

// The directory a program in `program_dir` keeps its files in: `per_user_dir`
// for an installed copy and for a copy whose directory cannot be written,
// which it creates; otherwise `program_dir`, so that a copy of the program in
// a folder of its own keeps its files beside it.
std::string choose_data_dir(const std::string& program_dir, const std::string& per_user_dir);
// The same for the running program, with the per-user application data
// directory (~/.local/share/vocab-drill).
std::string choose_data_dir();

// Saves the vocabulary and ends the process with exit code 0 at once, whatever
// the other threads are doing. Safe to call more than once.
[[noreturn]] void save_and_exit();

// SIGTERM, SIGINT and SIGHUP save and exit like closing the window.
void install_signal_handlers();

// Any other end of the process through exit() saves first, and exits with 0.
void save_at_exit();

}  // namespace vd
