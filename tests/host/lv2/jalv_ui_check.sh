#!/usr/bin/env bash
# Tembrio's LV2 UI in a real host: Jalv's GTK front end, on a virtual X display with a JACK server on its
# dummy driver, loads the bundle and embeds the editor's X11 window. The window's pixels are compared with
# the headless render; a click on the "Suchy" switch must show it on and reach the host, which saves the
# port's value as 1; a click on "Wczytaj IR" opens the dialog program (a stand-in zenity that answers with
# a WAV file), and the editor's patch:Set of the path must reach the plug-in (Jalv's dump of the UI's
# messages) and come back in the state the host saves.
#   jalv_ui_check.sh SOURCE_DIR BUILD_DIR
# Exit status 77 (skipped) when Jalv's GTK front end, jackd, Xvfb, the X tools or ImageMagick are missing.
# TEMBRIO_KEEP=1 keeps the work folder (logs, screenshots, saved state) and prints its path.
set -euo pipefail
src="$1"
build="$2"
uri=https://zorvela.example/tembrio
size=880x374                   # the editor at scale 1
wczytaj_x=817                  # the centre of the "Wczytaj IR" button
wczytaj_y=343

for tool in jalv.gtk3 jackd jack_wait Xvfb xwininfo xdotool import compare stdbuf setsid; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool missing (Debian packages jalv, jackd2, xvfb, x11-utils, xdotool, imagemagick)"
    exit 77
  fi
done

source "$(dirname "$0")/jalv_common.sh"

echo "== jalv.gtk3 with Tembrio's UI"
(cd "$work" && exec setsid stdbuf -oL -eL jalv.gtk3 -d "$uri" >"$work/jalv.log" 2>&1) &
jalv_pid=$!

# The editor's window: the innermost window of the editor's size (Jalv's socket and plug have it too).
window=""
for _ in $(seq 1 80); do
  window=$(xwininfo -root -tree 2>/dev/null | awk -v size="$size" '$0 ~ "\\(has no name\\): \\(\\)  " size "\\+" { w = $1 } END { print w }')
  [ -n "$window" ] && grep -q "^UI: *$uri#UI" "$work/jalv.log" && break
  window=""
  sleep 0.25
done
[ -n "$window" ] || fail "no editor window of $size in Jalv"
echo "editor window $window"

shows_then_takes_a_click

xdotool mousemove --window "$window" $wczytaj_x $wczytaj_y click 1
# Jalv's dump: a "UI => Plugin" block holding the patch:Set of poglos_wav to the chosen file.
sent=""
for _ in $(seq 1 40); do
  sent=$(awk '/^## UI => Plugin/ { block = 1; text = ""; next } /^## / { block = 0 }
              block { text = text $0 "\n" }
              block && /poglos_wav/ && text ~ /patch:Set/ { found = 1 }
              END { if (found) print "yes" }' "$work/jalv.log")
  [ -n "$sent" ] && break
  sleep 0.25
done
[ -n "$sent" ] || fail "no patch:Set of poglos_wav from the UI in Jalv's dump"
grep -q "sala.wav" "$work/jalv.log" || fail "the chosen file is not in the UI's message"
shows plik --ustaw suchy=1 --ir "$ir"
echo "the chosen file went to the plug-in as patch:Set and the editor shows it"

# The host's own view of the values: Jalv saves its state (File > Save, a folder name typed in the dialog).
saved="$work/stan"
# Keys go through the X test extension to the focused window (GTK ignores sent key events).
xdotool windowfocus "$(xdotool search --name "^Tembrio$" | head -1)"
sleep 0.3
xdotool key ctrl+s
dialog=""
for _ in $(seq 1 40); do
  dialog=$(xdotool search --name "^Save State$" 2>/dev/null | head -1 || true)
  [ -n "$dialog" ] && break
  sleep 0.25
done
[ -n "$dialog" ] || fail "Jalv's save dialog did not open"
xdotool windowfocus "$dialog"
sleep 0.5
xdotool type --delay 10 "$saved"
# The first Return may only close the name completion's list.
for _ in $(seq 1 5); do
  [ -f "$saved/state.ttl" ] && break
  sleep 0.5
  xdotool key Return
  sleep 1
done
[ -f "$saved/state.ttl" ] || fail "Jalv saved no state into $saved"
awk '/lv2:symbol "suchy"/ { getline; if ($0 ~ /pset:value 1(\.0)?$/) found = 1 } END { exit !found }' \
  "$saved/state.ttl" || fail "the saved state does not hold suchy = 1"
# Jalv keeps a copy of the file beside its state and names it relative to the state's folder.
grep -q "#poglos_wav> <sala.wav>" "$saved/state.ttl" || fail "the saved state does not hold the chosen file"
echo "the host saved suchy = 1 and the reverb file"

echo "PASS: Jalv shows Tembrio's UI as rendered; the editor's clicks reach the host"
