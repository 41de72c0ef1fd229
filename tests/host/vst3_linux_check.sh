#!/usr/bin/env bash
# The Linux VST3 module against the renderer: the stand-alone check (vst3_check) loads the module built into
# the bundle and plays the demo phrase through it with its settings (echo and warmth on, echo time 20, size
# 60, given through a chunk), and the renderer renders the same phrase with the same settings. Both run the
# same code, so the two files must hold the same bits. Needs nothing but this build (the Windows module is
# compared with this one under wine, wine_check.sh).
#   vst3_linux_check.sh VST3_CHECK MODULE RENDERER
set -euo pipefail
check="$1"
module="$2"
renderer="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$check" --write-demo "$work/in.wav" >/dev/null

echo "== Linux module: $module"
"$check" "$module" "$work/in.wav" "$work/linux.wav" >"$work/check.txt" 2>&1 || {
  cat "$work/check.txt"
  echo "FAILED: the module check"
  exit 1
}
echo "== Renderer"
# The settings of vst3_check's chunk (kSettings in check/Vst3Check.cpp).
"$renderer" --ustaw echo_wl=1 --ustaw ciep_wl=1 --ustaw czas_echa=20 --ustaw wielkosc=60 --ogon 0 \
  "$work/in.wav" "$work/render.wav"
echo "== Linux module against the renderer"
"$check" --compare "$work/linux.wav" "$work/render.wav"
echo "linux module check passed"
