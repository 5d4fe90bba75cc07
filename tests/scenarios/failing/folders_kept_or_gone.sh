#!/usr/bin/env bash
# The driver's folders go with it even when it is killed mid-scenario, and
# VELTO_DRIVE_KEEP keeps the home folder of a failed scenario and names it.
set -u
drive="$1" long_scenario="$2" failing_scenario="$3"
temporary="$(mktemp -d)"
trap 'rm -rf "$temporary"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}
left() { ls -A "$temporary"; }
homes() { compgen -G "$temporary/velto-drive-home-*"; }

TMPDIR="$temporary" "$drive" "$long_scenario" >/dev/null 2>&1 &
driver=$!
for _ in $(seq 300); do
  homes >/dev/null && break
  sleep 0.1
done
homes >/dev/null || fail "the driver made no home folder"
kill -KILL "$driver" 2>/dev/null || fail "the driver had ended before it could be killed"
wait "$driver" 2>/dev/null
for _ in $(seq 300); do
  [[ -z $(left) ]] && break
  sleep 0.1
done
[[ -z $(left) ]] || fail "a killed driver left behind: $(left)"

output="$(TMPDIR="$temporary" VELTO_DRIVE_KEEP=1 "$drive" "$failing_scenario" 2>&1)"
kept="$(sed -n 's/^velto-drive: the home folder is kept in //p' <<<"$output")"
[[ -n $kept && -d $kept ]] || fail "no kept home folder named: $output"
[[ $(left) == "$(basename "$kept")" ]] || fail "more than the home folder kept: $(left)"
exit 0
