#include "rest/rest.h"

#include "core/clock.h"
#include "core/random.h"
#include "core/threads.h"
#include "core/ui.h"
#include "text/texts.h"

namespace vd {

Shared<std::shared_ptr<RestHandle>> g_rest_thread;

namespace {

// The random rests: the draw from 1 to 10 that chooses each, its announcement
// and the range its length is drawn from.
struct RandomRest {
  int32_t draw_lo, draw_hi;
  Text Texts::*text;
  int32_t wait_lo_ms, wait_hi_ms;
};

const RandomRest kRandomRests[] = {
    {1, 4, &Texts::short_rest, 15000, 30000},
    {5, 9, &Texts::longer_rest, 180000, 300000},
    {10, 10, &Texts::long_rest, 1200000, 1500000},
};

// Announces the rest and waits it out; false when it was cut short meanwhile.
bool announce_and_wait(int32_t minutes, RestHandle& handle) {
  CancelToken& token = handle.token();
  if (minutes > 0) {
    ui().message_box(texts().accumulated_rest + int_text(minutes) + texts().minutes, Buttons::Ok, {}, &token);
    if (token.cancelled()) return false;
    return clock().wait_ms(token, int64_t{minutes} * 60000);
  }
  const int32_t r = rng_draw(1, 10);
  for (const RandomRest& kind : kRandomRests) {
    if (r < kind.draw_lo || r > kind.draw_hi) continue;
    ui().message_box(texts().*kind.text, Buttons::Ok, {}, &token);
    if (token.cancelled()) return false;
    // The length is drawn once the box is closed, and the wait starts at once.
    return clock().wait_ms(token, rng_draw(kind.wait_lo_ms, kind.wait_hi_ms));
  }
  return false;  // not reached: the kinds cover 1..10
}

}  // namespace

void rest_break(int32_t minutes, std::shared_ptr<RestHandle> handle, const std::function<void()>& draw_next) {
  ui().set_topmost(false);
  // Cut short while announcing or waiting: none of the remaining steps run,
  // and the always-on-top setting stays off.
  if (announce_and_wait(minutes, *handle) && handle->begin_returning()) {
    ui().set_topmost(true);
    // The window is looked at before the note: a double-click shows the
    // window only after it has left the note.
    const bool hidden = !ui().window_visible();
    if (handle->take_window_shown() || hidden) {
      draw_next();
      ui().tray_remove();
      ui().set_window_visible(true);
    }
  }
  handle->finish();
}

void start_rest(int32_t minutes, std::function<void()> draw_next) {
  auto handle = std::make_shared<RestHandle>();
  g_rest_thread.set(handle);
  start_thread([minutes, handle, draw_next = std::move(draw_next)] { rest_break(minutes, handle, draw_next); });
}

void nonstop_box_clicked() {
  ui().set_nonstop_caption(ui().nonstop_checked() ? texts().nonstop_on : texts().nonstop_off);
}

}  // namespace vd
