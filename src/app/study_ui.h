// The study plan and the history in the program's windows: the context menu
// of the main window and of the tray icon (学习计划…, 学习进度…, 错词练习), the
// 学习计划 window, the error-word drill's start, and the history's opening,
// backups and last writes.
#pragma once

#include <string>
#include <vector>

class QMenu;
class QWidget;

namespace vd {

// Opens the history beside the vocabulary (start-up thread, before the first
// draw) and backs it up with each daily backup of the vocabulary.
void open_study_history();

// Fills a context menu with the study entries (UI thread).
void fill_study_menu(QMenu& menu);

// The 学习计划 window: one at a time, not modal (UI thread).
void open_plan_window();

// Starts the error-word drill over `names` (UTF-8); with none given, over the
// words the history shows missed most. The history is read off the UI thread;
// the drill starts at once with the run's first word.
void start_error_drill(std::vector<std::string> names = {});

}  // namespace vd
