#!/usr/bin/env bash
# The Windows module's editor under wine, opened by a host program of our own on a virtual display: real
# input drags a knob, clicks a switch and turns the wheel, and the host's component handler must receive
# each edit (vst3_editor_check). The editor's pixels are then compared with the headless render of the
# same state (tembrio --okno with the values the host received), at scale 1 and with DPF_SCALE_FACTOR=1.5
# (1320 x 561); the editor's "createNextWindow" line must give the size and the scale.
#   wine_editor_check.sh SOURCE_DIR LINUX_BUILD_DIR
# Exit status 77 (skipped) when wine, mingw-w64, Xvfb or ImageMagick is missing.
set -euo pipefail
src="$1"
linux="$2"
. "$src/tests/host/wine_common.sh"
require_tools wine x86_64-w64-mingw32-g++-posix Xvfb compare
build_windows tembrio_vst3_modul vst3_editor_check

work_with_display

module="$(winpath "$win/Tembrio.vst3/Contents/x86_64-win/Tembrio.vst3")"

# same_as_render IMAGE RENDER WHAT: the pixels differing exactly and beyond 1 % of full scale, and the
# largest difference of a channel; none may differ beyond 1 %.
same_as_render() {
  local exact fuzzy peak
  exact=$(compare -metric AE "$1" "$2" "$1-diff.png" 2>&1 >/dev/null) || true
  fuzzy=$(compare -metric AE -fuzz 1% "$1" "$2" null: 2>&1 >/dev/null) || true
  peak=$(compare -metric PAE "$1" "$2" null: 2>&1 >/dev/null) || true
  echo "  $3 against the render: $exact pixels differ, $fuzzy beyond 1 %; largest difference $peak"
  if [ "$fuzzy" != 0 ]; then
    echo "FAIL: the $3 under wine differs from the headless render"
    if [ -n "${TEMBRIO_KEEP:-}" ]; then
      mkdir -p "$TEMBRIO_KEEP" && cp "$1" "$2" "$1-diff.png" "$TEMBRIO_KEEP/"
    fi
    failed=1
  fi
}

# One run at a scale: the host program, the editor's size line, the render and the comparison.
failed=0
editor_at() {
  local scale="$1" width="$2" height="$3" out="$work/editor-$1"
  echo "== Editor under wine at scale $scale (display $DISPLAY)"
  local status=0
  # Scale 1: no DPF_SCALE_FACTOR at all, as in a plain host.
  local -a scaling=(env -u DPF_SCALE_FACTOR)
  [ "$scale" = 1 ] || scaling=(env DPF_SCALE_FACTOR="$scale")
  "${scaling[@]}" wine "$win/tests/host/check/vst3_editor_check.exe" "$module" "$(winpath "$out.bmp")" \
    "$(winpath "$out-reopened.bmp")" >"$out.log" 2>&1 || status=$?
  tr -d '\r' <"$out.log" | grep -v '^\[dpf\] ' | sed 's/^/  /' || true
  [ "$status" = 0 ] || { echo "FAIL: the host program ended with status $status"; failed=1; return; }

  local expected
  expected="createNextWindow $width $height $(printf '%.6f' "$scale")"
  if tr -d '\r' <"$out.log" | grep -qx "\[dpf\] $expected"; then
    echo "  ok   \"$expected\""
  else
    echo "FAIL: no line \"$expected\"; the editor said:"
    tr -d '\r' <"$out.log" | grep '^\[dpf\]' || true
    failed=1
  fi

  local settings
  settings=$(tr -d '\r' <"$out.log" | sed -n 's/^settings: //p')
  # shellcheck disable=SC2086  # the words are --ustaw options
  "$linux/tembrio" $settings --skala "$scale" --okno "$out-render.png" >/dev/null
  echo "  render: tembrio $settings --skala $scale"

  same_as_render "$out.bmp" "$out-render.png" "editor"
  same_as_render "$out-reopened.bmp" "$out-render.png" "editor opened again"
  # The input must show: the state before it looks otherwise.
  "$linux/tembrio" --skala "$scale" --okno "$out-before.png" >/dev/null
  local before
  before=$(compare -metric AE "$out.bmp" "$out-before.png" null: 2>&1 >/dev/null) || true
  echo "  against the render of the state before the input: $before pixels differ"
  if [ "$before" = 0 ]; then
    echo "FAIL: the editor does not show the input's changes"
    failed=1
  fi
}

editor_at 1 880 374
editor_at 1.5 1320 561
[ "$failed" = 0 ] || exit 1
echo "wine editor check passed"
