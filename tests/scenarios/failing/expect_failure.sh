#!/usr/bin/env bash
# The driver must stop at the wrong expectation with its line, show the front
# window as text, and end with 1.
set -u
drive="$1" scenario="$2"
output="$("$drive" "$scenario" 2>&1)"
code=$?
fail() {
  echo "FAILED: $*"
  echo "--- driver output"
  echo "$output"
  exit 1
}
[[ $code -eq 1 ]] || fail "exit code $code, not 1"
grep -qF "wrong_value.scn:4: expected DCOD to show \"XYZ\", it shows \"ABC\"" <<<"$output" || fail "no line and reason"
grep -qF 'window "Codici"' <<<"$output" || fail "no front window"
grep -qF 'button "Annulla"' <<<"$output" || fail "no buttons"
exit 0
