#!/usr/bin/env bash
# The pronunciation through the real program, against a local speech server
# (VOCAB_DRILL_SPEECH_BASE) and a sound server of the test's own whose sink is
# recorded: a double-click on the prompt fetches the word, caches it in 音频
# and is heard, and a second one sends no request and is heard again; the
# right-click's repair asks first (Cancel fetches nothing, OK fetches "Named
# decline" and replaces the file) and leaves the window always on top; a
# server that never answers leaves the window responsive, the local voice
# speaks after the short wait, and nothing is cached; with the server gone,
# the local voice speaks at once and nothing is cached either.
# Usage: speech_e2e.sh PROGRAM TEST_HTTP_SERVER SOUND_CHECK
source "$(dirname "$0")/lib.sh"
http_server=$2
sound_check=$3
start_desktop
install_program "$1"
start_sound_server

# The speech server (tests/support/test_http_server.cpp): one MP3 for the
# word and another for the repair's "Named ..."; its mode file switches it
# between answering and hanging.
mkdir -p "$E2E_TMP/www"
env -u PULSE_SERVER espeak-ng -w "$E2E_TMP/word.wav" decline
lame --quiet "$E2E_TMP/word.wav" "$E2E_TMP/www/decline"
env -u PULSE_SERVER espeak-ng -w "$E2E_TMP/named.wav" "Named decline"
lame --quiet "$E2E_TMP/named.wav" "$E2E_TMP/www/Named%20decline"
echo answer > "$E2E_TMP/mode"
"$http_server" "$E2E_TMP" > "$E2E_TMP/port" &
server_pid=$!
E2E_PIDS+=($server_pid)
for _ in $(seq 50); do [ -s "$E2E_TMP/port" ] && break; sleep 0.1; done
[ -s "$E2E_TMP/port" ] || fail "the speech server did not start"
export VOCAB_DRILL_SPEECH_BASE="http://127.0.0.1:$(cat "$E2E_TMP/port")"
requests() { [ -f "$E2E_TMP/requests" ] && wc -l < "$E2E_TMP/requests" || echo 0; }
# expect_heard WHAT MARK: the sink holds a word (300 ms of sound or more)
# after MARK, within 5 s.
expect_heard() {
  local ms=0
  for _ in $(seq 25); do
    sleep 0.2
    ms=$(heard_since "$sound_check" "$2")
    [ "$ms" -ge 300 ] && return 0
  done
  fail "$1: the sink heard $ms ms of sound"
}
main_window() { wait_window "又是木舟君出品" 50; }
above() { xprop -id "$(main_window)" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
# The prompt label stands at 336,16 (112 x 40) in the client area.
double_click_label() { xdotool mousemove --window "$(main_window)" 360 30 click --repeat 2 --delay 60 1; }
right_click_label() { xdotool mousemove --window "$(main_window)" 360 30 click 3; }
answer_box() {  # KEY: answers the open 信息： box with a key
  local box
  box=$(wait_window "^信息：$" 30) || fail "no box to answer"
  press_in "$box" "$1"
  wait_gone "^信息：$" || fail "the box did not close"
}

start_program
main_window > /dev/null || fail "the main window did not appear"
sleep 1.5
mark=$(sink_mark)
double_click_label
cached="$APP_DIR/音频/decline.mp3"
for _ in $(seq 100); do [ -s "$cached" ] && break; sleep 0.1; done
[ -s "$cached" ] || fail "no cached pronunciation"
cmp -s "$cached" "$E2E_TMP/www/decline" || fail "the cache differs from the answer"
grep -qx "/fanyivoice?le=zh&keyfrom=speaker-target&word=decline" "$E2E_TMP/requests" || fail "request: $(cat "$E2E_TMP/requests")"
expect_heard "the fetched word" "$mark"
sleep 0.5
mark=$(sink_mark)
double_click_label
expect_heard "the cached word" "$mark"
[ "$(requests)" = 1 ] || fail "the second double-click asked the server again"

# The repair asks first; Escape (Cancel) fetches nothing.
right_click_label
wait_window "^信息：$" 30 > /dev/null || fail "no repair prompt"
above && fail "the main window stayed on top of the repair prompt"
answer_box Escape
sleep 0.5
[ "$(requests)" = 1 ] || fail "a cancelled repair asked the server"
above || fail "the main window is not on top again after the prompt"
cmp -s "$cached" "$E2E_TMP/www/decline" || fail "a cancelled repair changed the file"
# OK fetches the reworded request and replaces the file.
right_click_label
answer_box Return
for _ in $(seq 100); do cmp -s "$cached" "$E2E_TMP/www/Named%20decline" && break; sleep 0.1; done
cmp -s "$cached" "$E2E_TMP/www/Named%20decline" || fail "the repair did not replace the file"
[ "$(tail -n 1 "$E2E_TMP/requests")" = "/fanyivoice?le=zh&keyfrom=speaker-target&word=Named%20decline" ] ||
  fail "repair request: $(tail -n 1 "$E2E_TMP/requests")"
above || fail "the main window is not on top after the repair"

# A server that never answers: the window keeps answering (the repair prompt
# comes up at once while the fetch hangs), the local voice speaks after the
# short wait, and nothing is cached.
echo silent > "$E2E_TMP/mode"
rm -f "$cached"
asked=$(( $(requests) + 1 ))
sleep 1
mark=$(sink_mark)
double_click_label
for _ in $(seq 50); do [ "$(requests)" = "$asked" ] && break; sleep 0.1; done
[ "$(requests)" = "$asked" ] || fail "no request to the silent server"
expect_heard "the local voice while the service hangs" "$mark"
right_click_label
wait_window "^信息：$" 10 > /dev/null || fail "the window did not answer while a fetch was hanging"
answer_box Escape
sleep 10  # past the request's deadline
[ -z "$(ls -A "$APP_DIR/音频")" ] || fail "a request that was never answered left: $(ls -A "$APP_DIR/音频")"

# The service gone: the local voice speaks, and nothing is cached either.
kill "$server_pid"
sleep 1
mark=$(sink_mark)
double_click_label
expect_heard "the local voice with the service gone" "$mark"
[ -z "$(ls -A "$APP_DIR/音频")" ] || fail "the local voice left: $(ls -A "$APP_DIR/音频")"
close_window "墨！韵！台！ 又是木舟君出品"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "closing ended the program with $EXIT_CODE"
echo "PASS"
