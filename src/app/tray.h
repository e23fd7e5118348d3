// The notification-area icon's mouse events, which end a rest early.
#pragma once

namespace vd {

// Mouse event on the notification-area icon (on the user-interface thread):
// 1 left button released, 2 left double-click, 3 right button / context menu.
// Only a double-click acts: see tray.cpp.
void tray_icon_event(int kind);

}  // namespace vd
