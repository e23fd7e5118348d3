// The study plan and the history in the program: the 学习计划 window, the
// error-word drill's start (both reached from the window's and the tray
// icon's menu), and the history's opening and backups.
#pragma once

#include <string>
#include <vector>

namespace vd {

// Opens the history beside the vocabulary (start-up thread, before the first
// draw) and backs it up with each daily backup of the vocabulary.
void open_study_history();

// The 学习计划 window: one at a time, not modal (UI thread).
void open_plan_window();

// Starts the error-word drill over `names` (UTF-8); with none given, over the
// words the history shows missed most. The history is read off the UI thread;
// the drill starts at once with the run's first word.
void start_error_drill(std::vector<std::string> names = {});

}  // namespace vd
