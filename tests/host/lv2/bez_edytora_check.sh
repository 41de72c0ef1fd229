#!/usr/bin/env bash
# The LV2 bundle of a build without the editor (no Xlib for the target): the description writer given no UI
# module describes the plug-in alone. lv2info must read it without a warning and list no UI, and lv2apply
# must still run the DSP module from it and give the full bundle's output.
#   bez_edytora_check.sh BUILD_DIR
# Exit status 77 (skipped) when lilv's tools are missing.
set -euo pipefail
build="$1"
for tool in lv2info lv2apply; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed (Debian package lilv-utils)"; exit 77; }
done
fail() {
  echo "FAILED: $*"
  exit 1
}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
uri=https://zorvela.example/tembrio

mkdir -p "$work/bez/Tembrio.lv2" "$work/pelny"
"$build/host/lv2/tembrio_lv2_ttl" "$work/bez/Tembrio.lv2" Tembrio_dsp.so || fail "the writer without a UI module"
cp "$build/Tembrio.lv2/Tembrio_dsp.so" "$work/bez/Tembrio.lv2/"
grep -l "Tembrio_ui\|X11UI\|ui:ui " "$work/bez/Tembrio.lv2"/*.ttl && fail "the description still names a UI"
for ttl in presets.ttl; do
  cmp "$build/Tembrio.lv2/$ttl" "$work/bez/Tembrio.lv2/$ttl" || fail "$ttl differs from the full bundle's"
done

LV2_PATH="$work/bez" lv2info "$uri" >"$work/info.txt" 2>"$work/info.err" || {
  cat "$work/info.err"
  fail "lv2info"
}
[ ! -s "$work/info.err" ] || {
  cat "$work/info.err"
  fail "lv2info warned"
}
grep -q "Tembrio_dsp.so" "$work/info.txt" || fail "lv2info does not name the DSP module"
grep -q "$uri#UI" "$work/info.txt" && fail "lv2info lists a UI"

"$build/tests/host/check/vst3_check" --write-demo "$work/we.wav" >/dev/null
LV2_PATH="$work/bez" lv2apply -i "$work/we.wav" -o "$work/bez.wav" "$uri" 2>"$work/bez.err" || {
  cat "$work/bez.err"
  fail "lv2apply without the UI"
}
cp -r "$build/Tembrio.lv2" "$work/pelny/"
LV2_PATH="$work/pelny" lv2apply -i "$work/we.wav" -o "$work/pelny.wav" "$uri" 2>/dev/null ||
  fail "lv2apply with the full bundle"
# lv2apply's files carry a PEAK chunk with the time they were written: the samples are compared, bit for bit.
"$build/tests/host/check/vst3_check" --compare "$work/bez.wav" "$work/pelny.wav" ||
  fail "the output is not the full bundle's"
echo "bez edytora: ok"
