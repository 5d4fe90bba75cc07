#!/usr/bin/env bash
# A scenario that must fail: the driver ends with 1 and says each of the texts
# given after the scenario (its line and reason, the front window as text),
# and leaves no folder behind in the temporary folder.
set -u
drive="$1" scenario="$2"
shift 2
temporary="$(mktemp -d)"
trap 'rm -rf "$temporary"' EXIT
output="$(TMPDIR="$temporary" "$drive" "$scenario" 2>&1)"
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
left="$(ls -A "$temporary")"
[[ -z $left ]] || fail "left behind: $left"
exit 0
