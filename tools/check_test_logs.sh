#!/bin/sh
# tools/check_test_logs.sh <folder>
# After the test suite: no log line that any test program wrote may carry a
# secret. Every token the local test service issues and every password the
# tests use contains the marker "QSECRET", so finding the marker in a log
# means a token or password reached a log line unmasked. The marker is also
# looked for as the redactor masks registered values: in hexadecimal and in
# Base64 at the two byte offsets whose eight characters stand for it alone
# (the third offset leaves four letters that ordinary text holds).
set -eu
dir=${1:?usage: check_test_logs.sh <folder>}
if [ ! -d "$dir" ] || [ -z "$(ls -A "$dir" 2>/dev/null)" ]; then
  echo "check_test_logs: no log files in $dir" >&2
  exit 1
fi
lines=$(cat "$dir"/*.log | wc -l)
if grep -n -e "QSECRET" -e "51534543524554" -e "UVNFQ1JF" -e "U0VDUkVU" "$dir"/*.log \
     > "$dir/../secrets-found.txt"; then
  echo "check_test_logs: secrets reached the logs:" >&2
  head -n 20 "$dir/../secrets-found.txt" >&2
  exit 1
fi
echo "check_test_logs: $lines log lines of the test suite, no secret among them"
