#!/usr/bin/env bash
# The study plan in the real program over three learning days, each a run
# under libfaketime at 10:00 China time, drilled with real keystrokes in
# don't-stop mode and read over AT-SPI:
#   14 Dec (--plan on --new-per-day 2): decline (new) right at once, guess
#     (new) with a first answer one letter off; then the plan is done, told
#     once, and the draws go on ahead of schedule;
#   15 Dec: guess, due, comes back first; then the day's first new word;
#   16 Dec: decline, due, comes back.
# The exported history must hold those reviews with their grades, elapsed
# days and due days in step with what came back when, and `--plan` must count
# the words due as the history has them. A screenshot of the first day's
# window goes to SCREENSHOT.
# libfaketime's "@DATE TIME" starts the wall clock there and lets it run, so
# the event loop, Qt's timers and the judge's pauses work (they do with the
# monotonic clock faked too); the monotonic clock is left real all the same
# (FAKETIME_DONT_FAKE_MONOTONIC), as nothing here needs it faked.
# Usage: plan_e2e.sh PROGRAM SCREENSHOT
if [ -z "${VD_E2E_SESSION_BUS:-}" ]; then
  VD_E2E_SESSION_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
atspi=$(dirname "$0")/plan_atspi.py
screenshot=$2

export TZ=CST-8 LC_ALL=C.UTF-8
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -e "$faketime_lib" ] || fail "libfaketime is missing: run scripts/setup test"
# libfaketime goes before the sanitizer's runtime in the preload list.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

# day_clock DATE: clock_env runs a command with the wall clock starting at 10:00 of DATE.
day_clock() { clock_env=(env LD_PRELOAD="$faketime_lib" FAKETIME="@$1 10:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1); }
on_day() {
  day_clock "$1"
  "${clock_env[@]}" "${@:2}"
}

start_desktop
install_program "$1"
/usr/libexec/at-spi-bus-launcher --launch-immediately > "$E2E_TMP/atspi.log" 2>&1 &
E2E_PIDS+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

start_on_day() {
  day_clock "$1"
  (cd "$APP_DIR" && exec "${clock_env[@]}" ./vocab-drill >> "$E2E_TMP/program.log" 2>&1) &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")  # ended with the rest should the script fail
  win=$(wait_window "又是木舟君出品") || fail "the main window did not appear on $1"
  xdotool mousemove --window "$win" 350 80 click 1  # 不要停下来啊
  seen "nonstop" "the don't-stop box was not ticked"
  xdotool mousemove --window "$win" 392 140 click 1  # back into the answer box
}

stop_program() {
  close_window "墨！韵！台！ 又是木舟君出品"
  wait_exit
  [ "$EXIT_CODE" = 0 ] || fail "closing ended the program with $EXIT_CODE"
}

# seen CHECK WHAT: waits until the window, read over AT-SPI, satisfies the
# Python expression CHECK over label, result and nonstop.
seen() { /usr/bin/python3 "$atspi" wait "$1" > /dev/null || fail "$2"; }

type_answer() {
  xdotool windowactivate --sync "$win" 2> /dev/null || true
  xdotool windowfocus --sync "$win" 2> /dev/null || true
  xdotool type --delay 20 "$1"
  xdotool key Return
}

# The judge keeps the window off the top while its success box is open and
# puts it back on top before it counts the repetitions owed: answers typed
# earlier would count as answers of the search.
wait_on_top() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "又是木舟君出品" 2> /dev/null | head -n 1 || true)
    [ -n "$id" ] && [[ $(xprop -id "$id" _NET_WM_STATE 2> /dev/null) == *_NET_WM_STATE_ABOVE* ]] && {
      win=$id
      return 0
    }
    sleep 0.1
  done
  fail "the main window did not come back on top"
}

# answer WORD MISSES...: the misses, each judged before the next answer, then
# the word, the success box closed and the repetitions owed (one per answer).
answer() {
  local word=$1 n=1 a box
  shift
  for a in "$@"; do
    type_answer "$a"
    seen "'\\n$a\\n' in '\\n' + result" "the miss $a was not judged"
    n=$((n + 1))
  done
  type_answer "$word"
  box=$(wait_window "^信息：$" 100) || fail "no success box for $word"
  press_in "$box" Return
  wait_gone "^信息：$" || fail "the success box did not close"
  wait_on_top
  for _ in $(seq $n); do type_answer "$word"; done
  seen '"干得漂亮" in result' "$word was not finished"
}

label_is() { printf '%s' "label == '$1\n字母数：$2'"; }
status_is() { printf '%s' "result.startswith('今日计划：待复习 $1，新词 $2\n')"; }

# Day 1.
on_day 2026-12-14 "$APP_DIR/vocab-drill" --plan on --new-per-day 2 > "$E2E_TMP/plan.txt" ||
  fail "--plan on failed"
grep -qz "Study plan: on.New words a day: 2.*Due today: 0.New words left today: 2" "$E2E_TMP/plan.txt" ||
  fail "--plan on printed $(cat "$E2E_TMP/plan.txt")"
start_on_day 2026-12-14
seen "$(label_is 衰退 7) and $(status_is 0 0/2)" "day 1: the first new word is not decline"
answer decline
seen "$(label_is 猜 5) and $(status_is 0 1/2)" "day 1: the second new word is not guess"
answer guess gess
seen "$(label_is 衰退 7) and result.count('今日计划已完成：复习 2 个，新词 2 个') == 1 and '今日计划：' not in result" \
  "day 1: after two new words the plan is not told done with decline drawn ahead"
win=$(wait_window "又是木舟君出品") || fail "the main window went away"  # shown anew by the success box
import -window "$win" "$screenshot" || fail "no screenshot"
answer decline
# Every word of today is as well remembered (elapsed 0 days): they come round
# by their last review, so guess now, and the plan is not told done again.
seen "$(label_is 猜 5) and $(status_is 0 2/2) and '已完成' not in result" \
  "day 1: the next draw ahead of schedule told the plan done again"
stop_program

# Day 2.
start_on_day 2026-12-15
seen "$(label_is 猜 5) and $(status_is 1 0/2)" "day 2: guess, due, is not drawn first"
answer guess
seen "$(label_is 词汇 10) and $(status_is 0 0/2)" "day 2: the first new word is not vocabulary"
stop_program

# Day 3.
start_on_day 2026-12-16
seen "$(label_is 衰退 7) and $(status_is 1 0/2)" "day 3: decline, due, is not drawn first"
# The command line hands a change of the plan to the running program.
on_day 2026-12-16 "$APP_DIR/vocab-drill" --plan on --new-per-day 5 > "$E2E_TMP/plan-set.txt" ||
  fail "--plan on --new-per-day 5 failed while the program runs"
grep -q "The running program uses the new study plan." "$E2E_TMP/plan-set.txt" ||
  fail "the running program was not told: $(cat "$E2E_TMP/plan-set.txt")"
answer decline
seen "$(status_is 0 0/5)" "day 3: the running program did not take the new number of new words"
stop_program

csv=$E2E_TMP/history.csv
on_day 2026-12-16 "$APP_DIR/vocab-drill" --export-history "$csv" > /dev/null || fail "--export-history failed"
on_day 2026-12-16 "$APP_DIR/vocab-drill" --plan > "$E2E_TMP/plan3.txt" || fail "--plan failed on day 3"
on_day 2027-03-01 "$APP_DIR/vocab-drill" --plan > "$E2E_TMP/plan-later.txt" || fail "--plan failed later"
python3 - "$csv" "$E2E_TMP/plan3.txt" "$E2E_TMP/plan-later.txt" << 'PY' || fail "the exported history"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], encoding="utf-8")))
got = [(r["time"][:10], r["word"], r["first_answer"], r["answers"], r["rating"], r["elapsed_days"]) for r in rows]
assert got == [
    ("2026-12-14", "decline", "decline", "1", "3", "0"),
    ("2026-12-14", "guess", "gess", "2", "2", "0"),
    ("2026-12-14", "decline", "decline", "1", "3", "0"),
    ("2026-12-15", "guess", "guess", "1", "3", "1"),
    ("2026-12-16", "decline", "decline", "1", "3", "2"),
], got
assert all(r["time"].startswith(r["time"][:10] + "T10:") and r["time"].endswith("+08:00") for r in rows), rows
# Each word came back on the first day it was due.
assert rows[1]["due"] == "2026-12-15", rows[1]
assert rows[2]["due"] == "2026-12-16", rows[2]
# Due per word as the last review left it; --plan counts those due by the day.
last = {r["word"]: r["due"] for r in rows}
for path, day in ((sys.argv[2], "2026-12-16"), (sys.argv[3], "2027-03-01")):
    due = sum(1 for d in last.values() if d <= day)
    text = open(path, encoding="utf-8").read()
    assert "Due today: %d\n" % due in text, (day, due, text)
PY
echo "PASS"
