// The rest that follows a word finished outside don't-stop mode, the
// don't-stop check box, and the notification-area icon that ends a rest early.
#pragma once

#include <cstdint>
#include <memory>

#include "app/shared_state.h"

namespace vd {

// One rest, on the rest's own thread: announce it in a box, wait, then bring
// the window back with a new word. `minutes` > 0: an accumulated rest of that
// many minutes; otherwise a random one (short, longer or long). `handle` is
// how the rest is ended from outside (tray_icon_event): its token closes the
// box and breaks off the wait, and the rest then does nothing more.
void rest_break(int32_t minutes, std::shared_ptr<RestHandle> handle);

// Starts rest_break(minutes) on a new thread, its handle in g_rest_thread.
void start_rest(int32_t minutes);

// Click handler of 选择框_加班, after the click has changed the box: its caption
// tells the new state.
void nonstop_box_clicked();

// Mouse event on the notification-area icon (on the user-interface thread):
// 1 left button released, 2 left double-click, 3 right button / context menu.
// Only a double-click acts; see rest.cpp for what it does.
void tray_icon_event(int kind);

}  // namespace vd
