#!/usr/bin/env bash
# The pronunciation through the real program, against a local speech server
# (VOCAB_DRILL_SPEECH_BASE): a double-click on the prompt fetches the word and
# caches it in 音频, and a second one sends no request; the right-click's
# repair asks first (Cancel fetches nothing, OK fetches "Named decline" and
# replaces the file) and leaves the window always on top; a server that never
# answers leaves the window responsive and nothing cached; so does a dead one.
# Usage: speech_e2e.sh PROGRAM
source "$(dirname "$0")/lib.sh"
start_desktop
install_program "$1"

# A speech server on a free local port. It answers with one MP3 for the word
# and another for the repair's "Named ..."; with the word "silent" in the file
# mode it reads the request and never answers.
mkdir -p "$E2E_TMP/www"
espeak-ng -w "$E2E_TMP/word.wav" decline
lame --quiet "$E2E_TMP/word.wav" "$E2E_TMP/www/word.mp3"
espeak-ng -w "$E2E_TMP/named.wav" "Named decline"
lame --quiet "$E2E_TMP/named.wav" "$E2E_TMP/www/named.mp3"
echo ok > "$E2E_TMP/mode"
python3 - "$E2E_TMP" > "$E2E_TMP/port" <<'PY' &
import http.server, socketserver, sys, os, time
root = sys.argv[1]
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(os.path.join(root, "requests"), "a") as f:
            f.write(self.path + "\n")
        if open(os.path.join(root, "mode")).read().strip() == "silent":
            time.sleep(30)
            return
        name = "named.mp3" if "Named%20" in self.path else "word.mp3"
        body = open(os.path.join(root, "www", name), "rb").read()
        self.send_response(200)
        self.send_header("Content-Type", "audio/mpeg")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *a):
        pass
class S(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
with S(("127.0.0.1", 0), H) as s:
    print(s.server_address[1], flush=True)
    s.serve_forever()
PY
server_pid=$!
E2E_PIDS+=($server_pid)
for _ in $(seq 50); do [ -s "$E2E_TMP/port" ] && break; sleep 0.1; done
export VOCAB_DRILL_SPEECH_BASE="http://127.0.0.1:$(cat "$E2E_TMP/port")"
requests() { [ -f "$E2E_TMP/requests" ] && wc -l < "$E2E_TMP/requests" || echo 0; }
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
double_click_label
cached="$APP_DIR/音频/decline.mp3"
for _ in $(seq 100); do [ -s "$cached" ] && break; sleep 0.1; done
[ -s "$cached" ] || fail "no cached pronunciation"
cmp -s "$cached" "$E2E_TMP/www/word.mp3" || fail "the cache differs from the answer"
grep -qx "/fanyivoice?le=zh&keyfrom=speaker-target&word=decline" "$E2E_TMP/requests" || fail "request: $(cat "$E2E_TMP/requests")"
sleep 0.5
double_click_label
sleep 1
[ "$(requests)" = 1 ] || fail "the second double-click asked the server again"

# The repair asks first; Escape (Cancel) fetches nothing.
right_click_label
wait_window "^信息：$" 30 > /dev/null || fail "no repair prompt"
above && fail "the main window stayed on top of the repair prompt"
answer_box Escape
sleep 0.5
[ "$(requests)" = 1 ] || fail "a cancelled repair asked the server"
above || fail "the main window is not on top again after the prompt"
cmp -s "$cached" "$E2E_TMP/www/word.mp3" || fail "a cancelled repair changed the file"
# OK fetches the reworded request and replaces the file.
right_click_label
answer_box Return
for _ in $(seq 100); do cmp -s "$cached" "$E2E_TMP/www/named.mp3" && break; sleep 0.1; done
cmp -s "$cached" "$E2E_TMP/www/named.mp3" || fail "the repair did not replace the file"
[ "$(tail -n 1 "$E2E_TMP/requests")" = "/fanyivoice?le=zh&keyfrom=speaker-target&word=Named%20decline" ] ||
  fail "repair request: $(tail -n 1 "$E2E_TMP/requests")"
above || fail "the main window is not on top after the repair"

# A server that never answers: the window keeps answering (the repair prompt
# comes up at once while the fetch hangs), and nothing is cached.
echo silent > "$E2E_TMP/mode"
rm -f "$cached"
asked=$(( $(requests) + 1 ))
double_click_label
for _ in $(seq 50); do [ "$(requests)" = "$asked" ] && break; sleep 0.1; done
[ "$(requests)" = "$asked" ] || fail "no request to the silent server"
right_click_label
wait_window "^信息：$" 10 > /dev/null || fail "the window did not answer while a fetch was hanging"
answer_box Escape
sleep 11  # past the request's deadline
[ -z "$(ls -A "$APP_DIR/音频")" ] || fail "a request that was never answered left: $(ls -A "$APP_DIR/音频")"

# A dead server: nothing is cached either, and the program goes on.
kill "$server_pid"
double_click_label
sleep 2
[ -z "$(ls -A "$APP_DIR/音频")" ] || fail "a dead server left: $(ls -A "$APP_DIR/音频")"
wmctrl -c "墨！韵！台！ 又是木舟君出品" || xdotool windowclose "$(main_window)"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "closing ended the program with $EXIT_CODE"
echo "PASS"
