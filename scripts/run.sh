#!/bin/sh
# The main job: installs what is missing, builds the release configuration
# of the program quenrak and of the local test service, starts the service
# (quenrak-testservice, with its demo account) and opens quenrak against it,
# signed in to the demo account (the password goes in on standard input).
# With a display the window stays open until the user closes it; then the
# service stops. Sign Out, a change of the window's form and a new language
# end the program and start it again with the same settings: the run lasts
# until the last such copy has ended. Everything the run writes (settings,
# databases, key chain, logs, the service's log) goes to a fresh folder
# that is removed at the end.
#
# Without a display the whole-program driver (tests/e2e) runs instead: it
# starts the same service and program under a display of its own, signs in
# through the login window by typing, uses the program as a person does and
# leaves a picture of each step in build/release/screenshots/.
set -eu
cd "$(dirname "$0")/.."

sh scripts/install-deps.sh
# Only the two programs the run starts, and what they link.
sh scripts/build.sh release quenrak-testservice quenrak

bin=build/release

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec /usr/bin/python3 tests/e2e/run_driver.py --build "$bin" --shots "$bin/screenshots"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quenrak-run-XXXXXX")
# Absolute: the program's copies are known by this path in their arguments.
work=$(cd "$work" && pwd)
settings="$work/settings.json"
service_pid=""

# The process ids of the program's copies of this run: each holds
# "--settings" and this run's settings file in its arguments, as the first
# has them and a relaunch passes them on (the service's "--write-settings"
# names the same file and is not one).
copies() {
  grep -lzxF -- "$settings" /proc/[0-9]*/cmdline 2>/dev/null | while read -r file; do
    # (The grep itself is listed too, and may be gone by now.)
    if { tr '\0' '\n' < "$file"; } 2>/dev/null |
      awk -v s="$settings" 'p == "--settings" && $0 == s { found = 1 } { p = $0 } END { exit !found }'; then
      file=${file#/proc/}
      echo "${file%/cmdline}"
    fi
  done
}

cleanup() {
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# Interrupted: no copy is left against a service that stops and a folder
# that goes.
stop() {
  for pid in $(copies); do kill "$pid" 2>/dev/null || true; done
  exit 130
}
trap stop INT TERM

# The shipped settings with the addresses, signing identity and password
# certificate of this run's service (on a free port).
cp config/quenrak-settings.json "$settings"
"$bin/tests/service/quenrak-testservice" --port 0 --write-settings "$settings" \
  > "$work/service.log" 2>&1 &
service_pid=$!

# The service writes the settings before it says it listens.
tries=0
until grep -q "listening on" "$work/service.log" 2>/dev/null; do
  if ! kill -0 "$service_pid" 2>/dev/null || [ "$tries" -ge 100 ]; then
    echo "run.sh: the local test service did not start:" >&2
    cat "$work/service.log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
sed -n 's/^quenrak-testservice listening on /local test service: /p' "$work/service.log"

# The demo account the service seeds, as its own output names it.
line=$(grep -m1 "^account: " "$work/service.log")
email=$(echo "$line" | sed 's/^account: \([^ ]*\) password: .*$/\1/')
password=$(echo "$line" | sed 's/^account: [^ ]* password: //')

# The program's own folders (data, cache, settings, logs) in the run's folder.
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" \
  XDG_STATE_HOME="$work/state"
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME"
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -w "${XDG_RUNTIME_DIR:-/nonexistent}" ]; then
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fi

# The web engine will not start its sandbox as root (a container, a CI
# machine): only then does the run go without it.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

# The password goes in on standard input, never on a command line.
echo "opening quenrak signed in as $email (close its window to stop)"
status=0
printf '%s\n' "$password" | "$bin/Biz/quenrak" --settings "$settings" --sign-in "$email" --password-stdin ||
  status=$?
# A copy this one started (Sign Out, the form, the language) is already
# running when this one ends, and starts the next before it ends itself.
while [ -n "$(copies)" ]; do
  sleep 0.5
done
exit "$status"
