# Sourced by the checks that run Windows programs under wine, after they set src (the source folder) and
# linux (the Linux build folder); the Windows cross build lives in $linux/win.
#   require_tools TOOL...        exit status 77 (skipped) unless every tool is installed
#   build_windows TARGET...      configures the cross build with mingw-w64 and builds the targets
#   start_xvfb WORK_DIR          an X server of our own on a display number it picks itself (1920 x 1080,
#                                24 bits): exports DISPLAY, sets xvfb to its process id; stop_xvfb ends it
#   work_with_display            a temporary folder in $work and start_xvfb, both undone when the script ends
#   winpath PATH                 the path as wine sees it (the Unix root is drive Z:)
win="$linux/win"
export WINEPREFIX="${WINEPREFIX:-$linux/wineprefix}" WINEDEBUG=-all

require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed (Debian packages: wine wine64 mingw-w64 xvfb imagemagick)"
      exit 77
    fi
  done
}

# One build of the folder at a time (the test command builds it beside the tests, and each check builds what it
# needs): the second waits for the first, then finds its targets made.
build_windows() {
  mkdir -p "$win"
  if ! (
    flock 9
    cmake -S "$src" -B "$win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DTEMBRIO_TESTY=OFF -DTEMBRIO_POMIARY=OFF >/dev/null &&
      cmake --build "$win" --target "$@" -- -j"${TEMBRIO_JOBS:-2}"
  ) 9>"$win.lock" >"$win/build-$$.log" 2>&1; then
    tail -n 30 "$win/build-$$.log"
    echo "the Windows build failed"
    exit 1
  fi
}

xvfb=""
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$1/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$1/display" ] && break
    sleep 0.1
  done
  [ -s "$1/display" ] || { echo "Xvfb did not start"; return 1; }
  export DISPLAY=":$(head -n1 "$1/display")"
}
stop_xvfb() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  xvfb=""
}

work_with_display() {
  work="$(mktemp -d)"
  trap 'stop_xvfb; rm -rf "$work"' EXIT
  start_xvfb "$work"
}

winpath() { printf 'Z:%s' "${1//\//\\}"; }
