# Shared by the installation tests: what an installation must hold, and a run
# of an installed program that must keep its files in the per-user data
# directory. Source it after tests/e2e/lib.sh.

# The files of an installation under its prefix, sorted.
expected_files() {
  local size
  {
    echo bin/vocab-drill
    echo share/applications/vocab-drill.desktop
    echo share/doc/vocab-drill/changelog.gz
    echo share/doc/vocab-drill/copyright
    for size in 16 22 24 32 48 64 128 256; do echo "share/icons/hicolor/${size}x$size/apps/vocab-drill.png"; done
    echo share/man/man1/vocab-drill.1.gz
    echo share/metainfo/org.vocab_drill.VocabDrill.metainfo.xml
  } | LC_ALL=C sort
}

# check_installation PREFIX VERSION FILES: FILES lists what was installed
# (relative to PREFIX, one a line); every file of an installation is there,
# the menu entry and the AppStream data pass their validators and name this
# version, each icon is a PNG of its size, and the program tells its version
# without a display.
check_installation() {
  local prefix=$1 version=$2 files=$3 size out
  diff <(expected_files) <(LC_ALL=C sort <<< "$files") > "$E2E_TMP/files.diff" ||
    fail "the installation's files differ (< expected, > installed):
$(cat "$E2E_TMP/files.diff")"
  desktop-file-validate "$prefix/share/applications/vocab-drill.desktop" || fail "the menu entry is not valid"
  local metainfo=$prefix/share/metainfo/org.vocab_drill.VocabDrill.metainfo.xml
  appstreamcli validate --no-net "$metainfo" > "$E2E_TMP/appstream.log" 2>&1 ||
    fail "the AppStream data is not valid: $(cat "$E2E_TMP/appstream.log")"
  grep -q "<release version=\"$version\" date=\"[0-9-]*\">" "$metainfo" || fail "no release $version in $metainfo"
  for size in 16 22 24 32 48 64 128 256; do
    out=$(file -b "$prefix/share/icons/hicolor/${size}x$size/apps/vocab-drill.png")
    [[ $out == "PNG image data, $size x $size, "* ]] || fail "the ${size}px icon is: $out"
  done
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/vocab-drill" --version) || fail "--version failed"
  [ "$out" = "vocab-drill $version" ] || fail "--version printed: $out"
}

# run_installed PROGRAM: starts the installed program under a fresh home from
# another directory, sees its window, and ends it with SIGTERM; its files must
# be in the per-user data directory, and none beside the program. Sets
# PER_USER to that directory.
run_installed() {
  local program=$1
  export HOME="$E2E_TMP/home"
  unset XDG_DATA_HOME XDG_CONFIG_HOME
  PER_USER="$HOME/.local/share/vocab-drill"
  mkdir -p "$HOME"
  (cd "$E2E_TMP" && exec "$program" > "$E2E_TMP/program.log" 2>&1) &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
  wait_window "又是木舟君出品" > /dev/null || fail "the main window did not appear: $(cat "$E2E_TMP/program.log")"
  for _ in $(seq 50); do [ -f "$PER_USER/词库.json" ] && break; sleep 0.1; done
  sleep 1  # the first draw
  kill -TERM "$APP_PID"
  wait_exit
  [ "$EXIT_CODE" = 0 ] || fail "SIGTERM ended the installed program with $EXIT_CODE"
  [ -d "$PER_USER/音频" ] || fail "no cache directory in $PER_USER: $(ls -A "$PER_USER" 2>&1)"
  grep -q '"Total_number_of_guesses":1' "$PER_USER/词库.json" 2> /dev/null ||
    fail "no vocabulary with the first draw saved in $PER_USER"
  local dir
  dir=$(dirname "$program")
  [ ! -e "$dir/词库.json" ] && [ ! -e "$dir/音频" ] || fail "files were written beside the program in $dir"
}
