#!/usr/bin/env bash
# One program per data directory, with real processes: a second start brings
# the running window forward (here: back from minimized) and ends with 0; a
# command-line import hands its files to the running program, which previews
# them; a second one while that preview is open is refused with a message and
# a non-zero exit. The program's last save holds the import, and it leaves
# no lock behind; with no program running the command line imports alone.
# Usage: instance_e2e.sh PROGRAM
source "$(dirname "$0")/lib.sh"
start_desktop
install_program "$1"

printf 'word,meaning\norchard,果园\n' > "$E2E_TMP/words.csv"

start_program
win=$(wait_window "又是木舟君出品") || fail "the main window did not appear"
sleep 1.5
[ -e "$APP_DIR/.vocab-drill.lock" ] || fail "the running program holds no lock: $(ls -A "$APP_DIR")"

# A second start, with the first one minimized.
xdotool windowminimize --sync "$win" 2>/dev/null || xdotool windowminimize "$win"
sleep 0.5
xdotool search --onlyvisible --name "又是木舟君出品" > /dev/null 2>&1 && fail "the window did not minimize"
(cd "$APP_DIR" && timeout 20 ./vocab-drill > "$E2E_TMP/second.log" 2>&1) || fail "the second start ended with $?: $(cat "$E2E_TMP/second.log")"
wait_window "又是木舟君出品" 30 > /dev/null || fail "the second start did not bring the window forward"
[ "$(xdotool search --name "又是木舟君出品" | wc -l)" -le 1 ] || fail "a second main window appeared"
kill -0 "$APP_PID" || fail "the first program ended"

# A command-line import from another directory, with a relative path.
(cd "$E2E_TMP" && timeout 20 "$APP_DIR/vocab-drill" --import words.csv > "$E2E_TMP/import.log" 2>&1) ||
  fail "the handed-over import ended with $?: $(cat "$E2E_TMP/import.log")"
preview=$(wait_window "^导入预览$" 80) || fail "the running program showed no preview"

# While that preview is open, another import is refused and changes nothing.
set +e
(cd "$E2E_TMP" && LANG=C timeout 20 "$APP_DIR/vocab-drill" --import words.csv > "$E2E_TMP/refused.log" 2>&1)
code=$?
set -e
[ "$code" != 0 ] || fail "the import while a preview is open was not refused"
[ -s "$E2E_TMP/refused.log" ] || fail "the refusal said nothing"
grep -q orchard "$(vocab_file)" && fail "something was imported before the preview was answered"

press_in "$preview" Return  # 导入
box=$(wait_window "^信息：$" 50) || fail "the import's result was not told"
press_in "$box" Return
wait_gone "^信息：$" || fail "the result box did not close"
grep -q orchard "$(vocab_file)" || fail "the import was not saved"

win=$(wait_window "又是木舟君出品") || fail "the main window is gone"
close_window "墨！韵！台！ 又是木舟君出品"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "closing ended the program with $EXIT_CODE"
python3 - "$(vocab_file)" <<'PY' || fail "the last save lost the import"
import json, sys
words = json.loads(open(sys.argv[1], 'rb').read().decode('gbk'))["Vocabulary_database"]
assert len(words) == 35 and words[34]["Name"] == "orchard", [w["Name"] for w in words]
PY
[ -e "$APP_DIR/.vocab-drill.lock" ] && fail "the program left its lock behind"

# With no program running, the command line imports by itself.
printf 'word,meaning\nharbour,港口\n' > "$E2E_TMP/more.csv"
(cd "$E2E_TMP" && timeout 20 "$APP_DIR/vocab-drill" --import more.csv > "$E2E_TMP/alone.log" 2>&1) ||
  fail "the import without a program ended with $?: $(cat "$E2E_TMP/alone.log")"
grep -q harbour "$(vocab_file)" || fail "the import without a program saved nothing"
[ -e "$APP_DIR/.vocab-drill.lock" ] && fail "the command line left its lock behind"
echo "PASS"
