#!/bin/sh
# The main job: installs what is missing, builds the release configuration
# of the program quenrak and of the local test service, starts the service
# (quenrak-testservice, with its demo account) in the background and opens
# quenrak against it, signed in to the demo account (the password goes in on
# standard input). With a display the window stays open until the user
# closes it. Without one the program runs under Xvfb, takes its tour (the
# address and password typed into the login window, then the main window;
# a picture of each step, and the bus's record of a new mail's
# notification; once, the tour kills the program and the script starts it
# again), and the script prints where the pictures are and exits.
# Then it stops the service. Everything the run writes (settings,
# databases, key chain, logs, the service's log) goes to a fresh folder that
# is removed at the end; the pictures stay in build/release/screenshots/.
set -eu
cd "$(dirname "$0")/.."

sh scripts/install-deps.sh
# Only the two programs the run starts, and what they link.
sh scripts/build.sh release quenrak-testservice quenrak

bin=build/release
work=$(mktemp -d "${TMPDIR:-/tmp}/quenrak-run-XXXXXX")
service_pid=""
cleanup() {
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The shipped settings with the addresses, signing identity and password
# certificate of this run's service (on a free port).
# A token of this run for bob's mailbox, so that the tour can ask the
# service what a send to bob and its recall left there.
cp config/quenrak-settings.json "$work/settings.json"
peer_token=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
"$bin/tests/service/quenrak-testservice" --port 0 --write-settings "$work/settings.json" \
  --token "bob@quenrak.test=$peer_token" > "$work/service.log" 2>&1 &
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
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "opening quenrak signed in as $email (close its window to stop)"
  printf '%s\n' "$password" | "$bin/Biz/quenrak" --settings "$work/settings.json" --sign-in "$email" --password-stdin
else
  shots="$bin/screenshots"
  rm -rf "$shots"
  # A session bus of the run's own when there is none, so that the tour
  # records the new mail's notification (notify-monitor.txt).
  bus=""
  [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && bus="dbus-run-session --"
  # The tour kills its own process once an unsent mail is autosaved and
  # leaves a note in its folder; the program then starts again, still
  # signed in, on the same folder, and the tour ends there.
  # shellcheck disable=SC2016,SC2086
  printf '%s\n' "$password" | QUENRAK_TOUR_PEER_TOKEN="$peer_token" $bus xvfb-run -a -s "-screen 0 1280x800x24" \
    sh -c '"$1" --settings "$2" --sign-in "$3" --password-stdin --tour "$4" && exit 0
      status=$?
      [ "$status" -eq 137 ] && [ -f "$4/restart-pending.txt" ] || exit "$status"
      echo "run.sh: the tour killed the program; starting it again" >&2
      "$1" --settings "$2" --tour "$4" < /dev/null' \
    sh "$bin/Biz/quenrak" "$work/settings.json" "$email" "$shots"
  echo "screenshots: $(cd "$shots" && pwd)/"
  ls "$shots"
fi
