#!/usr/bin/env bash
# A word list imported through the word list's context menu, with real keys
# and clicks: right-click, 导入单词表…, the path typed into the file dialog
# and Enter, 导入 in the preview; the list and its caption grow, the file
# holds the new words with every counter 0 and the old file is backed up.
# Then the drill: the only old word (already drawn) is finished in don't-stop
# mode, and the next draw is the first imported word, which is answered by
# typing it.
# Usage: wordbook_e2e.sh PROGRAM
source "$(dirname "$0")/lib.sh"
start_desktop
install_program "$1"

# A vocabulary whose only word has been drawn, so that a never-drawn word
# added at the end is the next one drawn.
python3 - "$(vocab_file)" <<'PY'
import sys
doc = ('{"Total_number_of_guesses":1,"Vocabulary_database":['
       '{"Name":"decline","Meaning":"衰退","Occurrences":1,"Number_of_guesses":0,"last_time":1}]}')
open(sys.argv[1], 'wb').write(doc.encode('gbk'))
PY
words="$E2E_TMP/list/cet4 words.csv"
mkdir -p "$(dirname "$words")"
printf 'word,meaning\r\norchard,果园\r\nharbour,港口\r\n' > "$words"

start_program
win=$(wait_window "又是木舟君出品") || fail "the main window did not appear"
sleep 1.5

# Don't-stop mode (选择框_加班 at 336,64, 104 x 32): a finished word is
# followed by the next draw after five seconds.
xdotool mousemove --window "$win" 346 80 click 1
sleep 0.3

# 信息 (416,96), Yes: the word list with its one word.
xdotool mousemove --window "$win" 432 108 click 1
box=$(wait_window "^信息：$" 50) || fail "no statistics prompt"
press_in "$box" Return
list=$(wait_window "^共1个单词$" 50) || fail "the word list did not open"
sleep 0.3

# The list's context menu: its first item, 导入单词表….
xdotool mousemove --window "$list" 60 100 click 3
sleep 0.5
xdotool key Down Return
dialog=$(wait_window "^导入单词表$" 50) || fail "the menu opened no file dialog"
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
sleep 0.5
xdotool type --delay 20 "$words"
sleep 0.5
xdotool key Return
# The path's completion may take the first Enter.
sleep 1
if xdotool search --onlyvisible --name "^导入单词表$" > /dev/null 2>&1; then xdotool key Return; fi
preview=$(wait_window "^导入预览$" 80) || fail "no preview after the file was chosen"
grep -q orchard "$(vocab_file)" && fail "the preview changed the file"
press_in "$preview" Return  # 导入
wait_gone "^导入预览$" || fail "the preview stayed open"
box=$(wait_window "^信息：$" 50) || fail "the import's result was not told"
press_in "$box" Return
wait_gone "^信息：$" || fail "the result box did not close"
list=$(wait_window "^共3个单词$" 50) || fail "the word list's caption did not follow the import"

python3 - "$(vocab_file)" <<'PY' || fail "the import was not saved with every counter 0"
import json, sys
words = json.loads(open(sys.argv[1], 'rb').read().decode('gbk'))["Vocabulary_database"]
assert [w["Name"] for w in words] == ["decline", "orchard", "harbour"], words
assert words[1]["Meaning"] == "果园" and words[2]["Meaning"] == "港口", words
assert all(w[k] == 0 for w in words[1:] for k in ("Occurrences", "Number_of_guesses", "last_time")), words
assert (words[0]["Occurrences"], words[0]["last_time"]) == (2, 2), words[0]  # drawn at the start
PY
ls "$APP_DIR/备份/"词库-*.json > /dev/null 2>&1 || fail "no backup of the file before the import: $(ls -A "$APP_DIR")"

close_window "共3个单词"
question=$(wait_window "^做出你的选择$" 50) || fail "closing the word list asked nothing"
press_in "$question" n  # No: the import is saved already
wait_gone "^共3个单词$" || fail "the word list stayed open"

type_answer() {
  win=$(wait_window "又是木舟君出品") || fail "the main window is gone"
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  # 编辑框1 (336,120, 112 x 40): the clicks above left the focus on a button.
  xdotool mousemove --window "$win" 392 140 click 1
  xdotool type --delay 20 "$1"
  xdotool key Return
}

# Finish decline (found at once, typed once more); five seconds later the
# next word is drawn.
sleep 0.5
type_answer decline
box=$(wait_window "^信息：$" 50) || fail "no success box for decline"
press_in "$box" Return
wait_gone "^信息：$" || fail "the success box did not close"
sleep 0.3
type_answer decline
sleep 6.5

# The first imported word is on the prompt: typing it is a success at once.
type_answer orchard
box=$(wait_window "^信息：$" 50) || fail "orchard was not the word drawn after decline"
press_in "$box" Return
wait_gone "^信息：$" || fail "the success box did not close"

close_window "墨！韵！台！ 又是木舟君出品"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "closing ended the program with $EXIT_CODE"
python3 - "$(vocab_file)" <<'PY' || fail "the file does not hold the drill of orchard"
import json, sys
doc = json.loads(open(sys.argv[1], 'rb').read().decode('gbk'))
words = doc["Vocabulary_database"]
o, h = words[1], words[2]
assert (o["Name"], o["Occurrences"], o["Number_of_guesses"], o["last_time"]) == ("orchard", 1, 1, 3), o
assert (h["Name"], h["Occurrences"]) == ("harbour", 0), h
PY
[ -e "$APP_DIR/.vocab-drill.lock" ] && fail "the program left its lock behind"
echo "PASS"
