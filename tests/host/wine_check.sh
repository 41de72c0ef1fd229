#!/usr/bin/env bash
# The Windows module under wine: cross-builds it with mingw-w64 (in LINUX_BUILD/win), runs the stand-alone
# check built for Windows against it (processing, then the module's init and exit in every order), and
# compares its processing with the Linux module's for the same input and settings (the Linux module against
# the renderer is vst3_linux_check.sh, which needs no wine).
#   wine_check.sh SOURCE_DIR LINUX_BUILD_DIR
# Exit status 77 (skipped) when wine or mingw-w64 is missing.
set -euo pipefail
src="$1"
linux="$2"
. "$src/tests/host/wine_common.sh"
require_tools wine x86_64-w64-mingw32-g++-posix
build_windows tembrio_vst3_modul vst3_check

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
check_linux="$linux/tests/host/check/vst3_check"
"$check_linux" --write-demo "$work/in.wav" >/dev/null

echo "== Windows module under wine"
wine "$win/tests/host/check/vst3_check.exe" "$(winpath "$win/Tembrio.vst3/Contents/x86_64-win/Tembrio.vst3")" \
  "$(winpath "$work/in.wav")" "$(winpath "$work/win.wav")"

echo "== Windows module: init and exit in every order, the process ending with the module loaded"
for order in exit-at-process-end exit-then-process-end exit-twice exit-without-init two-inits instance-left-open; do
  wine "$win/tests/host/check/vst3_check.exe" --teardown "$order" \
    "$(winpath "$win/Tembrio.vst3/Contents/x86_64-win/Tembrio.vst3")" >"$work/teardown.txt" 2>&1 || {
    cat "$work/teardown.txt"
    echo "teardown $order: the process failed"
    exit 1
  }
  grep -q "teardown $order passed" "$work/teardown.txt" || {
    cat "$work/teardown.txt"
    exit 1
  }
  echo "teardown $order passed"
done

echo "== Linux module"
"$check_linux" "$linux/Tembrio.vst3/Contents/x86_64-linux/Tembrio.so" "$work/in.wav" "$work/linux.wav" >/dev/null

echo "== Windows module against the Linux module"
# Windows uses another maths library: within 1e-5.
"$check_linux" --compare --tolerance 1e-5 "$work/win.wav" "$work/linux.wav"
echo "wine check passed"
