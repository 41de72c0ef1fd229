#!/usr/bin/env bash
# The editor's Win32 window under wine: cross-builds its check program with mingw-w64 (in LINUX_BUILD/win),
# starts an Xvfb server for wine's windows and runs the check there.
#   wine_window_check.sh SOURCE_DIR LINUX_BUILD_DIR
# Exit status 77 (skipped) when wine, mingw-w64 or Xvfb is missing.
set -euo pipefail
src="$1"
linux="$2"
. "$src/tests/host/wine_common.sh"
require_tools wine x86_64-w64-mingw32-g++-posix Xvfb
build_windows okno_check

work_with_display

echo "== Editor window under wine (display $DISPLAY)"
wine "$win/tests/host/okno/win/okno_check.exe"
