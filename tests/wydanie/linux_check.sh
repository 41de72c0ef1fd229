#!/usr/bin/env bash
# The Linux download: skrypty/wydanie.sh packages the release build twice (equal bytes), the archive holds
# what the README lists under one folder with fixed owners, modes and dates, and after the README's own
# install steps (into a home folder of the test's) lilv finds the LV2 bundle in ~/.lv2, lv2apply and our
# VST3 test host run the plug-ins from there, and the unpacked renderer gives the LV2 plug-in's output.
# With an aarch64 cross build as well, both Linux archives are made: each holds one Tembrio.vst3 with both
# modules, the aarch64 one's programs are ARM programs, and under qemu-user its renderer and its VST3 module
# (in the cross build's test host, which that build must hold) give the x86-64 ones' bits.
#   linux_check.sh SOURCE_DIR LINUX_BUILD_DIR VERSION [AARCH64_BUILD_DIR]
# Exit status 77 (skipped) when lilv's tools are missing, or with an aarch64 build, qemu-aarch64; 1 when an
# aarch64 build has no ARM test host (tests/host/check/vst3_check).
set -euo pipefail
src="$1"
linux="$2"
version="$3"
aarch64="${4:-}"
for tool in lv2info lv2apply; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed (Debian package lilv-utils)"; exit 77; }
done
if [ -n "$aarch64" ] && ! command -v qemu-aarch64 >/dev/null 2>&1; then
  echo "SKIP: qemu-aarch64 is not installed (Debian package qemu-user)"
  exit 77
fi
fail() {
  echo "FAILED: $*"
  exit 1
}
check_arm="$aarch64/tests/host/check/vst3_check"
if [ -n "$aarch64" ] && [ ! -x "$check_arm" ]; then
  fail "no ARM test host $check_arm: build the target vst3_check in $aarch64"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
epoch=1700000000 # 2023-11-14 22:13:20 UTC
name="Tembrio-$version-linux-x86_64"

echo "== packaged twice from the same build"
builds=(--linux "$linux")
[ -z "$aarch64" ] || builds+=(--aarch64 "$aarch64")
for d in a b; do
  SOURCE_DATE_EPOCH=$epoch "$src/skrypty/wydanie.sh" "${builds[@]}" --do "$work/$d" >/dev/null
done

# An archive's entries: the same bytes from both runs, one folder, sorted, owned by 0/0, dated, with the modes
# of programs and texts, and everything the README lists. Leaves the names in $work/names.txt.
check_entries() { # ARCHIVE_NAME
  local name=$1 archive="$work/a/$1.tar.gz" entry
  [ -f "$archive" ] || fail "no $name.tar.gz (files: $(ls "$work/a"))"
  cmp "$archive" "$work/b/$name.tar.gz" || fail "two runs gave different bytes"

  echo "== entries of $name"
  TZ=UTC tar -tvzf "$archive" >"$work/list.txt"
  cat "$work/list.txt"
  awk '{ print $6 }' "$work/list.txt" >"$work/names.txt"
  LC_ALL=C sort -c "$work/names.txt" || fail "entries not sorted by name"
  grep -qv "^$name/" "$work/names.txt" && fail "an entry outside $name/"
  awk -v d="2023-11-14 22:13" '$2 != "0/0" || $4 " " $5 != d { print; bad = 1 } END { exit bad }' \
    "$work/list.txt" || fail "an entry not owned by 0/0 or not dated $epoch"
  # Programs and folders 755, everything else 644.
  while read -r mode owner size day time entry; do
    case "$entry" in
    */ | */tembrio | *.so) want=755 ;;
    *) want=644 ;;
    esac
    [ "$want" = 755 ] && expected="-rwxr-xr-x" || expected="-rw-r--r--"
    [ "${entry: -1}" = / ] && expected="drwxr-xr-x"
    [ "$mode" = "$expected" ] || fail "$entry has mode $mode, not $expected"
  done <"$work/list.txt"
  for entry in tembrio CZYTAJ.txt LICENCJE.txt NOTICE DejaVu-copyright.txt Tembrio.vst3/Contents/x86_64-linux/Tembrio.so \
    Tembrio.lv2/manifest.ttl Tembrio.lv2/Tembrio.ttl Tembrio.lv2/Tembrio_dsp.so Tembrio.lv2/Tembrio_ui.so; do
    grep -qx "$name/$entry" "$work/names.txt" || fail "missing $entry"
  done
  if [ -n "$aarch64" ]; then
    grep -qx "$name/Tembrio.vst3/Contents/aarch64-linux/Tembrio.so" "$work/names.txt" ||
      fail "the bundle lacks the aarch64 module"
  fi
}
archive="$work/a/$name.tar.gz"
check_entries "$name"

mkdir -p "$work/unpacked"
tar -xzf "$archive" -C "$work/unpacked"
top="$work/unpacked/$name"
echo "== README and licences"
grep -q "Tembrio $version dla Linuksa" "$top/CZYTAJ.txt" || fail "CZYTAJ.txt does not name version $version"
grep -rl "@WERSJA@" "$top" && fail "a text with its version left out"
for text in "~/.vst3" "~/.lv2" "cp -r Tembrio.vst3 ~/.vst3/" "cp -r Tembrio.lv2 ~/.lv2/" "./tembrio --pomoc"; do
  grep -qF -- "$text" "$top/CZYTAJ.txt" || fail "CZYTAJ.txt does not say \"$text\""
done
grep -q "CC BY 4.0" "$top/LICENCJE.txt" || fail "LICENCJE.txt lacks the hall's licence"
grep -q "Creative Commons Attribution 4.0" "$top/NOTICE" || fail "NOTICE lacks the hall's licence"
grep -q "bitstream-vera" "$top/DejaVu-copyright.txt" || fail "DejaVu-copyright.txt is not the font's licence"

echo "== installed as the README says, into a home folder of the test"
export HOME="$work/home"
unset LV2_PATH
mkdir -p "$HOME"
(cd "$top" && mkdir -p ~/.vst3 ~/.lv2 && cp -r Tembrio.vst3 ~/.vst3/ && cp -r Tembrio.lv2 ~/.lv2/)

echo "== lv2info finds the bundle in ~/.lv2"
lv2info https://zorvela.example/tembrio >"$work/lv2info.txt" 2>"$work/lv2info.err" || {
  cat "$work/lv2info.err"
  fail "lv2info"
}
grep -E "^[[:space:]]*Bundle:[[:space:]]+file://$HOME/.lv2/Tembrio.lv2/\$" "$work/lv2info.txt" ||
  fail "lv2info did not load the bundle from $HOME/.lv2 ($(grep Bundle: "$work/lv2info.txt" | head -n 1))"
grep -q "X11UI" "$work/lv2info.txt" || fail "lv2info lists no editor"

echo "== the VST3 module from ~/.vst3 in our test host"
check="$linux/tests/host/check/vst3_check"
"$check" --write-demo "$work/in.wav" >/dev/null
"$check" "$HOME/.vst3/Tembrio.vst3/Contents/x86_64-linux/Tembrio.so" "$work/in.wav" "$work/vst3.wav" \
  >"$work/vst3.txt" 2>&1 || {
  cat "$work/vst3.txt"
  fail "vst3_check"
}
grep -q "^ok   class 0: Tembrio, Fx|Reverb|Dynamics, $version\$" "$work/vst3.txt" ||
  fail "the module does not report version $version"

echo "== lv2apply runs the LV2 plug-in; the unpacked renderer gives the same bits"
lv2apply -i "$work/in.wav" -o "$work/lv2.wav" https://zorvela.example/tembrio 2>"$work/lv2apply.err" || {
  cat "$work/lv2apply.err"
  fail "lv2apply"
}
"$top/tembrio" --ogon 0 "$work/in.wav" "$work/render.wav"
"$check" --compare "$work/lv2.wav" "$work/render.wav" || fail "LV2 output is not the renderer's"
# Into a file first: grep -q stops reading at its match, and the renderer then writing into a closed pipe
# would fail the pipeline.
"$top/tembrio" --help >"$work/pomoc.txt" || fail "tembrio --help"
grep -q "Użycie: tembrio" "$work/pomoc.txt" || fail "tembrio --help"

if [ -n "$aarch64" ]; then
  name="Tembrio-$version-linux-aarch64"
  check_entries "$name"
  tar -xzf "$work/a/$name.tar.gz" -C "$work/unpacked"
  arm="$work/unpacked/$name"
  echo "== the aarch64 archive: the same VST3 bundle, its own ARM programs and texts"
  diff -r "$top/Tembrio.vst3" "$arm/Tembrio.vst3" || fail "the two archives' VST3 bundles differ"
  # The ELF header's machine: 0xb7 is AArch64, 0x3e x86-64.
  machine() { od -An -tx1 -j18 -N1 "$1" | tr -d ' '; }
  for program in tembrio Tembrio.vst3/Contents/aarch64-linux/Tembrio.so Tembrio.lv2/Tembrio_dsp.so \
    Tembrio.lv2/Tembrio_ui.so; do
    [ "$(machine "$arm/$program")" = b7 ] || fail "$program is not an aarch64 program"
  done
  [ "$(machine "$arm/Tembrio.vst3/Contents/x86_64-linux/Tembrio.so")" = 3e ] || fail "the x86-64 module is not one"
  for ttl in manifest.ttl Tembrio.ttl presets.ttl; do
    cmp "$top/Tembrio.lv2/$ttl" "$arm/Tembrio.lv2/$ttl" || fail "the LV2 description $ttl differs between archives"
  done
  grep -q "Tembrio $version dla Linuksa (ARM64)" "$arm/CZYTAJ.txt" || fail "CZYTAJ.txt does not name ARM64"
  grep -q "64-bitowy Linux (ARM64)" "$arm/CZYTAJ.txt" || fail "CZYTAJ.txt does not require ARM64"
  grep -q "Contents/aarch64-linux/Tembrio.so dla ARM64" "$arm/CZYTAJ.txt" || fail "CZYTAJ.txt does not name the module"
  grep -rl "@WERSJA@\|@PROCESOR@\|@MODUL_VST3@" "$arm" "$top" && fail "a text with a placeholder left in"
  cmp "$top/LICENCJE.txt" "$arm/LICENCJE.txt" || fail "LICENCJE.txt differs between archives"

  echo "== under qemu-user: the unpacked ARM renderer and ARM module give the x86-64 bits"
  qemu=(qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
  "${qemu[@]}" "$arm/tembrio" --help >"$work/pomoc-arm.txt" || fail "the ARM renderer's --help"
  cmp "$work/pomoc.txt" "$work/pomoc-arm.txt" || fail "the ARM renderer's help differs"
  "${qemu[@]}" "$arm/tembrio" --ogon 0 "$work/in.wav" "$work/render-arm.wav" || fail "the ARM renderer"
  cmp "$work/render.wav" "$work/render-arm.wav" || fail "the ARM renderer's output differs from the x86-64 one's"
  "$check" "$arm/Tembrio.vst3/Contents/x86_64-linux/Tembrio.so" "$work/in.wav" "$work/vst3-x86.wav" >/dev/null ||
    fail "vst3_check on the archive's x86-64 module"
  "${qemu[@]}" "$check_arm" "$arm/Tembrio.vst3/Contents/aarch64-linux/Tembrio.so" "$work/in.wav" \
    "$work/vst3-arm.wav" >"$work/vst3-arm.txt" 2>&1 || {
    cat "$work/vst3-arm.txt"
    fail "vst3_check on the ARM module"
  }
  grep -q "^ok   class 0: Tembrio, Fx|Reverb|Dynamics, $version\$" "$work/vst3-arm.txt" ||
    fail "the ARM module does not report version $version"
  cmp "$work/vst3-x86.wav" "$work/vst3-arm.wav" || fail "the ARM module's output differs from the x86-64 one's"
  "$check" --compare "$work/vst3-x86.wav" "$work/vst3-arm.wav" || fail "the modules' outputs are not whole renders with signal"
fi
echo "linux download check passed"
