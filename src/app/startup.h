// Start-up and the end of the program.
#pragma once

#include <string>

namespace vd {

// Runs on the start-up thread: seeds the generator, prepares the cache
// directory, focuses the answer box, opens the vocabulary and draws the
// first word.
void startup_init();

// The directory the program keeps its files in: its own directory when that
// is writable, otherwise the per-user application data directory.
std::string choose_data_dir();

// Saves the vocabulary and ends the process with exit code 0 at once, whatever
// the other threads are doing. Safe to call more than once.
[[noreturn]] void save_and_exit();

// SIGTERM, SIGINT and SIGHUP save and exit like closing the window.
void install_signal_handlers();

// Any other end of the process through exit() saves first, and exits with 0.
void save_at_exit();

}  // namespace vd
