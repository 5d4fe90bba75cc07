#!/usr/bin/env bash
# Plays scenarios on a private X server, without a window manager and, when one is installed, with one:
# the activation and the keyboard focus then move as on a person's desktop, not as off screen.
set -uo pipefail
driver="$1"
shift
if ! command -v Xvfb >/dev/null; then
  echo "SKIPPED: Xvfb is not installed (see scripts/packages.txt)"
  exit 77
fi

work="$(mktemp -d)"
server_pid="" manager_pid=""
cleanup() {
  [[ -n "$manager_pid" ]] && kill "$manager_pid" 2>/dev/null
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display number that no server holds.
for number in $(seq 200 299); do
  [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]] && continue
  Xvfb ":$number" -screen 0 1366x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 50); do
    [[ -e /tmp/.X11-unix/X$number ]] && break
    sleep 0.1
  done
  kill -0 "$server_pid" 2>/dev/null && break
  server_pid=""
done
[[ -n "$server_pid" ]] || { echo "FAILED: no X server could be started"; exit 1; }

failed=0
play() { # how the desktop is kept
  for scenario in "$@"; do
    if ! VELTO_DRIVE_DISPLAY=":$number" "$driver" "$scenario" >"$work/out" 2>&1; then
      echo "FAILED $how: $(basename "$scenario")"
      cat "$work/out"
      failed=1
    fi
  done
}

how="without a window manager"
play "$@"
if command -v openbox >/dev/null; then
  DISPLAY=":$number" openbox >"$work/openbox.log" 2>&1 &
  manager_pid=$!
  sleep 1
  how="under openbox"
  play "$@"
else
  echo "openbox is not installed: played without a window manager only"
fi
[[ $failed -eq 0 ]] && echo "ok"
exit $failed
