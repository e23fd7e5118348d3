#!/usr/bin/env bash
# The program starts in a fresh directory, shows its main window (fixed size,
# always on top, centred, no maximizing), creates its cache directory and
# vocabulary (exactly the built-in list), and ends with exit code 0, saving
# the first draw, when its window is closed through the window manager and
# when it receives SIGTERM. A broken vocabulary file is put aside untouched.
# Usage: shell_e2e.sh PROGRAM [SCREENSHOT]
source "$(dirname "$0")/lib.sh"
program=$1
screenshot=${2:-}
start_desktop
install_program "$program"

# Checks the vocabulary file with Python: check_vocab WHAT EXPRESSION...,
# each expression over `raw` (the bytes) and `doc` (the parsed document).
check_vocab() {
  local what=$1
  shift
  python3 - "$(vocab_file)" "$@" <<'PY' || fail "$what"
import json, sys
raw = open(sys.argv[1], 'rb').read()
doc = json.loads(raw.decode('gbk'))
words = doc["Vocabulary_database"]
for expr in sys.argv[2:]:
    assert eval(expr), expr
PY
}

start_program
win=$(wait_window "又是木舟君出品") || fail "the main window did not appear"
[ "$(xdotool getwindowname "$win")" = "墨！韵！台！ 又是木舟君出品" ] || fail "caption: $(xdotool getwindowname "$win")"
for _ in $(seq 50); do [ -f "$(vocab_file)" ] && break; sleep 0.1; done
[ -d "$APP_DIR/音频" ] || fail "the cache directory was not created"
[ -f "$(vocab_file)" ] || fail "the vocabulary file was not created"
# Until the first save the file is the built-in list, byte for byte in form.
check_vocab "the new file is not the built-in list" \
  'len(raw) == 3265' 'raw.startswith(b"{\"Total_number_of_guesses\":0,\"Vocabulary_database\":[{\"Name\":\"decline\",\"Meaning\":\"\xcb\xa5\xcd\xcb\",\"Occurrences\":0,\"Number_of_guesses\":0,\"last_time\":0}")' \
  'raw.endswith(b"{\"Name\":\"delete\",\"Meaning\":\"\xc9\xbe\xb3\xfd\",\"Occurrences\":0,\"Number_of_guesses\":0,\"last_time\":0}]}")' \
  'len(words) == 34' 'json.dumps(doc, ensure_ascii=False, separators=(",", ":")).encode("gbk") == raw'

# The window as the window manager sees it.
props=$(xprop -id "$win")
grep -q '_NET_WM_STATE_ABOVE' <<< "$props" || fail "the window is not always on top"
allowed=$(grep '_NET_WM_ALLOWED_ACTIONS' <<< "$props")
grep -q 'MAXIMIZE\|RESIZE' <<< "$allowed" && fail "the window may be maximized or resized: $allowed"
hints=$(xprop -id "$win" WM_NORMAL_HINTS)
min=$(awk '/minimum size/ {print $(NF-2), $NF}' <<< "$hints")
max=$(awk '/maximum size/ {print $(NF-2), $NF}' <<< "$hints")
[ -n "$min" ] && [ "$min" = "$max" ] || fail "the window's size is not fixed: $hints"
eval "$(xwininfo -id "$win" -frame | awk '/Absolute upper-left X/ {print "fx=" $NF} /Absolute upper-left Y/ {print "fy=" $NF} /^ *Width/ {print "fw=" $NF} /^ *Height/ {print "fh=" $NF}')"
read -r sw sh < <(xdpyinfo | awk '/dimensions/ {split($2, d, "x"); print d[1], d[2]}')
cx=$((fx + fw / 2 - sw / 2)); cy=$((fy + fh / 2 - sh / 2))
[ ${cx#-} -le 12 ] && [ ${cy#-} -le 24 ] || fail "the window is not centred: ${fw}x${fh} at $fx,$fy on ${sw}x${sh}"

sleep 1  # let the first word be drawn and painted
if [ -n "$screenshot" ]; then
  rm -f "$screenshot"
  import -window "$win" -frame "$screenshot" 2>/dev/null || import -window root "$screenshot"
  [ -s "$screenshot" ] || fail "no screenshot was written"
fi
close_window "墨！韵！台！ 又是木舟君出品"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "closing the window ended the program with $EXIT_CODE"
# The close saved the first draw.
check_vocab "the close did not save the first draw" \
  'doc["Total_number_of_guesses"] == 1' \
  '(words[0]["Name"], words[0]["Occurrences"], words[0]["last_time"]) == ("decline", 1, 1)' \
  'all(w["Occurrences"] == 0 for w in words[1:])'

start_program
wait_window "又是木舟君出品" > /dev/null || fail "the main window did not appear the second time"
sleep 1
kill -TERM "$APP_PID"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "SIGTERM ended the program with $EXIT_CODE"
check_vocab "SIGTERM did not save" 'doc["Total_number_of_guesses"] == 2' 'words[1]["Occurrences"] == 1'

# A file cut in half is kept aside byte for byte; the learner is told, and the
# program drills the built-in list.
head -c 1500 "$(vocab_file)" > "$E2E_TMP/half.json"
cp "$E2E_TMP/half.json" "$(vocab_file)"
start_program
win=$(wait_window "又是木舟君出品") || fail "the main window did not appear with a broken file"
box=$(wait_window "^信息：$" 50) || fail "the learner was not told about the broken file"
aside=$(ls "$APP_DIR" | grep '^词库\.json\.broken-' || true)
[ -n "$aside" ] || fail "the broken file was not kept: $(ls "$APP_DIR")"
cmp -s "$APP_DIR/$aside" "$E2E_TMP/half.json" || fail "the kept file is not the broken one byte for byte"
press_in "$box" Return
wait_gone "^信息：$" || fail "the notice did not close"
kill -HUP "$APP_PID"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "SIGHUP ended the program with $EXIT_CODE"
check_vocab "the built-in list was not drilled after the broken file" \
  'doc["Total_number_of_guesses"] == 1' 'len(words) == 34' 'words[0]["Occurrences"] == 1'
cmp -s "$APP_DIR/$aside" "$E2E_TMP/half.json" || fail "the kept file changed"

# A program directory that cannot be written (an installed copy): the files go
# to the per-user data directory instead.
install_program "$program"
rm -rf "$APP_DIR/音频" "$APP_DIR/备份" "$APP_DIR"/词库.json* "$APP_DIR"/学习记录.db*  # what the runs above left
if chattr +i "$APP_DIR" 2> /dev/null; then
  export HOME="$E2E_TMP/home"
  unset XDG_DATA_HOME
  per_user="$HOME/.local/share/vocab-drill"
  start_program
  wait_window "又是木舟君出品" > /dev/null || { chattr -i "$APP_DIR"; fail "the main window did not appear read-only"; }
  for _ in $(seq 50); do [ -f "$per_user/词库.json" ] && break; sleep 0.1; done
  sleep 1
  kill -TERM "$APP_PID"
  wait_exit
  chattr -i "$APP_DIR"
  [ "$EXIT_CODE" = 0 ] || fail "the read-only run ended with $EXIT_CODE"
  [ -d "$per_user/音频" ] || fail "no cache directory in $per_user: $(ls -A "$per_user" 2>&1)"
  grep -q '"Total_number_of_guesses":1' "$per_user/词库.json" || fail "no vocabulary saved in $per_user"
  [ "$(ls -A "$APP_DIR")" = "vocab-drill" ] || fail "the read-only directory was written: $(ls -A "$APP_DIR")"
else
  echo "no immutable flag on this file system: the read-only case is left out"
fi

# The display goes away under the program (Qt then ends it through exit()):
# it still saves, and ends with 0. On a display of its own, so that the
# desktop above stays up.
install_program "$program"
for n in $(seq 141 190); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
  Xvfb :$n -screen 0 1024x768x24 -nolisten tcp -noreset > "$E2E_TMP/xvfb-gone.log" 2>&1 &
  gone_pid=$!
  E2E_PIDS+=($gone_pid)
  break
done
for _ in $(seq 50); do DISPLAY=:$n xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
(cd "$APP_DIR" && DISPLAY=:$n exec ./vocab-drill > "$E2E_TMP/program-gone.log" 2>&1) &
APP_PID=$!
for _ in $(seq 100); do grep -q '"Total_number_of_guesses":0' "$(vocab_file)" 2> /dev/null && break; sleep 0.1; done
sleep 1
kill -TERM "$gone_pid"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "the display going away ended the program with $EXIT_CODE: $(tail -n 3 "$E2E_TMP/program-gone.log")"
check_vocab "the display going away did not save the first draw" 'doc["Total_number_of_guesses"] == 1'
[ ! -e "$APP_DIR/.vocab-drill.lock" ] || fail "the display going away left the lock behind"
echo "PASS"
