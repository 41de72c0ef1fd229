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
. "$src/tests/host/ardour_common.sh"
ardour_require ardour7-lua scanner python3
ardour_work
ardour_config
if [ "$format" = vst3 ]; then
  ardour_vst3_bundle
  export LV2_PATH="$work/none"
  LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f "$work/vst3/Tembrio.vst3" >"$work/scan.log" 2>&1 ||
    { cat "$work/scan.log"; exit 1; }
else
  ardour_lv2_bundle
fi
# The style names as the renderer lists them ("Style: "Domyślne", "Hip-hop", …"), "|" between them.
styles=$("$build/tembrio" --pomoc | sed -n 's/^Style: "\(.*\)"$/\1/p' | sed 's/", "/|/g')
[ "$(tr -cd '|' <<<"$styles" | wc -c)" -eq 6 ] || { echo "not seven styles in the help: $styles"; exit 1; }
export TEMBRIO_FORMAT="$format" TEMBRIO_STYLES="$styles" TEMBRIO_STYL="Ballada"

echo "== $format: the styles in Ardour's preset list; \"$TEMBRIO_STYL\" loaded and exported"
ardour_run "$shared/session.lua" styl
[ "$(grep -c '^preset ' "$work/styl.log")" -eq 7 ]

echo "== Ardour's export against the renderer with --styl \"$TEMBRIO_STYL\""
"$build/tembrio" --styl "$TEMBRIO_STYL" --ustaw dub_wl=0 --ogon 0 "$session/out/raw.wav" "$work/render.wav"
"$build/tests/host/check/vst3_check" --compare --tolerance 1e-6 "$session/out/styl.wav" "$work/render.wav"

echo "== the saved session holds the style's reverb source"
if [ "$format" = vst3 ]; then
  python3 "$shared/vst3_chunk.py" "$session/tembrio.ardour" show >"$work/chunk.txt"
  grep -A1 -x poglos_zrodlo "$work/chunk.txt" | tail -n 1 | grep -qx hall
else
  state=$(find "$session/plugins" -name state.ttl -printf '%T@ %p\n' | sort -n | tail -n 1 | cut -d' ' -f2-)
  grep -q 'poglos_zrodlo> "hall"' "$state"
fi
echo "ardour presets check ($format) passed"
