# Shared by the end-to-end tests: a private X display with a window manager
# and a notification area, the program copied into a fresh directory, and
# small helpers around xdotool. Source it; it cleans up on exit.
set -euo pipefail

E2E_TMP=$(mktemp -d)
E2E_PIDS=()
cleanup() {
  for p in "${E2E_PIDS[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  chattr -R -i "$E2E_TMP" 2> /dev/null || true
  rm -rf "$E2E_TMP"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

start_desktop() {
  local n
  for n in $(seq 90 140); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    # -noreset: otherwise the server resets whenever its last client leaves,
    # and refuses a client that comes just then (xdpyinfo below, say).
    Xvfb :$n -screen 0 1024x768x24 -nolisten tcp -noreset > "$E2E_TMP/xvfb.log" 2>&1 &
    E2E_PIDS+=($!)
    export DISPLAY=:$n
    break
  done
  for _ in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo > /dev/null 2>&1 || fail "Xvfb did not start"
  openbox > "$E2E_TMP/openbox.log" 2>&1 &
  E2E_PIDS+=($!)
  sleep 0.5
  trayer --edge bottom --align right --widthtype pixel --width 120 --height 32 > "$E2E_TMP/trayer.log" 2>&1 &
  E2E_PIDS+=($!)
  sleep 0.5
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
}

# Copies the program into a fresh directory, as a learner would install it.
install_program() {
  APP_DIR="$E2E_TMP/app"
  mkdir -p "$APP_DIR"
  cp "$1" "$APP_DIR/vocab-drill"
}

start_program() {
  (cd "$APP_DIR" && exec ./vocab-drill > "$E2E_TMP/program.log" 2>&1) &
  APP_PID=$!
}

# Waits for a window whose name matches; prints its id.
wait_window() {
  local name=$1 tries=${2:-100} id
  for _ in $(seq "$tries"); do
    id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

wait_gone() {
  local name=$1
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "$name" > /dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Waits (up to 10 s) for the program to end; sets EXIT_CODE ("timeout" when
# it is still running). Not for use inside $(...): only this shell can wait.
wait_exit() {
  EXIT_CODE=timeout
  for _ in $(seq 100); do
    if ! kill -0 "$APP_PID" 2>/dev/null; then
      wait "$APP_PID" && EXIT_CODE=0 || EXIT_CODE=$?
      return 0
    fi
    sleep 0.1
  done
}

# Brings a window to the front and presses a key in it: press_in WINDOW KEY.
press_in() {
  xdotool windowactivate --sync "$1" 2>/dev/null || true
  sleep 0.2
  xdotool key "$2"
}

vocab_file() { echo "$APP_DIR/词库.json"; }

# A PulseAudio server of the test's own with a null sink, in $E2E_TMP/pulse;
# PULSE_SERVER points the program at it. The sink's monitor is recorded into
# $E2E_TMP/sink.raw (16-bit mono, 16 kHz) from here on. Both are stopped by
# their process ids when the script ends. Call before start_program.
start_sound_server() {
  local dir="$E2E_TMP/pulse"
  mkdir -p "$dir"
  chmod 700 "$dir"
  XDG_RUNTIME_DIR="$dir" HOME="$dir" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --load="module-null-sink sink_name=vd_e2e_sink" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/native" > "$dir/log" 2>&1 &
  E2E_PIDS+=($!)
  export PULSE_SERVER="unix:$dir/native"
  for _ in $(seq 100); do pactl info > /dev/null 2>&1 && break; sleep 0.1; done
  pactl info > /dev/null 2>&1 || fail "pulseaudio did not start: $(cat "$dir/log")"
  parec --device=vd_e2e_sink.monitor --format=s16le --channels=1 --rate=16000 --latency-msec=10 \
    > "$E2E_TMP/sink.raw" &
  E2E_PIDS+=($!)
  # The monitor of an idle null sink may take a couple of seconds to deliver
  # its first data: wait for some silence.
  for _ in $(seq 100); do [ "$(stat -c %s "$E2E_TMP/sink.raw")" -ge 9600 ] && break; sleep 0.1; done
  [ "$(stat -c %s "$E2E_TMP/sink.raw")" -ge 9600 ] || fail "nothing recorded from the sink"
}

# The position in the sink's recording now; hand it to heard_since.
sink_mark() { stat -c %s "$E2E_TMP/sink.raw"; }

# heard_since SOUND_CHECK MARK: how long (ms) the sink was loud after MARK.
heard_since() {
  local line
  line=$("$1" "$E2E_TMP/sink.raw" "$2")
  echo "heard: $line" >&2
  line=${line##*sound_ms=}
  echo "${line%% *}"
}

# Closes a window through the window manager, as its close button does. The
# main window is shown anew whenever a box switches its always-on-top setting,
# so the title is asked for until a window bears it.
close_window() {
  sleep 0.5  # let a window that a box just switched settle
  for _ in $(seq 50); do
    wmctrl -c "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "no window to close: $1"
}
