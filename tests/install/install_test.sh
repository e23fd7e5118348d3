#!/usr/bin/env bash
# `cmake --install` of a build into a user's prefix (~/.local): every file of
# an installation in its place, and the installed copy keeps its files in the
# per-user data directory although its own directory can be written.
# Usage: install_test.sh BUILD_DIR VERSION
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/lib.sh"
build=$1
version=$2

prefix="$E2E_TMP/home/.local"
cmake --install "$build" --prefix "$prefix" > "$E2E_TMP/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$E2E_TMP/install.log")"
check_installation "$prefix" "$version" "$(cd "$prefix" && find . -type f -printf '%P\n')"
start_desktop
run_installed "$prefix/bin/vocab-drill"
[ "$(ls -A "$prefix/bin")" = vocab-drill ] || fail "the prefix's bin/ was written: $(ls -A "$prefix/bin")"
echo "PASS"
