#!/usr/bin/env bash
# The pronunciation through the real program: a double-click on the prompt
# fetches the word from a local speech server (VOCAB_DRILL_SPEECH_BASE) and
# caches it in 音频; a second double-click sends no further request.
# Usage: speech_e2e.sh PROGRAM
source "$(dirname "$0")/lib.sh"
command -v espeak-ng > /dev/null && command -v lame > /dev/null || { echo "SKIP: espeak-ng or lame missing"; exit 0; }
start_desktop
install_program "$1"

# A speech server on a free local port that answers every request with one MP3.
mkdir -p "$E2E_TMP/www"
espeak-ng -w "$E2E_TMP/word.wav" decline
lame --quiet "$E2E_TMP/word.wav" "$E2E_TMP/www/fanyivoice"
python3 - "$E2E_TMP" > "$E2E_TMP/port" <<'PY' &
import http.server, socketserver, sys, os
root = sys.argv[1]
body = open(os.path.join(root, "www", "fanyivoice"), "rb").read()
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(os.path.join(root, "requests"), "a") as f:
            f.write(self.path + "\n")
        self.send_response(200)
        self.send_header("Content-Type", "audio/mpeg")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *a):
        pass
with socketserver.TCPServer(("127.0.0.1", 0), H) as s:
    print(s.server_address[1], flush=True)
    s.serve_forever()
PY
E2E_PIDS+=($!)
for _ in $(seq 50); do [ -s "$E2E_TMP/port" ] && break; sleep 0.1; done
export VOCAB_DRILL_SPEECH_BASE="http://127.0.0.1:$(cat "$E2E_TMP/port")"

start_program
win=$(wait_window "又是木舟君出品") || fail "the main window did not appear"
sleep 1.5
# The prompt label stands at 336,16 (112 x 40) in the client area.
xdotool mousemove --window "$win" 360 30 click --repeat 2 --delay 60 1
cached="$APP_DIR/音频/decline.mp3"
for _ in $(seq 100); do [ -s "$cached" ] && break; sleep 0.1; done
[ -s "$cached" ] || fail "no cached pronunciation"
cmp -s "$cached" "$E2E_TMP/www/fanyivoice" || fail "the cache differs from the answer"
grep -q "^/fanyivoice?le=zh&keyfrom=speaker-target&word=decline$" "$E2E_TMP/requests" || fail "request: $(cat "$E2E_TMP/requests")"
sleep 0.5
xdotool mousemove --window "$win" 360 30 click --repeat 2 --delay 60 1
sleep 1
[ "$(wc -l < "$E2E_TMP/requests")" = 1 ] || fail "the second double-click asked the server again"
wmctrl -c "墨！韵！台！ 又是木舟君出品" || xdotool windowclose "$win"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "closing ended the program with $EXIT_CODE"
echo "PASS"
