#!/bin/sh
# The main job: installs what is missing, builds the release configuration,
# starts the local test service (quenrak-testservice, with its demo account)
# in the background, signs the demo account in through the SDK with the
# example program examples/sign_in and prints the account, syncs its mailbox
# (folder tree with unread counts, the inbox's newest conversations), sends
# a mail to the demo address and shows it arrive in the inbox, then stops
# the service. Everything the run writes (settings, databases, key chain, the
# service's log) goes to a fresh folder that is removed at the end.
set -eu
cd "$(dirname "$0")/.."

sh scripts/install-deps.sh
# Only the two programs the run starts, and what they link.
sh scripts/build.sh release quenrak-testservice sign_in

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
cp config/quenrak-settings.json "$work/settings.json"
"$bin/tests/service/quenrak-testservice" --port 0 --write-settings "$work/settings.json" \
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

# The password goes in on standard input, never on a command line.
printf '%s\n' "$password" | "$bin/examples/sign_in" --settings "$work/settings.json" --email "$email" \
  --data "$work/data" --mail
