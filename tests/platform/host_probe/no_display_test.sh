#!/usr/bin/env bash
# Started with no screen, the program says so in one line and fails.
probe="$1"
output="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$probe" 2>&1)"
status=$?
lines=$(printf '%s\n' "$output" | wc -l)
if [[ $status -eq 0 || $lines -ne 1 || "$output" != *"schermo"* ]]; then
  echo "expected one line about the missing screen and a failure, got status $status:"
  printf '%s\n' "$output"
  exit 1
fi
