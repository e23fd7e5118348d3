#!/usr/bin/env bash
# The statistics prompt and the word list in the real program: 信息 opens the
# prompt, Yes the word list (共34个单词); closing it asks whether to save, and
# Yes writes the file; the main window is usable again afterwards.
# Usage: wordlist_e2e.sh PROGRAM
source "$(dirname "$0")/lib.sh"
start_desktop
install_program "$1"
start_program
win=$(wait_window "又是木舟君出品") || fail "the main window did not appear"
sleep 1.5
before=$(md5sum < "$(vocab_file)")

# 按钮_信息 stands at 416,96 (32 x 24) in the client area.
xdotool mousemove --window "$win" 432 108 click 1
box=$(wait_window "^信息：$" 50) || fail "no statistics prompt"
xdotool windowactivate --sync "$box" 2>/dev/null || true
sleep 0.2
xdotool key Return  # Yes
list=$(wait_window "^共34个单词$" 50) || fail "the word list did not open"
wmctrl -c "共34个单词" || xdotool windowclose "$list"
question=$(wait_window "^做出你的选择$" 50) || fail "closing the word list asked nothing"
xdotool windowactivate --sync "$question" 2>/dev/null || true
sleep 0.2
xdotool key Return  # Yes: save
wait_gone "^共34个单词$" || fail "the word list stayed open"
sleep 0.5
after=$(md5sum < "$(vocab_file)")
[ "$before" != "$after" ] || fail "Yes did not write the file"
grep -q '"Total_number_of_guesses":1' "$(vocab_file)" || fail "the saved file lacks the first draw"

wmctrl -c "墨！韵！台！ 又是木舟君出品" || xdotool windowclose "$win"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "closing ended the program with $EXIT_CODE"
echo "PASS"
