# What both Jalv checks share, sourced after their tool check: a work folder removed at exit (kept with
# TEMBRIO_KEEP=1), the bundle on LV2_PATH, a stand-in zenity that answers with a copy of the hall response
# ($ir), an Xvfb display and a JACK server on its dummy driver of their own, and fail/stop. Expects $src,
# $build; the caller starts Jalv into $work/jalv.log and sets $jalv_pid.
work="$(mktemp -d)"
xvfb_pid=""
jack_pid=""
jalv_pid=""
stop() { # PID: the process group it leads, gently, then for good
  [ -n "$1" ] || return 0
  kill -TERM -- "-$1" 2>/dev/null || true
  for _ in $(seq 1 20); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.25
  done
  kill -KILL -- "-$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  stop "$jalv_pid"
  stop "$jack_pid"
  stop "$xvfb_pid"
  if [ -n "${TEMBRIO_KEEP:-}" ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() {
  echo "FAIL: $*"
  echo "-- jalv log:"; grep -v "^warning:" "$work/jalv.log" | tail -40 || true
  exit 1
}

# The bundle through a link, the system's specifications beside it.
mkdir -p "$work/lv2"
ln -s "$build/Tembrio.lv2" "$work/lv2/"
export LV2_PATH="$work/lv2:/usr/lib/lv2"
# The dialog program: answers with a copy of the stored hall response.
ir="$work/sala.wav"
cp "$src/resources/hall.wav" "$ir"
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "%s"\n' "$ir" >"$work/bin/zenity"
chmod +x "$work/bin/zenity"
export PATH="$work/bin:$PATH"
export NO_AT_BRIDGE=1 GTK_A11Y=none XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"

# A display of its own (Xvfb picks a free number), never reset while the test runs.
exec 3<> <(:)
setsid Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 1 100); do
  read -r -t 0.1 display <&3 || true
  [ -n "$display" ] && break
done
exec 3>&-
[ -n "$display" ] || fail "Xvfb did not start"
export DISPLAY=":$display"

# A JACK server of its own on the dummy driver.
export JACK_DEFAULT_SERVER="tembrio-lv2ui-$$" JACK_NO_START_SERVER=1
setsid jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jack.log" 2>&1 &
jack_pid=$!
jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 20 >/dev/null || fail "jackd did not start"

# Waits until the editor's window ($window) shows the render of the given options (10 s at most).
shows() { # NAME OPTIONS...
  local name="$1"
  shift
  "$build/tembrio" --okno "$work/$name-render.png" "$@" >/dev/null
  local differing=""
  for _ in $(seq 1 40); do
    import -window "$window" "$work/$name-window.png" 2>/dev/null || true
    differing=$(compare -metric AE "$work/$name-window.png" "$work/$name-render.png" null: 2>&1 || true)
    [ "$differing" = "0" ] && return 0
    sleep 0.25
  done
  fail "$name: the window differs from the render in $differing pixels"
}

# The editor's window ($window) shows the render, and a click on the "Suchy" switch (the centre of it, in
# window pixels) turns it on there.
shows_then_takes_a_click() {
  shows start
  echo "the window shows the render"
  xdotool mousemove --window "$window" 572 35 click 1
  shows suchy --ustaw suchy=1
  echo "after the click on \"Suchy\" the window shows it on"
}
