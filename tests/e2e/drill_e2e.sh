#!/usr/bin/env bash
# A learner's first word, typed with real keystrokes into the real program:
# "decline" and Enter, the success box answered, "decline" once more, the
# window goes to the notification area with the rest's box; a double-click on
# the icon brings the window back with the next word ("guess"); closing the
# window leaves the statistics of both draws in the file.
# Usage: drill_e2e.sh PROGRAM
source "$(dirname "$0")/lib.sh"
start_desktop
install_program "$1"
start_program
win=$(wait_window "又是木舟君出品") || fail "the main window did not appear"
sleep 1.5  # the first word is drawn by the start-up thread

type_answer() {
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool type --delay 20 "$1"
  xdotool key Return
}

type_answer decline
box=$(wait_window "^信息：$" 50) || fail "no success box after the right answer"
press_in "$box" Return
wait_gone "^信息：$" || fail "the success box did not close"
sleep 0.3
type_answer decline
# The end of the word: one second, then the window hides and the rest announces itself.
rest_box=$(wait_window "^信息：$" 80) || fail "no rest box"
sleep 0.3
xdotool search --onlyvisible --name "又是木舟君出品" > /dev/null 2>&1 && fail "the main window is still visible during the rest"
# The icon went into the tray, not into the stand-in window kept for desktops without one.
xdotool search --onlyvisible --name "^墨！韵！台！$" > /dev/null 2>&1 && fail "the icon is in the stand-in window, not in the tray"

# Double-click the program's icon in the notification area.
icon=$(xdotool search --classname "vocab-drill" 2>/dev/null | while read -r w; do
  geo=$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry/ {print $2}')
  [ "$geo" != "" ] && [ "${geo%x*}" -le 64 ] 2>/dev/null && { echo "$w"; break; }
done)
if [ -z "$icon" ]; then
  # The tray embeds the icon: click the middle of the tray's icon area.
  tray=$(xdotool search --classname trayer | head -n 1)
  [ -n "$tray" ] || fail "no notification area"
  eval "$(xdotool getwindowgeometry --shell "$tray")"
  xdotool mousemove $((X + WIDTH - 16)) $((Y + HEIGHT / 2)) click --repeat 2 --delay 80 1
else
  eval "$(xdotool getwindowgeometry --shell "$icon")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat 2 --delay 80 1
fi
win=$(wait_window "又是木舟君出品" 50) || fail "the double-click did not bring the window back"
wait_gone "^信息：$" || fail "the rest box stayed open"
sleep 0.5
close_window "墨！韵！台！ 又是木舟君出品"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "closing ended the program with $EXIT_CODE"

file=$(vocab_file)
python3 - "$file" <<'PY' || fail "the file does not hold both draws"
import json, sys
doc = json.loads(open(sys.argv[1], 'rb').read().decode('gbk'))
words = doc["Vocabulary_database"]
assert doc["Total_number_of_guesses"] == 2, doc["Total_number_of_guesses"]
d, g = words[0], words[1]
assert (d["Name"], d["Occurrences"], d["Number_of_guesses"], d["last_time"]) == ("decline", 1, 1, 1), d
assert (g["Name"], g["Occurrences"], g["last_time"]) == ("guess", 1, 2), g
PY
echo "PASS"
