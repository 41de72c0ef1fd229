#!/usr/bin/env bash
# Tembrio's LV2 bundle in a real host: an ardour7-lua session on the Dummy backend runs a generated test
# signal through the LV2 plug-in and exports it; the session is saved, its saved plug-in state changed (a
# user's file as the reverb) and reopened. The exports are compared with the renderer's output for the same
# input and settings, and every parameter and both states must come back. A second session automates the
# reverb source port from Serafa to Hall at 2 s: Ardour freewheels while it exports, and the export must
# equal the renderer's with the same change at the same frame (--od).
#   ardour_lv2_check.sh SOURCE_DIR BUILD_DIR
# Exit status 77 (skipped) when ardour7-lua is missing.
set -euo pipefail
src="$1"
build="$2"
. "$src/tests/host/ardour_common.sh"
ardour_require ardour7-lua
ardour_work
ardour_lv2_bundle
ardour_config
run_session() { ardour_run "$shared/session.lua" "$1"; }

# An export against a render: equal up to a float step (Ardour hands parameters over as normalised 32-bit
# floats and runs the signal through its fader and panner); both whole, equally shaped and with signal.
check="$build/tests/host/check/vst3_check"
compare() { "$check" --compare --tolerance 1e-6 "$1" "$2"; }

settings=(--ustaw dub_wl=0 --ustaw echo_wl=1 --ustaw ciep_wl=1 --ustaw czas_echa=20 --ustaw wielkosc=50 --ogon 0)

echo "== new session: generator → Tembrio (LV2), exports"
run_session create
"$build/tembrio" "${settings[@]}" "$session/out/raw.wav" "$work/render.wav"
echo "== Ardour's export against the renderer"
compare "$session/out/wet.wav" "$work/render.wav"

echo "== the saved plug-in state changed (a user file as the reverb), then reopened"
# The stored hall recording serves as the user's file, given to the host as an absolute file URI.
irfile="$work/odpowiedz.wav"
cp "$src/resources/hall.wav" "$irfile"
state=$(grep -rl "poglos_zrodlo" "$session/plugins" | head -n 1)
[ -n "$state" ] || { echo "no saved LV2 state with poglos_zrodlo under $session/plugins"; exit 1; }
cat "$state"
# The state holds both values as saved, "no file" as an empty text.
sed -i -e "s|<https://zorvela.example/tembrio#poglos_wav> \"\"|<https://zorvela.example/tembrio#poglos_wav> <file://$irfile>|" \
  -e "s|<https://zorvela.example/tembrio#poglos_zrodlo> \"\"|<https://zorvela.example/tembrio#poglos_zrodlo> \"plik\"|" "$state"
grep -q 'poglos_zrodlo> "plik"' "$state"
grep -q "poglos_wav> <file://" "$state"
run_session reopen
"$build/tembrio" "${settings[@]}" --zrodlo plik --ir "$irfile" "$session/out/raw.wav" "$work/render-plik.wav"
echo "== reopened session's export against the renderer with the user's file"
compare "$session/out/wet2.wav" "$work/render-plik.wav"

# Every parameter came back: the five set, the rest at their defaults.
expected="0 1|1 30|2 40|3 40|4 1|5 30|6 1|7 45|8 1|9 30|10 0|11 80|12 40|13 40|14 55|15 1|16 20|17 30|18 25|19 1|20 50|21 25|22 80|23 0|24 100"
IFS='|' read -r -a rows <<<"$expected"
for row in "${rows[@]}"; do
  read -r id value <<<"$row"
  got=$(awk -v id="$id" '$1 == "param" && $2 == id { print $3 }' "$work/reopen.log")
  awk -v g="$got" -v v="$value" -v id="$id" 'BEGIN { d = g - v; if (g == "" || d > 1e-4 || d < -1e-4) { print "parameter " id ": " g " instead of " v; exit 1 } }'
done
echo "all 25 parameters restored"
# Both states came back: the reopened session saved the plug-in's state again (Ardour keeps the previous
# state folder when the new state equals it, else writes a new one); the newest must hold both values.
state=$(find "$session/plugins" -name state.ttl -printf '%T@ %p\n' | sort -n | tail -n 1 | cut -d' ' -f2-)
cat "$state"
grep -q 'poglos_zrodlo> "plik"' "$state"
grep -q "poglos_wav> <" "$state"
echo "states restored: poglos_zrodlo=plik, poglos_wav=$irfile"
echo "== freewheeling export with the reverb source automated from Serafa to Hall at 2 s"
session="$work/sesja-zmiana"
TEMBRIO_ZMIANA=96000 run_session zmiana
grep -q "^source port 32$" "$work/zmiana.log"
"$build/tembrio" "${settings[@]}" --od 2:zrodlo=hall "$session/out/raw.wav" "$work/render-zmiana.wav"
compare "$session/out/zmiana.wav" "$work/render-zmiana.wav"
"$build/tembrio" "${settings[@]}" "$session/out/raw.wav" "$work/render-serafa.wav"
"$check" --compare --differ 1e-3 "$session/out/zmiana.wav" "$work/render-serafa.wav" || {
  echo "the export sounds as Serafa throughout: the source change did not arrive"
  exit 1
}
echo "the source changed at its frame, as in the renderer"
echo "ardour LV2 check passed"
