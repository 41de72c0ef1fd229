#!/usr/bin/env bash
# The seven styles in Ardour 7's preset list, for the VST3 or the LV2 plug-in: a headless ardour7-lua session
# on the Dummy backend finds each style by its name among the plug-in's presets, loads "Ballada" (the hall
# response, warmth and echo on), exports the generated test signal through it, and the export must equal the
# renderer's output with --styl "Ballada" for the same input (up to a float step, as the other Ardour checks);
# the saved session holds the style's reverb source.
#   ardour_presets_check.sh SOURCE_DIR BUILD_DIR vst3|lv2
# Exit status 77 (skipped) when Ardour 7 or python3 is missing.
set -euo pipefail
src="$1"
build="$2"
format="$3"
scanner=/usr/lib/ardour7/ardour-vst3-scanner

if ! command -v ardour7-lua >/dev/null 2>&1 || [ ! -x "$scanner" ] || ! command -v python3 >/dev/null 2>&1; then
  echo "SKIP: needs ardour7-lua and $scanner (Debian package ardour) and python3"
  exit 77
fi

work="$(mktemp -d)"
[ -n "${TEMBRIO_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
session="$work/sesja"
. "$src/tests/host/ardour_common.sh"
ardour_config "$src/tests/host/ardour"
if [ "$format" = vst3 ]; then
  mkdir -p "$work/vst3"
  cp -r "$build/Tembrio.vst3" "$work/vst3/"
  # Ardour trusts the scanner's cache only when it is newer than the module (whole seconds).
  find "$work/vst3" -exec touch -d "@$(($(date +%s) - 60))" {} +
  export VST3_PATH="$work/vst3" LV2_PATH="$work/none"
  LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f "$work/vst3/Tembrio.vst3" >"$work/scan.log" 2>&1 ||
    { cat "$work/scan.log"; exit 1; }
else
  mkdir -p "$work/lv2"
  cp -r "$build/Tembrio.lv2" "$work/lv2/"
  export LV2_PATH="$work/lv2:/usr/lib/lv2" VST3_PATH="$work/none" LADSPA_PATH="$work/none"
fi
# The style names as the renderer lists them ("Style: "Domyślne", "Hip-hop", …"), "|" between them.
styles=$("$build/tembrio" --pomoc | sed -n 's/^Style: "\(.*\)"$/\1/p' | sed 's/", "/|/g')
[ "$(tr -cd '|' <<<"$styles" | wc -c)" -eq 6 ] || { echo "not seven styles in the help: $styles"; exit 1; }
export TEMBRIO_FORMAT="$format" TEMBRIO_STYLES="$styles" TEMBRIO_STYL="Ballada"
export TEMBRIO_PRESET=$(sed -n 's/.*ExportPreset id="\([^"]*\)".*/\1/p' "$src/tests/host/ardour/float.preset")

echo "== $format: the styles in Ardour's preset list; \"$TEMBRIO_STYL\" loaded and exported"
ardour_run "$src/tests/host/lv2/ardour/session.lua" styl
[ "$(grep -c '^preset ' "$work/styl.log")" -eq 7 ]

echo "== Ardour's export against the renderer with --styl \"$TEMBRIO_STYL\""
"$build/tembrio" --styl "$TEMBRIO_STYL" --ustaw dub_wl=0 --ogon 0 "$session/out/raw.wav" "$work/render.wav"
"$build/tests/host/check/vst3_check" --compare "$session/out/styl.wav" "$work/render.wav" | tee "$work/styl.txt"
awk '{ if ($3 + 0 > 1e-6) exit 1 }' "$work/styl.txt"

echo "== the saved session holds the style's reverb source"
if [ "$format" = vst3 ]; then
  python3 "$src/tests/host/ardour/vst3_chunk.py" "$session/tembrio.ardour" show >"$work/chunk.txt"
  grep -A1 -x poglos_zrodlo "$work/chunk.txt" | tail -n 1 | grep -qx hall
else
  state=$(find "$session/plugins" -name state.ttl -printf '%T@ %p\n' | sort -n | tail -n 1 | cut -d' ' -f2-)
  grep -q 'poglos_zrodlo> "hall"' "$state"
fi
echo "ardour presets check ($format) passed"
