#!/usr/bin/env bash
# The program of a sanitizer build, quit by the user from idle, exits with
# status 0 and no sanitizer report.  It runs as a user runs it: on an X
# display of its own (Xvfb), with a temporary HOME and a system bus of its own
# (a private dbus-daemon, so that the idle-sleep inhibitor really talks to a
# bus), and is quit with Ctrl+Q once its window is up and the bus has
# answered its start-up call.  Only a hang reaches the limits.
#   quit_from_idle.sh PROGRAM
set -euo pipefail
program="$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/mdgps-quit.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home"

# Waits (a minute at most) until the command succeeds.
wait_until() {
  for _ in $(seq 600); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "gave up waiting for: $*" >&2
  return 1
}

dbus-daemon --session --address="unix:path=$work/bus" --nofork --print-address=1 \
  >"$work/bus.address" 2>"$work/bus.log" &
pids+=($!)
wait_until test -s "$work/bus.address"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_until test -s "$work/display"
display=":$(head -n1 "$work/display")"

# The inhibitor says how its call went only when asked (it is silent below
# Warning, as every category of the program).
env -i PATH="$PATH" HOME="$work/home" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus" QT_LOGGING_RULES="mdgps.app.activity.debug=true" \
  "$program" >"$work/stdout" 2>"$work/stderr" &
app=$!

window=$(DISPLAY="$display" timeout 60 xdotool search --sync --onlyvisible --name '^Merivane DGPS' | head -n1)
# The inhibitor's call has had its answer (no logind on this bus: a refusal).
wait_until grep -q "idle sleep not inhibited" "$work/stderr"
DISPLAY="$display" xdotool windowfocus --sync "$window"
DISPLAY="$display" xdotool key --clearmodifiers ctrl+q

status=0
wait "$app" || status=$?
cat "$work/stderr" >&2
if [ "$status" -ne 0 ]; then
  echo "the program exited with status $status" >&2
  exit 1
fi
if grep -q "Sanitizer" "$work/stderr"; then
  echo "the sanitizer reported at exit" >&2
  exit 1
fi
echo "quit from idle: status 0, no sanitizer report"
