#!/usr/bin/env bash
# The statistics prompt and the word list in the real program: 信息 opens the
# prompt, Yes the word list (共34个单词); closing it asks whether to save, and
# Yes writes the file; No does not, but closing the program afterwards does;
# the main window is usable again afterwards.
# Usage: wordlist_e2e.sh PROGRAM
source "$(dirname "$0")/lib.sh"
start_desktop
install_program "$1"
start_program
win=$(wait_window "又是木舟君出品") || fail "the main window did not appear"
sleep 1.5
before=$(md5sum < "$(vocab_file)")

# 信息, then Yes in the statistics prompt; sets `list` to the word list.
open_word_list() {
  local main box
  main=$(wait_window "又是木舟君出品") || fail "the main window is gone"
  # 按钮_信息 stands at 416,96 (32 x 24) in the client area.
  xdotool mousemove --window "$main" 432 108 click 1
  box=$(wait_window "^信息：$" 50) || fail "no statistics prompt"
  press_in "$box" Return  # Yes
  list=$(wait_window "^共34个单词$" 50) || fail "the word list did not open"
}

open_word_list
close_window "共34个单词"
question=$(wait_window "^做出你的选择$" 50) || fail "closing the word list asked nothing"
press_in "$question" Return  # Yes: save
wait_gone "^共34个单词$" || fail "the word list stayed open"
sleep 0.5
after=$(md5sum < "$(vocab_file)")
[ "$before" != "$after" ] || fail "Yes did not write the file"
grep -q '"Total_number_of_guesses":1' "$(vocab_file)" || fail "the saved file lacks the first draw"

# Correct decline's meaning, close the list with No: the file keeps the old
# meaning until the program itself is closed.
open_word_list
sleep 0.3
xdotool mousemove --window "$list" 40 16 click 1      # the first item: decline
sleep 0.3
xdotool mousemove --window "$list" 220 132 click 1    # 编辑框_意思
xdotool key ctrl+a
xdotool type --delay 20 "fading"
xdotool mousemove --window "$list" 320 128 click 1    # 按钮_保存
report=$(wait_window "^信息：$" 50) || fail "no save report"
press_in "$report" Return
wait_gone "^信息：$" || fail "the save report did not close"
close_window "共34个单词"
question=$(wait_window "^做出你的选择$" 50) || fail "closing the word list asked nothing the second time"
press_in "$question" n  # No
wait_gone "^共34个单词$" || fail "No did not close the word list"
sleep 0.5
grep -q '"Meaning":"fading"' "$(vocab_file)" && fail "No wrote the file"

win=$(wait_window "又是木舟君出品") || fail "the main window is gone"
close_window "墨！韵！台！ 又是木舟君出品"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "closing ended the program with $EXIT_CODE"
grep -q '{"Name":"decline","Meaning":"fading",' "$(vocab_file)" || fail "closing the program did not save the correction"
echo "PASS"
