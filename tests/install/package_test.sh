#!/usr/bin/env bash
# The Debian package as a learner meets it: installed with apt-get, every file
# in its place under /usr, /usr/bin/vocab-drill started with its window and
# its files in the per-user data directory (not in /usr/bin, which root could
# write), then removed again, leaving the learner's files. The machine is left
# as it was, on failure too. Needs root (or sudo); one run at a time.
# Usage: package_test.sh PACKAGE.deb VERSION
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/lib.sh"
deb=$(realpath "$1")
version=$2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
apt_get() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q "$@"; }
installed() { dpkg-query -W -f='${Status}' vocab-drill 2> /dev/null | grep -q 'install ok installed'; }

# Two runs on one machine would remove each other's package.
exec 9> /tmp/vocab-drill-package-test.lock
flock -w 900 9 || fail "another package test holds /tmp/vocab-drill-package-test.lock"
if installed; then
  echo "vocab-drill is installed on this machine; the package test leaves it alone and is left out"
  exit 0
fi

removed=0
package_cleanup() {
  [ $removed = 1 ] || ! installed || apt_get purge vocab-drill > /dev/null 2>&1 || true
  cleanup
}
trap package_cleanup EXIT

start=$(date +%s.%N)
apt_get install "$deb" > "$E2E_TMP/apt-install.log" 2>&1 || fail "apt-get install failed: $(tail -n 20 "$E2E_TMP/apt-install.log")"
installed_at=$(date +%s.%N)
[ "$(dpkg-query -W -f='${Version}' vocab-drill)" = "$version" ] || fail "the package's version is not $version"
check_installation /usr "$version" "$(dpkg -L vocab-drill | while read -r f; do [ -f "$f" ] && echo "${f#/usr/}"; done)"
[ "$(command -v vocab-drill)" = /usr/bin/vocab-drill ] || fail "vocab-drill is not on the PATH"

start_desktop
run_installed /usr/bin/vocab-drill

removing_at=$(date +%s.%N)
apt_get purge vocab-drill > "$E2E_TMP/apt-remove.log" 2>&1 || fail "apt-get purge failed: $(tail -n 20 "$E2E_TMP/apt-remove.log")"
removed=1
end=$(date +%s.%N)
[ ! -e /usr/bin/vocab-drill ] && [ ! -e /usr/share/applications/vocab-drill.desktop ] || fail "files remain after removal"
[ -f "$PER_USER/词库.json" ] || fail "removing the package took the learner's files"
awk -v a="$start" -v b="$installed_at" -v c="$removing_at" -v d="$end" \
  'BEGIN { printf "package: installed in %.1f s, removed in %.1f s\n", b - a, d - c }'
echo "PASS"
