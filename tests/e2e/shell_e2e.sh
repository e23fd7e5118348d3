#!/usr/bin/env bash
# The program starts in a fresh directory, shows its main window, creates its
# cache directory and vocabulary, and ends with exit code 0 when its window is
# closed through the window manager, and when it receives SIGTERM.
# Usage: shell_e2e.sh PROGRAM [SCREENSHOT]
source "$(dirname "$0")/lib.sh"
program=$1
screenshot=${2:-}
start_desktop
install_program "$program"

start_program
win=$(wait_window "又是木舟君出品") || fail "the main window did not appear"
[ "$(xdotool getwindowname "$win")" = "墨！韵！台！ 又是木舟君出品" ] || fail "caption: $(xdotool getwindowname "$win")"
for _ in $(seq 50); do [ -f "$(vocab_file)" ] && break; sleep 0.1; done
[ -d "$APP_DIR/音频" ] || fail "the cache directory was not created"
[ -f "$(vocab_file)" ] || fail "the vocabulary file was not created"
sleep 1  # let the first word be drawn and painted
if [ -n "$screenshot" ]; then
  import -window "$win" -frame "$screenshot" 2>/dev/null || import -window root "$screenshot"
fi
wmctrl -c "墨！韵！台！ 又是木舟君出品" || xdotool windowclose "$win"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "closing the window ended the program with $EXIT_CODE"
# The close saved the first draw.
grep -q '"Total_number_of_guesses":1' "$(vocab_file)" || fail "the close did not save: $(head -c 80 "$(vocab_file)")"

start_program
wait_window "又是木舟君出品" > /dev/null || fail "the main window did not appear the second time"
sleep 1
kill -TERM "$APP_PID"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "SIGTERM ended the program with $EXIT_CODE"
grep -q '"Total_number_of_guesses":2' "$(vocab_file)" || fail "SIGTERM did not save"
echo "PASS"
