#!/usr/bin/env bash
# The editor's Win32 window under wine: cross-builds its check program with mingw-w64 (in LINUX_BUILD/win),
# starts an Xvfb server for wine's windows and runs the check there.
#   wine_window_check.sh SOURCE_DIR LINUX_BUILD_DIR
# Exit status 77 (skipped) when wine, mingw-w64 or Xvfb is missing.
set -euo pipefail
src="$1"
linux="$2"
win="$linux/win"

for tool in wine x86_64-w64-mingw32-g++-posix Xvfb; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (Debian packages: wine wine64 mingw-w64 xvfb)"
    exit 77
  fi
done

cmake -S "$src" -B "$win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DTEMBRIO_TESTY=OFF -DTEMBRIO_POMIARY=OFF >/dev/null
cmake --build "$win" --target okno_check -- -j"${TEMBRIO_JOBS:-2}" >/dev/null

# An X server of our own on a display number it picks itself.
work="$(mktemp -d)"
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }

export DISPLAY=":$(head -n1 "$work/display")" WINEPREFIX="${WINEPREFIX:-$linux/wineprefix}" WINEDEBUG=-all
echo "== Editor window under wine (display $DISPLAY)"
wine "$win/tests/host/okno/win/okno_check.exe"
