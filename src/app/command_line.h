// The program's command line, for work that needs no window:
//   vocab-drill --import FILE...  [--dry-run]   reads word lists and merges them into the vocabulary
//   vocab-drill --export FILE                   writes the vocabulary (.csv, .tsv, .txt for Anki, .json)
//   vocab-drill --help | --version
// It runs before any window exists, under a QCoreApplication, and prints its
// summary in Chinese (English when LANG is C or en*).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vd {

// The exit code of a command-line job that the arguments asked for, run to
// its end; nothing when they ask for none (no arguments at all, or only ones
// that are the window's), so that the program starts its window as ever.
std::optional<int> run_command_line(int argc, char** argv);

// What became of a command-line import before it is read here.
enum class Handoff {
  kNotRunning,  // no program runs on this data directory: the import is done here
  kHandedOver,  // the running program took the files (it shows the preview)
  kRefused,     // a program runs and could not take them: nothing is done
};

// The seam for the one-program-per-data-directory rule: asks a program
// running on the data directory to import the files. A plain command-line
// run has none to ask yet and answers kNotRunning.
Handoff hand_to_running_program(const std::vector<std::string>& files, bool dry_run);

}  // namespace vd
