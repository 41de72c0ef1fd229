#!/usr/bin/env bash
# The same bits on every build: the aarch64 renderer under qemu-user, and the portable x86-64 build (plain code
# for every vector kernel), each against the x86-64 build with its vector code. Renders of the demo phrase in
# each of the seven styles, of the three reverb sources (the user's file: the stored hall response's WAV) at
# 44.1, 48 and 96 kHz input, one with a source change, mono output and 24-bit samples; editor pictures at
# three scales and states. Each must be byte for byte the x86-64 one, and each render a whole file with
# signal (vst3_check --compare). And no fused multiply-add instruction anywhere in the aarch64 programs (GCC
# would contract into them by default there): each must be there, readable and disassembled as an ARM program.
#   rendery_check.sh SOURCE_DIR X86_BUILD PORTABLE_BUILD AARCH64_BUILD
# Ends with "N passed, M failed"; exit status 1 when anything failed, 77 (skipped) when qemu-aarch64 or the
# aarch64 binutils are missing.
set -uo pipefail
src="$1"
x86="$2"
przenosny="$3"
arm="$4"
for tool in qemu-aarch64 aarch64-linux-gnu-objdump; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (Debian packages qemu-user, g++-aarch64-linux-gnu)"
    exit 77
  fi
done
qemu=(qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
wynik() { # OK? OPIS
  if [ "$1" = 0 ]; then
    passed=$((passed + 1))
    echo "ok      $2"
  else
    failed=$((failed + 1))
    echo "FAILED  $2"
  fi
}

check="$x86/tests/host/check/vst3_check"
# porownaj A B: the same bytes, and both whole renders with signal; prints what differs.
porownaj() {
  cmp -s "$1" "$2" || {
    echo "the bytes differ"
    return 1
  }
  "$check" --compare "$1" "$2" >"$work/porownanie.txt" || {
    cut -c6- "$work/porownanie.txt"
    return 1
  }
}

# Inputs at three rates: the demo phrase (48 kHz, as the renderer's --demo has it) and the same samples with
# the header's rate (and byte rate) rewritten, so the chain and the file response's resampling run at 44.1 and
# 96 kHz. The renderer writes its "fmt " chunk first.
"$check" --write-demo "$work/we48.wav" >/dev/null || {
  echo "FAILED: vst3_check --write-demo"
  exit 1
}
[ "$(dd if="$work/we48.wav" bs=1 skip=12 count=4 2>/dev/null)" = "fmt " ] || {
  echo "FAILED: the demo WAV does not start with its fmt chunk"
  exit 1
}
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
for rate in 44100 96000; do
  cp "$work/we48.wav" "$work/we$rate.wav"
  { le32 "$rate"; le32 $((rate * 8)); } | dd of="$work/we$rate.wav" bs=1 seek=24 conv=notrunc 2>/dev/null
done
mv "$work/we44100.wav" "$work/we44.wav"
mv "$work/we96000.wav" "$work/we96.wav"
ir="$src/resources/hall.wav"

# One case a line: a name and the renderer's options (without the output). The source×rate renders go
# through the styles in turn, the style's source overridden.
przypadki=(
  "domyslne|--ogon 1 --styl domyslne --demo"
  "hiphop|--ogon 1 --styl hip --demo"
  "disco|--ogon 1 --styl disco --demo"
  "opera|--ogon 1 --styl opera --demo"
  "ballada|--ogon 1 --styl ballada --demo"
  "rock|--ogon 1 --styl rock --demo"
  "schola|--ogon 1 --styl schola --demo"
)
style=(domyslne hip disco opera ballada rock schola)
i=0
for zrodlo in serafa hall plik; do
  for rate in 44 48 96; do
    opcje="--ogon 1 --styl ${style[i % 7]} --zrodlo $zrodlo"
    [ "$zrodlo" = plik ] && opcje+=" --ir $ir"
    przypadki+=("$zrodlo-$rate|$opcje $work/we$rate.wav")
    i=$((i + 1))
  done
done
przypadki+=("zmiana-mono-s24|--ogon 1 --styl opera --od 1.5:zrodlo=plik --ir $ir --mono --format s24 $work/we44.wav")

# The x86-64 renders first (quick), then the ARM ones, as many at a time as there are cores.
mkdir -p "$work/x86" "$work/przenosny" "$work/arm"
for p in "${przypadki[@]}"; do
  nazwa=${p%%|*}
  # shellcheck disable=SC2086 # the options are split on purpose
  "$x86/tembrio" ${p#*|} "$work/x86/$nazwa.wav" 2>>"$work/x86.err"
  # shellcheck disable=SC2086
  "$przenosny/tembrio" ${p#*|} "$work/przenosny/$nazwa.wav" 2>>"$work/przenosny.err"
done
rownolegle=$(nproc)
for p in "${przypadki[@]}"; do
  nazwa=${p%%|*}
  while [ "$(jobs -rp | wc -l)" -ge "$rownolegle" ]; do wait -n; done
  # shellcheck disable=SC2086
  "${qemu[@]}" "$arm/tembrio" ${p#*|} "$work/arm/$nazwa.wav" 2>"$work/arm/$nazwa.err" &
done
wait
for p in "${przypadki[@]}"; do
  nazwa=${p%%|*}
  if [ ! -s "$work/x86/$nazwa.wav" ]; then
    wynik 1 "$nazwa: no x86-64 render ($(cat "$work/x86.err"))"
    continue
  fi
  roznica=$(porownaj "$work/x86/$nazwa.wav" "$work/arm/$nazwa.wav")
  wynik $? "$nazwa: aarch64 = x86-64 ($(stat -c %s "$work/x86/$nazwa.wav") bytes) $roznica $(cat "$work/arm/$nazwa.err")"
  roznica=$(porownaj "$work/x86/$nazwa.wav" "$work/przenosny/$nazwa.wav")
  wynik $? "$nazwa: portable x86-64 = x86-64 $roznica"
done
# Renders of the same phrase with different options must differ, or the comparisons above prove little.
"$check" --compare --differ 1e-3 "$work/x86/ballada.wav" "$work/x86/rock.wav" >"$work/porownanie.txt"
wynik $? "the styles' renders differ from one another: $(cut -c6- "$work/porownanie.txt")"

# Editor pictures: the drawing layer's plain blends (aarch64, portable) against its SSE2 ones.
obrazy=(
  "okno|"
  "rock-1.5|--skala 1.5 --styl rock --zrodlo hall"
  "lista-2|--skala 2 --lista --podswietl 3"
  "o-programie|--o-programie --obrot 0.4"
)
for o in "${obrazy[@]}"; do
  nazwa=${o%%|*}
  # shellcheck disable=SC2086
  "$x86/tembrio" --okno "$work/x86/$nazwa.png" ${o#*|} &&
    "$przenosny/tembrio" --okno "$work/przenosny/$nazwa.png" ${o#*|} &&
    "${qemu[@]}" "$arm/tembrio" --okno "$work/arm/$nazwa.png" ${o#*|}
  wynik $? "picture $nazwa: rendered"
  cmp -s "$work/x86/$nazwa.png" "$work/arm/$nazwa.png"
  wynik $? "picture $nazwa: aarch64 = x86-64"
  cmp -s "$work/x86/$nazwa.png" "$work/przenosny/$nazwa.png"
  wynik $? "picture $nazwa: portable x86-64 = x86-64"
done

# No fused multiply-add in our code: scalar fmadd/fmsub/fnmadd/fnmsub, vector fmla/fmls.
# A program that is missing, unreadable or no ARM program fails: its disassembly would hold no instruction.
for program in "$arm/tembrio" "$arm/Tembrio.vst3/Contents/aarch64-linux/Tembrio.so" "$arm/Tembrio.lv2/Tembrio_dsp.so" \
  "$arm/Tembrio.lv2/Tembrio_ui.so"; do
  nazwa=${program#"$arm"/}
  if [ ! -f "$program" ] || [ ! -r "$program" ]; then
    wynik 1 "no fused multiply-add in $nazwa: the program is missing or unreadable"
    continue
  fi
  if ! aarch64-linux-gnu-objdump -d --no-show-raw-insn "$program" >"$work/kod.txt" 2>"$work/kod.err"; then
    wynik 1 "no fused multiply-add in $nazwa: objdump failed ($(head -n 1 "$work/kod.err"))"
    continue
  fi
  rozkazy=$(grep -cE $'^ +[0-9a-f]+:\t' "$work/kod.txt")
  if ! grep -q "file format elf64-littleaarch64" "$work/kod.txt" || [ "$rozkazy" -lt 1000 ]; then
    wynik 1 "no fused multiply-add in $nazwa: not an ARM program ($rozkazy instructions disassembled)"
    continue
  fi
  ile=$(grep -cE $'\t(fn?madd|fn?msub|fmla|fmls)\t' "$work/kod.txt")
  [ "$ile" = 0 ]
  wynik $? "no fused multiply-add in $nazwa ($ile found in $rozkazy instructions)"
done

echo "rendery: $passed passed, $failed failed"
[ "$failed" = 0 ]
