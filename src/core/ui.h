// The operations that the drill, the rest, the store and the word list perform
// on the main window. They may be called from any thread; the real window
// (src/app) runs each one on the user-interface thread, and tests put a fake
// in its place. Texts are GBK.
#pragma once

#include <cstdint>

#include "core/cancel.h"
#include "core/types.h"

namespace vd {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { None, Ok, Cancel, Yes, No };  // None: closed from outside, or failed

class MainWindowOps {
 public:
  virtual ~MainWindowOps() = default;

  // 编辑框_结果
  virtual void set_result_text(const Text& text) = 0;
  virtual void append_result(const Text& text) = 0;  // scrolls to show it
  virtual Text result_text() = 0;
  // 编辑框1
  virtual Text answer_text() = 0;
  virtual void set_answer_text(const Text& text) = 0;
  virtual void focus_answer() = 0;
  // 标签1
  virtual void set_label(const Text& caption) = 0;
  virtual Text label() = 0;
  virtual void set_label_tooltip(const Text& tip) = 0;
  // 组合框_难度: 0..3, -1 when nothing is selected
  virtual int difficulty_index() = 0;
  // 选择框_加班
  virtual bool nonstop_checked() = 0;
  virtual void set_nonstop_caption(const Text& caption) = 0;
  // the window
  virtual void set_window_visible(bool visible) = 0;
  virtual bool window_visible() = 0;
  virtual void set_topmost(bool on) = 0;
  virtual bool topmost() = 0;
  // the notification-area icon
  virtual void tray_put(const Text& tooltip) = 0;
  virtual void tray_remove() = 0;
  virtual bool tray_shown() = 0;
  // Handles waiting window events for `ms` milliseconds (on the UI thread).
  virtual void dispatch_events(int ms) = 0;

  // A message box without owner; blocks only the calling thread until it is
  // answered, or until `cancel` fires (then it closes and answers None). A box
  // without a title of its own (the empty title) bears the program's default
  // title, 信息：.
  virtual Answer message_box(const Text& text, Buttons buttons, const Text& title = {},
                             CancelToken* cancel = nullptr) = 0;
  // A message box that nobody waits for (used to tell the learner something
  // without stopping the drill).
  virtual void notify(const Text& text, const Text& title = {}) = 0;
};

// The window the program's routines work on. Set once by the program (or a test).
MainWindowOps& ui();
void set_ui(MainWindowOps* ops);

}  // namespace vd
