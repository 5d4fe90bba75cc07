#!/usr/bin/env bash
# Drives the probe on a private X server with real key presses and clicks.
set -uo pipefail
probe="$1"
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIPPED: Xvfb or xdotool is not installed (see scripts/packages.txt)"
  exit 77
fi

work="$(mktemp -d)"
log="$work/probe.log"
server_pid="" probe_pid=""
cleanup() {
  [[ -n "$probe_pid" ]] && kill "$probe_pid" 2>/dev/null
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*"
  echo "--- probe output"
  cat "$log"
  exit 1
}

# A display number that no server holds.
for number in $(seq 70 199); do
  [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]] && continue
  Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 50); do
    [[ -e /tmp/.X11-unix/X$number ]] && break
    sleep 0.1
  done
  kill -0 "$server_pid" 2>/dev/null && break
  server_pid=""
done
[[ -n "$server_pid" ]] || fail "no X server could be started"
export DISPLAY=":$number"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

wait_for() { # text, seconds
  for _ in $(seq $((${2:-5} * 20))); do
    grep -qF -- "$1" "$log" && return 0
    sleep 0.05
  done
  fail "no \"$1\""
}
count() { grep -cxF -- "$1" "$log"; }

PROBE_REFUSE_FIRST_QUIT=1 "$probe" "$work/Ditta Prova.vtqm" >"$log" 2>"$work/probe.err" &
probe_pid=$!
wait_for ready 10
frame="$(xdotool search --sync --onlyvisible --name '^velto$' | head -1)"
[[ -n "$frame" ]] || fail "no frame window"
xdotool windowactivate --sync "$frame" 2>/dev/null || xdotool windowfocus --sync "$frame"
sleep 0.5

# Start-up order, and the document named on the command line.
order="$(grep -E '^hook (3|1|9|10)$' "$log" | head -4 | tr '\n' ' ')"
[[ "$order" == "hook 3 hook 1 hook 9 hook 10 " ]] || fail "start-up events were: $order"
grep -qxF "document $work/Ditta Prova.vtqm" "$log" || fail "document path"

# A shortcut, and the same menu opened with the keyboard.
xdotool key ctrl+o
wait_for "command APRI"
xdotool key alt+f
sleep 0.3
xdotool key Return
for _ in $(seq 40); do [[ $(count "command APRI") -ge 2 ]] && break; sleep 0.05; done
[[ $(count "command APRI") -ge 2 ]] || fail "the menu did not deliver APRI"

# Accented characters arrive as their Windows-1252 bytes.
xdotool type --delay 50 "è€"
wait_for "key e8 0"
wait_for "key 80 0"

# The left Alt keeps its modifiers with "<" and ">", whether the keyboard types them with Shift or not, so
# that they reach a card's previous and next buttons, with the right Alt's bit (0x40) as it counts as that
# one too; with Ctrl the word is exactly 2.
xdotool key alt+less alt+greater ctrl+less
wait_for "key 3c 2"
grep -qxE "key 3c 7[01]" "$log" || fail "Alt+< arrived as: $(grep '^key 3c' "$log")"
grep -qxE "key 3e 7[01]" "$log" || fail "Alt+> arrived as: $(grep '^key 3e' "$log")"

# AltGr has its own bit beside the one it shares with Ctrl: with the up arrow, and with a key of the keypad,
# which types alike with it, it is not Ctrl's key.
xdotool key ISO_Level3_Shift+Up ctrl+Up ISO_Level3_Shift+KP_Multiply
wait_for "key 2a 66"
grep -qxF "key 1e 66" "$log" || fail "AltGr+Up arrived as: $(grep '^key 1e' "$log")"
grep -qxF "key 1e 2" "$log" || fail "Ctrl+Up arrived as: $(grep '^key 1e' "$log")"

# A click on the document window.
eval "$(xdotool getwindowgeometry --shell "$frame")"
xdotool mousemove --sync $((X + 120)) $((Y + 140)) click 1
wait_for "mouse"

# The controls: a click is the window's, which toggles the box and steps the bar itself.
place() { grep "^at $1 " "$log" | tail -1 | cut -d' ' -f3-; }
click_at() { read -r px py <<<"$(place "$1")"; xdotool mousemove --sync "$px" "$py" click 1; }
wait_for "at bar-page"
click_at button
wait_for "control 1201 click"
click_at check
wait_for "control 7 click"
click_at bar-down
wait_for "control 55 scroll 1 1"
wait_for "control 55 scroll 8 1"
click_at bar-page
wait_for "control 55 scroll 3 11"
if [[ -n "${PROBE_SHOT:-}" ]]; then
  sleep 0.3
  import -window root "$PROBE_SHOT"
fi
# Back to the document window for what follows.
xdotool mousemove --sync $((X + 120)) $((Y + 140)) click 1
wait_for "mouse"

# A modal window: clicks outside it, menus and shortcuts do nothing.
xdotool key ctrl+m
wait_for "modal open 1"
sleep 0.3
mice=$(count "mouse")
xdotool mousemove --sync $((X + 60)) $((Y + 180)) click 1
xdotool key ctrl+o
xdotool key alt+f
sleep 0.3
xdotool key Return
sleep 0.5
[[ $(count "mouse") -eq $mice ]] || fail "a click outside the modal window got through"
[[ $(count "command APRI") -eq 2 ]] || fail "a command got through the modal window"
# The modal window disposes of itself inside its own key event; then all works again.
xdotool key q
wait_for "modal closed"
sleep 0.3
xdotool key ctrl+o
for _ in $(seq 40); do [[ $(count "command APRI") -ge 3 ]] && break; sleep 0.05; done
[[ $(count "command APRI") -eq 3 ]] || fail "shortcuts did not work again after the modal window"

# Quitting: refused once, then agreed, with one clean-up.
xdotool key ctrl+q
wait_for "quit refused"
sleep 0.3
kill -0 "$probe_pid" 2>/dev/null || fail "the program ended although the quit was refused"
xdotool key ctrl+q
for _ in $(seq 100); do kill -0 "$probe_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$probe_pid" 2>/dev/null && fail "the program did not end"
wait "$probe_pid"; status=$?
probe_pid=""
[[ $status -eq 0 ]] || fail "exit status $status"
[[ $(count "cleanup") -eq 1 ]] || fail "clean-up ran $(count cleanup) times"
echo "ok"
