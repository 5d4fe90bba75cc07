#!/usr/bin/env bash
# A scenario that must fail: the driver ends with 1 and says each of the texts
# given after the scenario (its line and reason, the front window as text).
set -u
drive="$1" scenario="$2"
shift 2
output="$("$drive" "$scenario" 2>&1)"
code=$?
fail() {
  echo "FAILED: $*"
  echo "--- driver output"
  echo "$output"
  exit 1
}
[[ $code -eq 1 ]] || fail "exit code $code, not 1"
for text in "$@"; do
  grep -qF -- "$text" <<<"$output" || fail "no \"$text\""
done
exit 0
