#!/usr/bin/env bash
# Impulse-response files whose paths hold Polish letters, in the Windows module under wine: a response
# written to …/Użytkownik/Nagrania/Pogłos kościoła.wav is chosen in the editor through the Windows open dialog,
# and restored from a chunk (vst3_file_check). Both plays must equal the Linux renderer's with that file
# (within 1e-5: Windows has another maths library) and differ from the church response's; paths that cannot
# be used (the NUL device, a named pipe, a folder, a path that is not UTF-8) must play the church response.
#   wine_file_check.sh SOURCE_DIR LINUX_BUILD_DIR
# Exit status 77 (skipped) when wine, mingw-w64 or Xvfb is missing.
set -euo pipefail
src="$1"
linux="$2"
. "$src/tests/host/wine_common.sh"
require_tools wine x86_64-w64-mingw32-g++-posix Xvfb
build_windows tembrio_vst3_modul vst3_file_check
# Wine names Unix files by the locale's character set: UTF-8, as Linux tools wrote them.
export LC_ALL=C.UTF-8

work_with_display
check_linux="$linux/tests/host/check/vst3_check"
folder="$work/Użytkownik/Nagrania"
ir="$folder/Pogłos kościoła.wav"
mkdir -p "$folder"
"$check_linux" --write-demo "$work/in.wav" >/dev/null
"$check_linux" --write-response "$ir" >/dev/null
printf '%s' "$(winpath "$ir")" >"$work/path.txt"

echo "== Windows module under wine: $(winpath "$ir") (display $DISPLAY)"
status=0
wine "$win/tests/host/check/vst3_file_check.exe" "$(winpath "$win/Tembrio.vst3/Contents/x86_64-win/Tembrio.vst3")" \
  "$(winpath "$work/path.txt")" "$(winpath "$work/in.wav")" "$(winpath "$work/out")" >"$work/check.log" 2>&1 || status=$?
tr -d '\r' <"$work/check.log" | grep -v '^\[dpf\] ' | sed 's/^/  /' || true
[ "$status" = 0 ] || { echo "FAIL: the host program ended with status $status"; exit 1; }

echo "== Linux renderer: the file, and the church response"
"$linux/tembrio" --zrodlo plik --ir "$ir" --ogon 0 "$work/in.wav" "$work/render-ir.wav" >/dev/null
"$linux/tembrio" --ogon 0 "$work/in.wav" "$work/render-church.wav" >/dev/null

failed=0
# expect A B WHAT near|far: near, equal within 1e-5; far, different beyond 1e-3 (vst3_check --compare)
expect() {
  local mode=(--tolerance 1e-5)
  [ "$4" = far ] && mode=(--differ 1e-3)
  if "$check_linux" --compare "${mode[@]}" "$1" "$2" >"$work/compare.txt"; then
    echo "  ok   $3: $(cut -c6- "$work/compare.txt")"
  else
    echo "FAIL $3: $(cut -c6- "$work/compare.txt")"
    failed=1
  fi
}
expect "$work/render-ir.wav" "$work/render-church.wav" "the file's response against the church's (must differ)" far
expect "$work/out-dialog.wav" "$work/render-ir.wav" "chosen through the open dialog, against the Linux render" near
expect "$work/out-state.wav" "$work/render-ir.wav" "restored from a chunk, against the Linux render" near
for case in nul pipe folder utf8; do
  expect "$work/out-$case.wav" "$work/render-church.wav" "unusable path ($case), against the church render" near
done
[ "$failed" = 0 ] || exit 1
echo "wine file check passed"
