#!/usr/bin/env bash
# The progress window in the real program, read over AT-SPI: a history of a
# few reviews on the last days, a right click on the main window outside its
# controls, 学习进度… in its menu; the window's figures as a screen reader
# reads them. A screenshot of the window is left at SCREENSHOT.
# Usage: progress_e2e.sh PROGRAM SCREENSHOT
# The accessibility bus lives in a session bus of the test's own.
if [ -z "${VD_E2E_SESSION_BUS:-}" ]; then
  VD_E2E_SESSION_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
atspi=$(dirname "$0")/progress_atspi.py

# China's time, 8 hours east of UTC; a learning day starts at 04:00. Stay
# clear of the minute around 04:00, when the script's day and the program's
# could differ.
export TZ=CST-8
while [ "$(date +%H%M)" = 0359 ] || [ "$(date +%H%M)" = 0400 ]; do sleep 5; done
offset=$((8 * 3600))
today=$((($(date +%s) + offset - 4 * 3600) / 86400))
noon() { echo $(($1 * 86400 + 12 * 3600 - offset)); }

start_desktop
install_program "$1"
/usr/libexec/at-spi-bus-launcher --launch-immediately > "$E2E_TMP/atspi.log" 2>&1 &
E2E_PIDS+=($!)
sleep 1
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1

# Three words of the built-in list: decline learnt 60 days ago and due
# yesterday; guess and vocabulary new yesterday; three reviews today.
D=$today
sqlite3 "$APP_DIR/学习记录.db" > /dev/null << SQL
PRAGMA journal_mode=WAL;
CREATE TABLE words(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, stability REAL, difficulty REAL,
  last_day INTEGER, due_day INTEGER, reps INTEGER NOT NULL DEFAULT 0, lapses INTEGER NOT NULL DEFAULT 0);
CREATE TABLE reviews(id INTEGER PRIMARY KEY, time INTEGER NOT NULL, drawn INTEGER NOT NULL, day INTEGER NOT NULL,
  word_id INTEGER NOT NULL REFERENCES words(id), first_answer TEXT NOT NULL, answers INTEGER NOT NULL,
  rating INTEGER NOT NULL, stability_before REAL, difficulty_before REAL, stability REAL NOT NULL,
  difficulty REAL NOT NULL, elapsed_days INTEGER NOT NULL, due_day INTEGER NOT NULL);
CREATE TABLE settings(key TEXT PRIMARY KEY, value) WITHOUT ROWID;
PRAGMA user_version=1;
INSERT INTO words VALUES(1, 'decline', 10, 5, $((D - 10)), $((D - 1)), 2, 1);
INSERT INTO words VALUES(2, 'guess', 30, 5, $D, $((D + 1)), 2, 0);
INSERT INTO words VALUES(3, 'vocabulary', 2, 5, $D, $((D + 2)), 2, 2);
INSERT INTO reviews VALUES(1, $(noon $((D - 60))), $(($(noon $((D - 60))) - 10)), $((D - 60)), 1, 'decline', 1, 3, NULL, NULL, 3, 5, 0, $((D - 57)));
INSERT INTO reviews VALUES(2, $(noon $((D - 1))), $(($(noon $((D - 1))) - 10)), $((D - 1)), 2, 'guess', 1, 3, NULL, NULL, 3, 5, 0, $((D + 2)));
INSERT INTO reviews VALUES(3, $(($(noon $((D - 1))) + 60)), $(($(noon $((D - 1))) + 50)), $((D - 1)), 3, 'vocab', 3, 1, NULL, NULL, 1, 7, 0, $D);
INSERT INTO reviews VALUES(4, $(noon $D), $(($(noon $D) - 120)), $D, 3, 'vocabularx', 2, 1, 1, 7, 2, 7, 1, $((D + 2)));
INSERT INTO reviews VALUES(5, $(($(noon $D) + 200)), $(($(noon $D) + 140)), $D, 1, 'decide', 2, 2, 3, 5, 10, 5, 60, $((D - 1)));
INSERT INTO reviews VALUES(6, $(($(noon $D) + 300)), $(($(noon $D) - 300)), $D, 2, 'guess', 1, 3, 3, 5, 30, 5, 1, $((D + 1)));
SQL

start_program
main=$(wait_window "又是木舟君出品") || fail "the main window did not appear"
sleep 1.5
# Outside every control: right of the result box, below the answer box.
xdotool mousemove --window "$main" 332 164 click 3
sleep 0.5
# The menu: 学习计划…, 学习进度…, 错词练习.
xdotool key Down Down Return
progress=$(wait_window "^学习进度$" 50) || fail "the progress window did not open"
/usr/bin/python3 "$atspi" dump "学习进度" "完成单词：" > "$E2E_TMP/tree.txt" || fail "the window was not read"

expect() {
  grep -qF -- "$1" "$E2E_TMP/tree.txt" || { cat "$E2E_TMP/tree.txt" >&2; fail "not read: $1"; }
}
expect "完成单词：3 个（复习 3，新词 0）"
expect "一次答对：33%"
expect "练习时间：3 分钟"
expect "连续学习：2 天"
expect "新词：31"
expect "学习中：2"
expect "已掌握：1"
expect "平均记忆保持率：96.7%"
expect "学习计划未开启"
expect "最近 30 天：完成 5 个单词（新词 2，复习 3），一次答对率 40%"
expect "未来 30 天共 3 个复习：今天 1 个，明天 1 个，最多的一天 1 个"
expect "最近 53 周学习了 3 天，共完成 6 个单词，最多的一天完成 3 个"
expect "2 个单词"   # the hardest words: vocabulary, decline
expect "衰退"

# The main window stays on top: out of the picture first.
xdotool windowminimize "$main" 2> /dev/null || true
sleep 0.5
import -window "$progress" "$2" || fail "no screenshot"
echo "progress window read over AT-SPI"
