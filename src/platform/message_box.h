// Message boxes as the program shows them: no icon, no owner window, the
// title "信息：" unless one is given (the empty title gives it too). From a
// worker thread the box is a non-modal window and only the worker waits for
// the answer; the main window stays usable.
// Closing a box that has a Cancel button (close button, Escape) answers Cancel.
#pragma once

#include "core/cancel.h"
#include "core/ui.h"
#include "text/text.h"

namespace vd {

// Shows the box and waits for its answer (or for `cancel`, which closes it and
// answers None). On the UI thread it runs a local event loop while it waits.
Answer show_message_box(const Text& text, Buttons buttons, const Text& title = {}, CancelToken* cancel = nullptr);
// Shows an OK box and returns at once.
void show_notice(const Text& text, const Text& title = {});

}  // namespace vd
