#!/usr/bin/env bash
# Tembrio in a real host: Ardour 7's VST3 scanner lists the Linux bundle, then an ardour7-lua session on
# the Dummy backend runs a generated test signal through Tembrio, exports it, and is saved, changed
# (a state set in the saved project) and reopened. The exports are compared with the renderer's output for
# the same input and settings.
#   ardour_check.sh SOURCE_DIR BUILD_DIR
# Exit status 77 (skipped) when Ardour 7 or python3 is missing.
set -euo pipefail
src="$1"
build="$2"
. "$src/tests/host/ardour_common.sh"
ardour_require ardour7-lua scanner python3
ardour_work
ardour_vst3_bundle
ardour_config
export TEMBRIO_FORMAT=vst3

echo "== ardour-vst3-scanner"
LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f -v "$work/vst3/Tembrio.vst3" 2>&1 | tee "$work/scan.log"
grep -q "Found Plugin: Tembrio" "$work/scan.log"
grep -q 'uid="2046504473616C6372626D546C76725A" name="Tembrio" vendor="Zorvela" category="Fx|Reverb|Dynamics" version="1.2.0" sdk-version="VST 3.7.4"' "$work/scan.log"
if grep -q "\[ERROR\]" "$work/scan.log"; then exit 1; fi

run_session() { ardour_run "$shared/session.lua" "$1"; }
check="$build/tests/host/check/vst3_check"
# Echo on, warmth on, echo time 20, reverb size 50, doubler off (its LFOs run on while Ardour idles before
# an export).
settings=(--ustaw dub_wl=0 --ustaw echo_wl=1 --ustaw ciep_wl=1 --ustaw czas_echa=20 --ustaw wielkosc=50 --ogon 0)
set_values=()
for ((i = 0; i < ${#settings[@]}; ++i)); do
  if [ "${settings[i]}" = --ustaw ]; then set_values+=("${settings[i + 1]}"); fi
done
# What the session should hold, one line per parameter: Ardour's id (the framework's two hidden parameters
# come first), the value, "set" or "default", the symbol. The defaults come from the built program's
# parameter table; the session script sets the "set" ones.
"$check" --parameters | awk -F '\t' -v set="${set_values[*]}" '
  BEGIN { n = split(set, pairs, " "); for (k = 1; k <= n; ++k) { split(pairs[k], kv, "="); wanted[kv[1]] = kv[2] } }
  $2 in wanted { print $1 + 2, wanted[$2], "set", $2; found++; next }
  { print $1 + 2, $5, "default", $2 }
  END { if (found != n) { print "a set parameter is missing from the table" >"/dev/stderr"; exit 1 } }' >"$work/expected.txt"
TEMBRIO_SETTINGS=$(awk '$3 == "set" { printf "%s%s=%s", sep, $1, $2; sep = " " }' "$work/expected.txt")
export TEMBRIO_SETTINGS

echo "== new session: generator → Tembrio, exports"
run_session create
"$build/tembrio" "${settings[@]}" "$session/out/raw.wav" "$work/render.wav"
echo "== Ardour's export against the renderer"
# The same code with the same input: equal up to a float step (Ardour hands parameters over as normalised
# 32-bit floats and runs the signal through its fader and panner).
"$check" --compare --tolerance 1e-6 "$session/out/wet.wav" "$work/render.wav"

echo "== a state set in the saved project, then reopened"
python3 "$shared/vst3_chunk.py" "$session/tembrio.ardour" set poglos_zrodlo hall
run_session reopen
"$build/tembrio" "${settings[@]}" --zrodlo hall "$session/out/raw.wav" "$work/render-hall.wav"
echo "== reopened session's export against the renderer with the hall response"
"$check" --compare --tolerance 1e-6 "$session/out/wet2.wav" "$work/render-hall.wav"

# Every parameter came back: the ones set, the rest at their defaults.
awk 'FILENAME == ARGV[1] { if ($1 == "param") { got[$2] = $3; restored++ } next }
  { listed++; d = got[$1] - $2
    if (!($1 in got) || d > 1e-4 || d < -1e-4) { print "parameter " $1 " (" $4 "): " got[$1] " instead of " $2; bad = 1 } }
  END { if (listed != restored) { print restored " parameters in the session, " listed " expected"; bad = 1 }
        if (!bad) print "all " listed " parameters restored"
        exit bad }' "$work/reopen.log" "$work/expected.txt"
# Both states came back and are saved again by the reopened session.
python3 "$shared/vst3_chunk.py" "$session/tembrio.ardour" show >"$work/chunk.txt"
grep -A1 -x poglos_zrodlo "$work/chunk.txt" | tail -n 1 | grep -qx hall
grep -A1 -x poglos_wav "$work/chunk.txt" | tail -n 1 | grep -qx ""
grep -A1 -x czas_echa "$work/chunk.txt" | tail -n 1 | grep -qx 20
echo "states restored: poglos_zrodlo=hall, poglos_wav empty"
echo "ardour check passed"
