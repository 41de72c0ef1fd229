#!/usr/bin/env bash
# Tembrio's editor in a real host: Ardour 7's GUI, on a virtual X display, opens a session with Tembrio on
# a track and shows the plug-in's own window. Its pixels are compared with the headless render of the same
# state, a click on the "Suchy" switch is sent through the X server, and the switch must show as on in the
# window and come back as 1 in the plug-in's state that Ardour saves.
#   ardour_gui_check.sh SOURCE_DIR BUILD_DIR
# Takes about half a minute to a minute. Exit status 77 (skipped) when Ardour 7, Xvfb, the X tools or
# ImageMagick are missing. TEMBRIO_KEEP=1 keeps the work folder (logs, screenshots, session) and prints its
# path.
set -euo pipefail
src="$1"
build="$2"
here="$src/tests/host/ardour_gui"
width=880
height=374
title="Glos: Tembrio"          # Ardour's window for a processor: "<track>: <plug-in> (by <vendor>)"
suchy_x=572                    # the centre of the "Suchy" switch, window pixels at scale 1
suchy_y=35

. "$src/tests/host/ardour_common.sh"
ardour_require ardour ardour7-lua Xvfb xwininfo xdotool import compare convert python3 scanner

started=$(date +%s)
elapsed() { echo "$(($(date +%s) - started)) s"; }
xvfb_pid=""
ardour_pid=""
stop_ardour() {
  [ -n "$ardour_pid" ] || return 0
  # Ardour runs in a process group of its own (setsid below): the group goes with it.
  kill -TERM -- "-$ardour_pid" 2>/dev/null || true
  for _ in $(seq 1 20); do
    kill -0 "$ardour_pid" 2>/dev/null || break
    sleep 0.5
  done
  kill -KILL -- "-$ardour_pid" 2>/dev/null || true
  wait "$ardour_pid" 2>/dev/null || true
  ardour_pid=""
}
stop_processes() { # when the script ends
  stop_ardour
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
ardour_work

# Ardour's configuration, caches and plug-in path all inside the work folder: the Dummy backend's saved
# engine state with autostart (no audio set-up dialog), the marker of an earlier start (no first-run
# wizard), no memory-lock warning, and the OSC surface, which writes its address into osc_url.
config="$work/config/ardour7"
mkdir -p "$config" "$work/cache" "$work/data"
ardour_vst3_bundle
cat >"$config/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="check-announcements" value="0"/>
  </Config>
  <ControlProtocols>
    <Protocol name="Open Sound Control (OSC)" active="1"/>
  </ControlProtocols>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0"
               input-channels="0" output-channels="0" active="1" use-buffered-io="0" midi-option="None"
               lm-input="" lm-output="" lru="1"/>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML
touch "$config/.a7" "$config/osc_url"
echo '<instant><no-memory-warning/></instant>' >"$config/instant.xml"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export NO_AT_BRIDGE=1

echo "== ardour-vst3-scanner"
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 300 "$scanner" -f -v "$work/vst3/Tembrio.vst3" >"$work/scan.log" 2>&1
grep -q "Found Plugin: Tembrio" "$work/scan.log" || { cat "$work/scan.log"; echo "FAIL: the scanner did not list Tembrio"; exit 1; }

# The state shown: echo and warmth on, echo time 20, reverb size 50 and the stored hall response.
check="$build/tests/host/check/vst3_check"
settings=(--ustaw echo_wl=1 --ustaw ciep_wl=1 --ustaw czas_echa=20 --ustaw wielkosc=50)
source_state=hall
TEMBRIO_SETTINGS=$("$check" --parameters | awk -F '\t' -v set="${settings[*]}" '
  BEGIN { n = split(set, words, " "); for (k = 1; k <= n; ++k) if (words[k] != "--ustaw") {
            split(words[k], kv, "="); wanted[kv[1]] = kv[2] } }
  $2 in wanted { printf "%s%d=%s", sep, $1 + 2, wanted[$2]; sep = " " }')
suchy_id=$("$check" --parameters | awk -F '\t' '$2 == "suchy" { print $1 + 2 }')
export TEMBRIO_SETTINGS

echo "== new session (ardour7-lua): track \"Glos\" with Tembrio"
# ardour7-lua now and then dies from a signal inside Ardour itself; such a run is repeated from scratch.
ardour_run "$here/session.lua" create
python3 "$shared/vst3_chunk.py" "$session/sesja.ardour" set poglos_zrodlo "$source_state"
window_name=$(python3 "$here/session_ui.py" "$session/sesja.ardour" Glos Tembrio)
echo "session made ($(elapsed)); window $window_name to open at load"
cp -a "$session" "$work/sesja-poczatek"

render() { # render OUT.png [MORE OPTIONS]: the editor drawn by the program itself
  local out="$1"
  shift
  if ! "$build/tembrio" "${settings[@]}" --zrodlo "$source_state" "$@" --okno "$out" >"$work/render.log" 2>&1; then
    cat "$work/render.log"
    echo "FAIL: build/tembrio cannot draw the editor (--okno)"
    exit 1
  fi
  convert "$out" -alpha off "PNG24:$out"
  if [ "$(identify -format %wx%h "$out")" != "${width}x${height}" ]; then
    echo "FAIL: build/tembrio --okno drew $(identify -format %wx%h "$out"), not ${width}x${height}"
    exit 1
  fi
}

echo "== virtual display"
# Xvfb picks the first free display number and writes it to the descriptor it is given.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 3>"$work/display" &
xvfb_pid=$!
for _ in $(seq 1 300); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "FAIL: Xvfb gave no display number within 30 s"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
echo "display $DISPLAY"

shot() { # shot WINDOW OUT.png: the window's own pixels, once two grabs in a row agree (drawing finished)
  local i
  import -window "$1" "PNG24:$2.a" 2>/dev/null || return 1
  for i in $(seq 1 20); do
    sleep 0.5
    import -window "$1" "PNG24:$2.b" 2>/dev/null || return 1
    if compare -metric AE "$2.a" "$2.b" null: >/dev/null 2>&1; then
      mv "$2.b" "$2"
      rm -f "$2.a"
      return 0
    fi
    mv "$2.b" "$2.a"
  done
  mv "$2.a" "$2"
}
await_image() { # await_image WINDOW OUT.png EXPECTED.png: grabs until the window matches, at most 20 s
  local i
  for i in $(seq 1 20); do
    sleep 1
    shot "$1" "$2" || { echo "FAIL: cannot grab the editor's window"; return 1; }
    [ "$(identify -format %wx%h "$2")" = "$(identify -format %wx%h "$3")" ] &&
      compare -metric AE -fuzz 1% "$2" "$3" null: >/dev/null 2>&1 && break
  done
  return 0
}
same_image() { # same_image A.png B.png DIFF.png: equal up to a tiny tolerance; prints the differences
  local exact fuzzy peak size1 size2
  size1=$(identify -format %wx%h "$1")
  size2=$(identify -format %wx%h "$2")
  if [ "$size1" != "$size2" ]; then
    echo "  sizes differ: $size1 and $size2"
    return 1
  fi
  exact=$(compare -metric AE "$1" "$2" "$3" 2>&1 >/dev/null) || true
  fuzzy=$(compare -metric AE -fuzz 1% "$1" "$2" null: 2>&1 >/dev/null) || true
  peak=$(compare -metric PAE "$1" "$2" null: 2>&1 >/dev/null) || true
  echo "  differing pixels: $exact exactly, $fuzzy beyond 1%; largest difference $peak"
  [ "$fuzzy" = 0 ]
}

# One GUI run from the session as made: start Ardour, find the editor, compare, click, save. Returns 0
# when all held, 1 on a failure, 2 when Ardour died from a signal (the run is then repeated).
gui_run() {
  local log="$work/ardour.log" found="" state i saved_before
  rm -rf "$session"
  cp -a "$work/sesja-poczatek" "$session"
  : >"$config/osc_url"
  echo "== Ardour's GUI opens the session ($(elapsed))"
  setsid ardour --no-announcements --no-splash "$session/sesja.ardour" >"$log" 2>&1 &
  ardour_pid=$!
  # Loading a session with a plug-in takes Ardour half a minute, and several on a busy machine.
  local deadline=$((SECONDS + 600)) other_since=""
  while [ "$SECONDS" -lt "$deadline" ]; do
    if ! kill -0 "$ardour_pid" 2>/dev/null; then
      state=0
      wait "$ardour_pid" || state=$?
      ardour_pid=""
      tail -n 30 "$log"
      if [ "$state" -gt 128 ]; then
        echo "Ardour died from signal $((state - 128)) while loading"
        return 2
      fi
      echo "FAIL: Ardour ended with status $state before Tembrio's window appeared"
      return 1
    fi
    xwininfo -root -tree >"$work/tree.txt" 2>/dev/null || true
    found=$(python3 "$here/x11_windows.py" "$work/tree.txt" "$title" "$width" "$height")
    case "$found" in
      # The view counts once the X server shows it.
      editor*) xwininfo -id "$(echo "$found" | cut -d ' ' -f 2)" 2>/dev/null | grep -q IsViewable && break ;;
      # The host's own window may get the plug-in's view a moment after it appears.
      other*) [ -n "$other_since" ] || other_since=$SECONDS
        [ $((SECONDS - other_since)) -ge 30 ] && break ;;
    esac
    sleep 1
  done
  echo "after $(elapsed): $found"
  case "$found" in
    none | "")
      echo "Ardour's windows:"
      grep -o '"[^"]*":' "$work/tree.txt" | sort -u | head -n 40
      echo "the end of Ardour's log:"
      tail -n 20 "$log"
      import -window root "$work/screen.png" 2>/dev/null || true
      echo "FAIL: no window for Tembrio within 600 s"
      return 1 ;;
    other*)
      import -window root "$work/screen.png" 2>/dev/null || true
      echo "windows inside it:"
      xwininfo -id "$(echo "$found" | cut -d ' ' -f 2)" -tree | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+' |
        sort | uniq -c | head -n 15
      echo "FAIL: Ardour opened its own generic controls for Tembrio (window ${found##* }), not the" \
           "plug-in's editor: the plug-in offered Ardour no view of ${width}x${height} (X11EmbedWindowID)"
      return 1 ;;
  esac
  local editor top
  read -r _ editor top <<<"$found"
  xwininfo -id "$editor" | grep -E "Absolute|Width|Height|Map State" | sed 's/^ */  /'

  echo "== the editor's pixels against the headless render"
  # The window wholly on the screen and over Ardour's others, the pointer outside it (no hover).
  xdotool windowmove "$top" 20 20 windowraise "$top" mousemove 1599 999
  render "$work/render.png"
  # The saved values reach a new editor a few idle ticks after it opens.
  await_image "$editor" "$work/editor.png" "$work/render.png" || return 1
  if ! same_image "$work/editor.png" "$work/render.png" "$work/diff.png"; then
    echo "FAIL: the editor in Ardour differs from the headless render (see editor.png, render.png, diff.png)"
    return 1
  fi

  echo "== a click on \"Suchy\""
  render "$work/render-suchy.png" --ustaw suchy=1
  xdotool mousemove --window "$editor" "$suchy_x" "$suchy_y" click 1 mousemove 1599 999
  await_image "$editor" "$work/editor-suchy.png" "$work/render-suchy.png" || return 1
  if ! same_image "$work/editor-suchy.png" "$work/render-suchy.png" "$work/diff-suchy.png"; then
    echo "FAIL: after the click the editor does not show \"Suchy\" on (see editor-suchy.png, render-suchy.png)"
    return 1
  fi

  echo "== Ardour saves the session (OSC /save_state); the plug-in's state holds suchy = 1"
  for i in $(seq 1 60); do [ -s "$config/osc_url" ] && break; sleep 1; done
  [ -s "$config/osc_url" ] || { echo "FAIL: Ardour's OSC surface gave no address"; return 1; }
  saved_before=$(stat -c %Y.%s "$session/sesja.ardour")
  sleep 1
  python3 "$here/osc_send.py" "$(cat "$config/osc_url")" /save_state
  for i in $(seq 1 120); do
    [ "$(stat -c %Y.%s "$session/sesja.ardour")" != "$saved_before" ] && break
    sleep 1
  done
  if [ "$(stat -c %Y.%s "$session/sesja.ardour")" = "$saved_before" ]; then
    echo "FAIL: Ardour did not save the session within 120 s of OSC /save_state ($(cat "$config/osc_url"))"
    return 1
  fi
  # Ardour writes the session under a temporary name and renames it: a new time means a whole file.
  stop_ardour
  python3 "$shared/vst3_chunk.py" "$session/sesja.ardour" show >"$work/chunk.txt"
  local value
  value=$(grep -A1 -x suchy "$work/chunk.txt" | tail -n 1)
  if ! awk -v v="$value" 'BEGIN { exit !(v + 0 == 1) }'; then
    echo "FAIL: the session saved after the click holds suchy = '$value' in Tembrio's state, not 1"
    return 1
  fi
  grep -A1 -x poglos_zrodlo "$work/chunk.txt" | tail -n 1 | grep -qx "$source_state" ||
    { echo "FAIL: the saved state lost poglos_zrodlo=$source_state"; return 1; }
  # Ardour heard the edit too: its own control of the parameter is saved as on.
  value=$(grep -o "<Controllable [^>]*parameter=\"$suchy_id\"[^>]*>" "$session/sesja.ardour" |
    sed -n 's/.* value="\([^"]*\)".*/\1/p')
  if ! awk -v v="$value" 'BEGIN { exit !(v + 0 == 1) }'; then
    echo "FAIL: Ardour's control of \"Suchy\" (parameter $suchy_id) is saved as '$value', not 1"
    return 1
  fi
  echo "  saved: suchy = 1 in Tembrio's state and in Ardour's control $suchy_id; poglos_zrodlo = $source_state"
  return 0
}

for attempt in 1 2 3 4; do
  set +e
  gui_run
  result=$?
  # A step that failed because Ardour had died under it counts as Ardour's death.
  if [ "$result" -eq 1 ] && [ -n "$ardour_pid" ] && ! kill -0 "$ardour_pid" 2>/dev/null; then
    state=0
    wait "$ardour_pid" || state=$?
    ardour_pid=""
    [ "$state" -gt 128 ] && { echo "Ardour had died from signal $((state - 128))"; result=2; }
  fi
  set -e
  stop_ardour
  [ "$result" -eq 2 ] && [ "$attempt" -lt 4 ] && { echo "running Ardour again (attempt $((attempt + 1)) of 4)"; continue; }
  [ "$result" -eq 2 ] && echo "FAIL: Ardour died from a signal in all 4 runs"
  break
done
if [ "$result" -ne 0 ]; then
  [ -n "${TEMBRIO_KEEP:-}" ] || echo "(TEMBRIO_KEEP=1 keeps the screenshots, the session and Ardour's log)"
  exit 1
fi
echo "ardour GUI check passed in $(elapsed)"
