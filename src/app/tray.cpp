#include "app/tray.h"

#include "core/ui.h"
#include "drill/next_word.h"
#include "rest/rest.h"

namespace vd {

// A double-click removes the icon, shows the window, ends the rest of
// g_rest_thread when it is still announcing or waiting (its box closes
// unanswered and its wait breaks off, so none of its later steps run and
// always-on-top stays off), and draws the next word.
//
// A rest whose wait has already run out is returning and is not cut: it draws
// the next word, removes the icon and shows the window itself, and that
// return is never cut in half. Then the double-click draws nothing (no second
// word), unless the rest has ended and left the icon up, which it does only
// when it found the window visible and drew nothing. A rest that is returning
// but has not looked at the window yet finds it shown by this handler; the
// note left before showing it tells the rest to make its return all the same.
// The handler never waits for the rest, since the user-interface thread must
// stay free for the window operations the rest's return performs.
void tray_icon_event(int kind) {
  if (kind != 2) return;
  std::shared_ptr<RestHandle> rest = g_rest_thread.get();
  const bool icon_was_up = ui().tray_shown();
  if (rest) rest->note_window_shown();
  ui().tray_remove();
  ui().set_window_visible(true);
  if (rest && !rest->cut_short()) {
    if (!rest->ended() || !icon_was_up) return;
  }
  pick_next_word();
}

}  // namespace vd
