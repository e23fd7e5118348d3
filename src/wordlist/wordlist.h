// Word-list management: the info button's statistics prompt, and the way from
// it into the word-list window (wordlist_window.h).
#pragma once

class QWidget;

namespace vd {

// Clicked handler of 按钮_信息 (UI thread): starts a thread on
// statistics_prompt and returns at once.
void info_button_clicked();

// One statistics prompt, on a thread of its own: shows the total of answers
// and the current word's record in a Yes/No box, with the main window's
// always-on-top switched off; Yes opens the word-list window and waits until
// it has closed. Always-on-top is switched on again at the end.
void statistics_prompt();

// The window that the word-list window opens over (modal to it, as its
// child). Called once on the UI thread, with the main window.
void set_wordlist_parent(QWidget* main_window);
// That window (UI thread); nullptr before it is set.
QWidget* wordlist_parent();

// Opens the word-list window over the main window and returns when it has
// closed. From any thread; the window itself lives on the UI thread.
void run_wordlist_window();

}  // namespace vd
