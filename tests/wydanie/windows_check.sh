#!/usr/bin/env bash
# The Windows downloads, from the Windows cross build the wine checks use (LINUX_BUILD/win):
# skrypty/wydanie.sh packages it twice (equal bytes); the zip holds the bundle and the texts, sorted and
# dated, and our Windows test host loads the unpacked bundle under wine; the installer, run silently, puts
# the bundle into the common VST3 folder of the 64-bit view, registers its uninstaller there, and the test
# host loads the installed bundle; the uninstaller, run silently, leaves nothing of ours (files, folders,
# registry key) while another plug-in and a file the user put into the bundle stay.
#   windows_check.sh SOURCE_DIR LINUX_BUILD_DIR VERSION
# Exit status 77 (skipped) when wine, mingw-w64, makensis, zip or unzip is missing.
set -euo pipefail
src="$1"
linux="$2"
version="$3"
. "$src/tests/host/wine_common.sh"
require_tools wine wineserver x86_64-w64-mingw32-g++-posix
for tool in makensis zip unzip; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (Debian packages nsis, zip, unzip)"
    exit 77
  fi
done
fail() {
  echo "FAILED: $*"
  exit 1
}
build_windows tembrio_vst3_modul vst3_check

drive_c="$WINEPREFIX/drive_c"
vst3="$drive_c/Program Files/Common Files/VST3"
instdir="$drive_c/Program Files/Tembrio"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tembrio'
# What an earlier, interrupted run may have left in the shared prefix.
scrub() {
  rm -rf "$vst3/Tembrio.vst3" "$vst3/Inny.vst3" "$instdir"
  wine reg delete "$key" /f /reg:64 >/dev/null 2>&1 || true
  wineserver -w
}
work="$(mktemp -d)"
trap 'scrub; rm -rf "$work"' EXIT
scrub

epoch=1700000000 # 2023-11-14 22:13:20 UTC
name="Tembrio-$version-windows-x86_64"
check="$win/tests/host/check/vst3_check.exe"
check_linux="$linux/tests/host/check/vst3_check"
"$check_linux" --write-demo "$work/in.wav" >/dev/null
# What the downloaded module must play: the Linux module's output for the same input (the Windows maths
# library differs in the last bits: within 1e-5, as in wine_check.sh).
"$check_linux" "$linux/Tembrio.vst3/Contents/x86_64-linux/Tembrio.so" "$work/in.wav" "$work/linux.wav" >/dev/null ||
  fail "the Linux module did not process the input"
# Runs our test host on a module (a Windows path); it must pass, report the version and play as the Linux
# module does.
load() { # MODULE OUTPUT_WAV LABEL
  wine "$check" "$1" "$(winpath "$work/in.wav")" "$(winpath "$2")" >"$work/load.txt" 2>&1 || {
    cat "$work/load.txt"
    fail "$3: the test host failed"
  }
  grep -q "^ok   class 0: Tembrio, Fx|Reverb|Dynamics, $version" "$work/load.txt" ||
    fail "$3: the module does not report version $version"
  "$check_linux" --compare --tolerance 1e-5 "$2" "$work/linux.wav" || fail "$3: its output is not the Linux module's"
  echo "$3: loaded and processed as the Linux module"
}

echo "== packaged twice from the same build"
for d in a b; do
  SOURCE_DATE_EPOCH=$epoch "$src/skrypty/wydanie.sh" --windows "$win" --do "$work/$d" >/dev/null
done
for file in "$name.zip" "$name-instalator.exe"; do
  [ -f "$work/a/$file" ] || fail "no $file (files: $(ls "$work/a"))"
  cmp "$work/a/$file" "$work/b/$file" || fail "$file: two runs gave different bytes"
done

echo "== the zip"
TZ=UTC zipinfo -T "$work/a/$name.zip" >"$work/zip.txt"
cat "$work/zip.txt"
awk 'NF == 8 && $1 ~ /^[-d]/ { print $8 }' "$work/zip.txt" >"$work/names.txt"
LC_ALL=C sort -c "$work/names.txt" || fail "zip entries not sorted by name"
awk 'NF == 8 && $1 ~ /^[-d]/ && $7 != "20231114.221320" { print; bad = 1 } END { exit bad }' "$work/zip.txt" ||
  fail "a zip entry not dated $epoch"
for entry in INSTALACJA.txt LICENCJE.txt NOTICE.txt DejaVu-copyright.txt \
  Tembrio.vst3/Contents/x86_64-win/Tembrio.vst3; do
  grep -qx "$entry" "$work/names.txt" || fail "zip: missing $entry"
done
unzip -q "$work/a/$name.zip" -d "$work/zip"
# Windows texts: UTF-8 with a byte order mark, CRLF line ends, the version filled in.
head -c 3 "$work/zip/INSTALACJA.txt" | cmp -s - <(printf '\357\273\277') || fail "INSTALACJA.txt has no BOM"
grep -c $'\r$' "$work/zip/INSTALACJA.txt" | grep -qx "$(wc -l <"$work/zip/INSTALACJA.txt")" ||
  fail "INSTALACJA.txt has lines without CRLF"
grep -q "Tembrio $version dla Windows" "$work/zip/INSTALACJA.txt" || fail "INSTALACJA.txt lacks the version"
grep -qF 'C:\Program Files\Common Files\VST3' "$work/zip/INSTALACJA.txt" || fail "INSTALACJA.txt lacks the folder"
load "$(winpath "$work/zip/Tembrio.vst3/Contents/x86_64-win/Tembrio.vst3")" "$work/zip.wav" "unpacked zip"

echo "== the installer, silently"
mkdir -p "$vst3/Inny.vst3/Contents"
echo "another plug-in" >"$vst3/Inny.vst3/Contents/inny.txt"
wine "$work/a/$name-instalator.exe" /S || fail "the installer failed"
wineserver -w
[ -d "$vst3/Tembrio.vst3" ] || fail "no Tembrio.vst3 in C:\Program Files\Common Files\VST3"
(cd "$vst3/Tembrio.vst3" && find . -type f | LC_ALL=C sort) >"$work/installed.txt"
(cd "$work/zip/Tembrio.vst3" && find . -type f | LC_ALL=C sort) >"$work/bundle.txt"
diff "$work/bundle.txt" "$work/installed.txt" || fail "the installed bundle's files differ from the bundle's"
cmp "$work/zip/Tembrio.vst3/Contents/x86_64-win/Tembrio.vst3" "$vst3/Tembrio.vst3/Contents/x86_64-win/Tembrio.vst3" ||
  fail "the installed module differs from the zip's"
for file in Odinstaluj.exe LICENCJE.txt NOTICE.txt DejaVu-copyright.txt; do
  [ -f "$instdir/$file" ] || fail "not installed: Program Files\\Tembrio\\$file"
done
wine reg query "$key" /reg:64 >"$work/key.txt" 2>&1 || fail "no uninstall key in the 64-bit registry view"
# Each value as one line "NAME TYPE DATA", blanks squeezed.
tr -d '\r' <"$work/key.txt" | sed -E 's/^[[:space:]]+//; s/[[:space:]]{2,}/ /g' >"$work/key-values.txt"
cat "$work/key-values.txt"
for line in "DisplayName REG_SZ Tembrio" "DisplayVersion REG_SZ $version" "Publisher REG_SZ Zorvela" \
  'UninstallString REG_SZ "C:\Program Files\Tembrio\Odinstaluj.exe"' \
  'QuietUninstallString REG_SZ "C:\Program Files\Tembrio\Odinstaluj.exe" /S'; do
  grep -qxF "$line" "$work/key-values.txt" || fail "uninstall key: no value \"$line\""
done
if wine reg query "$key" /reg:32 >/dev/null 2>&1; then fail "the uninstall key is in the 32-bit view"; fi
load 'C:\Program Files\Common Files\VST3\Tembrio.vst3\Contents\x86_64-win\Tembrio.vst3' "$work/installed.wav" \
  "installed bundle"

echo "== the uninstaller, silently"
echo "the user's own note" >"$vst3/Tembrio.vst3/Contents/moje.txt"
wine 'C:\Program Files\Tembrio\Odinstaluj.exe' /S || fail "the uninstaller failed"
wineserver -w # the uninstaller runs on from a copy of itself; this waits for it to end
[ "$(cat "$vst3/Inny.vst3/Contents/inny.txt" 2>/dev/null)" = "another plug-in" ] ||
  fail "another plug-in in the VST3 folder was removed or changed"
left=$(cd "$vst3" && find Tembrio.vst3 | LC_ALL=C sort | tr '\n' ' ')
[ "$left" = "Tembrio.vst3 Tembrio.vst3/Contents Tembrio.vst3/Contents/moje.txt " ] ||
  fail "left in the VST3 folder: $left (only the user's file and its folders should stay)"
[ ! -e "$instdir" ] || fail "left: Program Files\\Tembrio ($(ls -A "$instdir"))"
if wine reg query "$key" /reg:64 >/dev/null 2>&1; then fail "the uninstall key is left"; fi
echo "windows download check passed"
