#include "rest/rest.h"

#include "app/clock.h"
#include "app/random.h"
#include "app/threads.h"
#include "app/ui.h"
#include "drill/next_word.h"

namespace vd {
namespace {

const Text kAccumulatedHead =
    "\xB4\xA5\xB7\xA2\xC1\xCB\xBB\xFD\xC0\xDB\xD0\xDD\xCF\xA2\xA3\xAC\xB9\xB2";  // "触发了积累休息，共"
const Text kMinutes = "\xB7\xD6\xD6\xD3";                                        // "分钟"
const Text kNonstopOn =
    "\xB2\xBB\xD5\xBD\xB6\xB7\xBE\xCD\xC3\xBB\xB7\xA8\xBB\xEE\xCF\xC2\xC8\xA5";  // "不战斗就没法活下去"
const Text kNonstopOff = "\xBF\xC9\xD2\xD4\xB2\xBB\xD3\xC3\xD4\xD9\xD5\xBD\xB6\xB7\xC1\xCB";  // "可以不用再战斗了"

struct RestKind {
  int32_t draw_lo, draw_hi;  // the draw from 1 to 10 that chooses it
  const char* text;
  int32_t wait_lo_ms, wait_hi_ms;
};

const RestKind kRestKinds[] =
    {
        {1, 4,
         "\xB4\xA5\xB7\xA2\xC1\xCB\xB6\xCC\xD0\xDD\xCF\xA2\xA3\xAC\xC7\xEB\xD7\xF6\xBA\xC3\xD7\xBC\xB1\xB8",  // "触发了短休息，请做好准备"
         15000, 30000},
        {5, 9,
         "\xB4\xA5\xB7\xA2\xC1\xCB\xBD\xCF\xB3\xA4\xD0\xDD\xCF\xA2\xA3\xAC\xBF\xC9\xD2\xD4\xC8\xA5\xBA\xC8\xBF\xDA\xCB"
         "\xAE",  // "触发了较长休息，可以去喝口水"
         180000, 300000},
        {10, 10,
         "\xB4\xA5\xB7\xA2\xC1\xCB\xB3\xA4\xD0\xDD\xCF\xA2\xA3\xAC\xBF\xC9\xD2\xD4\xB7\xC5\xCB\xC9\xD2\xBB\xBB\xE1\xC1"
         "\xCB",  // "触发了长休息，可以放松一会了"
         1200000, 1500000},
};

// Announces the rest and waits it out; false when it was cut short meanwhile.
bool announce_and_wait(int32_t minutes, RestHandle& handle) {
  CancelToken& token = handle.token();
  if (minutes > 0) {
    ui().message_box(kAccumulatedHead + int_text(minutes) + kMinutes, Buttons::Ok, kDefaultBoxTitle, &token);
    if (token.cancelled()) return false;
    return clock().wait_ms(token, int64_t{minutes} * 60000);
  }
  const int32_t r = rng_draw(1, 10);
  for (const RestKind& kind : kRestKinds) {
    if (r < kind.draw_lo || r > kind.draw_hi) continue;
    ui().message_box(kind.text, Buttons::Ok, kDefaultBoxTitle, &token);
    if (token.cancelled()) return false;
    // The length is drawn once the box is closed, and the wait starts at once.
    return clock().wait_ms(token, rng_draw(kind.wait_lo_ms, kind.wait_hi_ms));
  }
  return false;  // not reached: the kinds cover 1..10
}

}  // namespace

void rest_break(int32_t minutes, std::shared_ptr<RestHandle> handle) {
  ui().set_topmost(false);
  // Cut short while announcing or waiting: none of the remaining steps run,
  // and the always-on-top setting stays off.
  if (announce_and_wait(minutes, *handle) && handle->begin_returning()) {
    ui().set_topmost(true);
    // The window is looked at before the note: a double-click shows the
    // window only after it has left the note.
    const bool hidden = !ui().window_visible();
    if (handle->take_window_shown() || hidden) {
      pick_next_word();
      ui().tray_remove();
      ui().set_window_visible(true);
    }
  }
  handle->finish();
}

void start_rest(int32_t minutes) {
  auto handle = std::make_shared<RestHandle>();
  g_rest_thread.set(handle);
  start_thread([minutes, handle] { rest_break(minutes, handle); });
}

void nonstop_box_clicked() { ui().set_nonstop_caption(ui().nonstop_checked() ? kNonstopOn : kNonstopOff); }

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
