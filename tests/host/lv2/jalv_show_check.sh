#!/usr/bin/env bash
# Tembrio's LV2 UI shown through ui:showInterface: Jalv's console front end with -s gives the UI no parent
# window and asks it to show itself. The editor's own top-level window, titled "Tembrio", must show the
# headless render and take a click on the "Suchy" switch; when Jalv is told to stop, it hides the UI (the
# window goes) and ends cleanly.
#   jalv_show_check.sh SOURCE_DIR BUILD_DIR
# Exit status 77 (skipped) when Jalv, jackd, Xvfb, the X tools or ImageMagick are missing.
# TEMBRIO_KEEP=1 keeps the work folder (logs, screenshots) and prints its path.
set -euo pipefail
src="$1"
build="$2"
uri=https://zorvela.example/tembrio

for tool in jalv jackd jack_wait Xvfb xwininfo xdotool import compare stdbuf setsid; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool missing (Debian packages jalv, jackd2, xvfb, x11-utils, xdotool, imagemagick)"
    exit 77
  fi
done

source "$(dirname "$0")/jalv_common.sh"

echo "== jalv -s with Tembrio's UI"
(cd "$work" && exec setsid stdbuf -oL -eL jalv -s "$uri" </dev/null >"$work/jalv.log" 2>&1) &
jalv_pid=$!

window=""
for _ in $(seq 1 80); do
  window=$(xdotool search --name "^Tembrio$" 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  kill -0 "$jalv_pid" 2>/dev/null || fail "Jalv ended before showing the UI"
  sleep 0.25
done
[ -n "$window" ] || fail "no top-level window \"Tembrio\" from the UI"
grep -q "^UI: *$uri#UI" "$work/jalv.log" || fail "Jalv did not load Tembrio's UI"
xwininfo -id "$window" | grep -q "Map State: IsViewable" || fail "the UI's window is not mapped"
echo "the UI's own window $window"

shows_then_takes_a_click

# Told to stop, Jalv leaves its idle loop and hides the UI: the window goes. Jalv's console front end then
# waits for the stop signal once more (the loop took the first), so a second one ends it.
kill -TERM "$jalv_pid"
for _ in $(seq 1 40); do
  xwininfo -id "$window" >/dev/null 2>&1 || break
  sleep 0.25
done
if xwininfo -id "$window" >/dev/null 2>&1; then fail "the UI's window is still there after Jalv hid the UI"; fi
echo "Jalv hid the UI and its window is gone"
kill -TERM "$jalv_pid" 2>/dev/null || true
for _ in $(seq 1 40); do
  kill -0 "$jalv_pid" 2>/dev/null || break
  sleep 0.25
done
if kill -0 "$jalv_pid" 2>/dev/null; then fail "Jalv did not end within 10 s"; fi
status=0
wait "$jalv_pid" || status=$?
jalv_pid=""
[ "$status" -eq 0 ] || fail "Jalv ended with status $status"
if grep -q "^\[dpf\]" "$work/jalv.log"; then fail "the plug-in or its UI reported an error"; fi

echo "PASS: Jalv shows Tembrio's UI in its own window through ui:showInterface"
