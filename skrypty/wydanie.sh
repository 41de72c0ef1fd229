#!/usr/bin/env bash
# Makes the downloads in dist/:
#   Tembrio-VERSION-linux-x86_64.tar.gz              Tembrio.vst3, Tembrio.lv2, the renderer, README, licences
#   Tembrio-VERSION-linux-aarch64.tar.gz             the same for 64-bit ARM Linux
#   Tembrio-VERSION-windows-x86_64.zip               Tembrio.vst3, the install note, licences
#   Tembrio-VERSION-windows-x86_64-instalator.exe    the NSIS installer of the Windows bundle
#
#   skrypty/wydanie.sh
#       installs the packages it needs, builds the committed tree (HEAD, exported into build-wydanie/) from
#       scratch for Linux (x86-64 and, cross-built, aarch64) and Windows and packages that; uncommitted changes
#       are not part of a download.
#   skrypty/wydanie.sh [--linux BUILD] [--aarch64 BUILD] [--windows BUILD] [--do FOLDER]
#       packages from build folders already made (a Linux release build; an aarch64 cross build; a Windows
#       cross build), only the downloads whose folder is given, into FOLDER (default dist/); the texts come
#       from this checkout.
#
# Both Linux builds given, each Linux archive's Tembrio.vst3 holds both modules (Contents/x86_64-linux and
# Contents/aarch64-linux): one bundle for either processor. Tembrio.lv2 and the renderer are the archive's own.
#
# The version is the project's (CMakeLists.txt). The archives are reproducible: every entry dated
# SOURCE_DATE_EPOCH (default: the commit time of HEAD), sorted, owned by 0:0 with modes 644/755; so the
# same builds give the same bytes.
set -euo pipefail

blad() {
  echo "wydanie.sh: $*" >&2
  exit 1
}

pomoc() {
  cat <<'TEKST'
Użycie: skrypty/wydanie.sh [--linux KATALOG] [--aarch64 KATALOG] [--windows KATALOG] [--do KATALOG]

Bez opcji instaluje potrzebne pakiety, buduje od zera zatwierdzoną wersję (HEAD, wypakowaną
do build-wydanie/) dla Linuksa (x86-64 i ARM64) i Windows i pakuje ją do dist/:
  Tembrio-WERSJA-linux-x86_64.tar.gz            wtyczki VST3 i LV2, program tembrio, CZYTAJ.txt
  Tembrio-WERSJA-linux-aarch64.tar.gz           to samo dla 64-bitowego ARM (aarch64)
  Tembrio-WERSJA-windows-x86_64.zip             wtyczka VST3, INSTALACJA.txt
  Tembrio-WERSJA-windows-x86_64-instalator.exe  instalator wtyczki VST3

  --linux KATALOG     pakuje gotową budowę dla Linuksa (release) zamiast budować
  --aarch64 KATALOG   pakuje gotową budowę dla Linuksa na ARM64 (cmake/aarch64-linux.cmake)
  --windows KATALOG   pakuje gotową budowę dla Windows (mingw-w64) zamiast budować
  --do KATALOG        katalog wynikowy (domyślnie dist/)

Gdy podane są obie budowy dla Linuksa, Tembrio.vst3 w każdym archiwum linuksowym zawiera moduły
dla obu procesorów.

Każdy plik archiwum ma datę SOURCE_DATE_EPOCH (domyślnie: czas zatwierdzenia HEAD), więc te same
budowy dają te same bajty.
TEKST
}

# The options first: their folders are relative to where the script was started.
linux=""
aarch64=""
windows=""
dist=""
czysta=1
while [ $# -gt 0 ]; do
  case "$1" in
  --linux | --aarch64 | --windows | --do)
    [ $# -ge 2 ] && [ -n "$2" ] || blad "opcja $1 wymaga katalogu"
    case "$1" in
    --linux) linux=$(cd "$2" 2>/dev/null && pwd) || blad "nie ma katalogu $2" ;;
    --aarch64) aarch64=$(cd "$2" 2>/dev/null && pwd) || blad "nie ma katalogu $2" ;;
    --windows) windows=$(cd "$2" 2>/dev/null && pwd) || blad "nie ma katalogu $2" ;;
    --do) { mkdir -p "$2" && dist=$(cd "$2" && pwd); } || blad "nie można utworzyć katalogu $2" ;;
    esac
    [ "$1" = --do ] || czysta=0
    shift 2
    ;;
  -h | --help | --pomoc)
    pomoc
    exit 0
    ;;
  *) blad "nieznana opcja $1 (pomoc: skrypty/wydanie.sh --pomoc)" ;;
  esac
done

cd "$(dirname "$0")/.."
repo="$PWD"
[ -n "$dist" ] || dist="$repo/dist"

# Where the texts and the version come from: this checkout, or the exported tree of a clean build.
zrodla="$repo"

if [ "$czysta" = 1 ]; then
  skrypty/pakiety.sh wydanie
  git -C "$repo" rev-parse --verify -q HEAD >/dev/null || blad "to nie jest repozytorium git z zatwierdzoną wersją"
  if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
    echo "wydanie.sh: uwaga: niezatwierdzone zmiany nie wejdą do wydania (budowana jest wersja HEAD)" >&2
  fi
  budowa="$repo/build-wydanie"
  rm -rf "$budowa"
  mkdir -p "$budowa/zrodla"
  git -C "$repo" archive --format=tar HEAD | tar -x -C "$budowa/zrodla"
  zrodla="$budowa/zrodla"
  # The folder's own path stays out of the binaries (the framework's checks name their source files), also
  # where a compiler cache has made the paths relative to the build folder.
  flagi="-ffile-prefix-map=$budowa/zrodla/= -ffile-prefix-map=../zrodla/="
  jobs="$(nproc)"
  CFLAGS="$flagi" CXXFLAGS="$flagi" cmake -S "$zrodla" -B "$budowa/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTEMBRIO_TESTY=OFF -DTEMBRIO_POMIARY=OFF -DTEMBRIO_LV2=ON >/dev/null
  cmake --build "$budowa/linux" -j"$jobs" --target tembrio tembrio_vst3_modul tembrio_lv2
  CFLAGS="$flagi" CXXFLAGS="$flagi" cmake -S "$zrodla" -B "$budowa/aarch64" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$zrodla/cmake/aarch64-linux.cmake" -DCMAKE_BUILD_TYPE=Release -DTEMBRIO_TESTY=OFF \
    -DTEMBRIO_POMIARY=OFF -DTEMBRIO_LV2=ON >/dev/null
  cmake --build "$budowa/aarch64" -j"$jobs" --target tembrio tembrio_vst3_modul tembrio_lv2
  CFLAGS="$flagi" CXXFLAGS="$flagi" cmake -S "$zrodla" -B "$budowa/win" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$zrodla/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release -DTEMBRIO_TESTY=OFF \
    -DTEMBRIO_POMIARY=OFF >/dev/null
  cmake --build "$budowa/win" -j"$jobs" --target tembrio_vst3_modul
  linux="$budowa/linux"
  aarch64="$budowa/aarch64"
  windows="$budowa/win"
fi
[ -n "$linux$aarch64$windows" ] ||
  blad "podaj --linux, --aarch64 lub --windows (albo nic, by zbudować wszystko od zera)"

# The date of every entry (git comes with the packages of a clean build).
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$repo" log -1 --format=%ct 2>/dev/null) ||
    blad "brak daty wydania: ustaw SOURCE_DATE_EPOCH albo uruchom w repozytorium git"
fi
[[ "$SOURCE_DATE_EPOCH" =~ ^[0-9]+$ ]] || blad "SOURCE_DATE_EPOCH nie jest liczbą sekund: $SOURCE_DATE_EPOCH"
export SOURCE_DATE_EPOCH

wersja=$(sed -n -E 's/^project\(Tembrio VERSION ([0-9]+\.[0-9]+\.[0-9]+)[ )].*/\1/p' "$zrodla/CMakeLists.txt")
[ -n "$wersja" ] || blad "nie znaleziono wersji w $zrodla/CMakeLists.txt"
dejavu=/usr/share/doc/fonts-dejavu-core/copyright
[ -f "$dejavu" ] || blad "brak licencji czcionki $dejavu (pakiet fonts-dejavu-core)"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$dist"

# A text with the version filled in; for Windows with CRLF line ends and a UTF-8 byte order mark.
tekst() { # ZRODLO CEL [windows]
  if [ "${3:-}" = windows ]; then
    { printf '\357\273\277'; sed -e "s/@WERSJA@/$wersja/g" -e 's/$/\r/' "$1"; } >"$2"
  else
    sed "s/@WERSJA@/$wersja/g" "$1" >"$2"
  fi
}

# Fixed modes (755 for folders and programs, 644 for the rest) and dates for everything under a folder.
ujednolic() { # KATALOG
  find "$1" -type d -exec chmod 755 {} +
  find "$1" -type f -perm /111 -exec chmod 755 {} +
  find "$1" -type f ! -perm /111 -exec chmod 644 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# A bundle folder copied from a build, which must hold its module.
skopiuj_pakiet() { # KATALOG_BUDOWY NAZWA MODUL_W_PAKIECIE CEL
  [ -f "$1/$2/$3" ] || blad "brak $1/$2/$3: czy to gotowa budowa?"
  cp -R "$1/$2" "$4/"
}

# The Linux VST3 bundle of the archives: the module of each Linux build given, in its processor's folder.
if [ -n "$linux$aarch64" ]; then
  vst3="$tmp/vst3"
  mkdir -p "$vst3"
  for b in "$linux" "$aarch64"; do
    [ -n "$b" ] || continue
    [ "$b" = "$linux" ] && katalog=x86_64-linux || katalog=aarch64-linux
    [ -f "$b/Tembrio.vst3/Contents/$katalog/Tembrio.so" ] ||
      blad "brak $b/Tembrio.vst3/Contents/$katalog/Tembrio.so: czy to gotowa budowa?"
    cp -R "$b/Tembrio.vst3" "$vst3/"
  done
fi

# CZYTAJ.txt for one processor: its name, and the bundle's module or modules.
czytaj() { # PROCESOR CEL
  local modul
  if [ -n "$linux" ] && [ -n "$aarch64" ]; then
    modul="                      (moduły: Contents/x86_64-linux/Tembrio.so dla x86-64
                      i Contents/aarch64-linux/Tembrio.so dla ARM64; program DAW
                      wczytuje ten dla swojego procesora)"
  elif [ -n "$linux" ]; then
    modul="                      (moduł: Contents/x86_64-linux/Tembrio.so)"
  else
    modul="                      (moduł: Contents/aarch64-linux/Tembrio.so)"
  fi
  tekst "$zrodla/packaging/CZYTAJ.txt" "$2.wzor"
  awk -v p="$1" -v m="$modul" '$0 == "@MODUL_VST3@" { print m; next } { gsub(/@PROCESOR@/, p); print }' \
    "$2.wzor" >"$2"
  rm "$2.wzor"
}

# One Linux archive: the two-processor (or one-processor) VST3 bundle, this build's LV2 bundle and renderer.
archiwum_linux() { # BUDOWA NAZWA_PROCESORA_W_PLIKU PROCESOR_W_TEKSCIE
  command -v tar >/dev/null && command -v gzip >/dev/null || blad "brak tar lub gzip"
  local nazwa="Tembrio-$wersja-linux-$2" st
  st="$tmp/$nazwa"
  mkdir -p "$st"
  cp -R "$vst3/Tembrio.vst3" "$st/"
  skopiuj_pakiet "$1" Tembrio.lv2 manifest.ttl "$st"
  [ -f "$1/tembrio" ] || blad "brak programu $1/tembrio"
  cp "$1/tembrio" "$st/"
  czytaj "$3" "$st/CZYTAJ.txt"
  tekst "$zrodla/packaging/LICENCJE.txt" "$st/LICENCJE.txt"
  cp "$zrodla/NOTICE" "$st/NOTICE"
  cp "$dejavu" "$st/DejaVu-copyright.txt"
  ujednolic "$st"
  tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    -C "$tmp" -cf - "$nazwa" | gzip -9 -n >"$tmp/$nazwa.tar.gz"
  mv "$tmp/$nazwa.tar.gz" "$dist/"
  echo "$dist/$nazwa.tar.gz"
}

if [ -n "$linux" ]; then archiwum_linux "$linux" x86_64 x86-64; fi
if [ -n "$aarch64" ]; then archiwum_linux "$aarch64" aarch64 ARM64; fi

if [ -n "$windows" ]; then
  command -v zip >/dev/null || blad "brak programu zip (pakiet zip)"
  command -v makensis >/dev/null || blad "brak programu makensis (pakiet nsis)"
  nazwa="Tembrio-$wersja-windows-x86_64"
  teksty="$tmp/teksty"
  mkdir -p "$teksty"
  tekst "$zrodla/packaging/LICENCJE.txt" "$teksty/LICENCJE.txt" windows
  tekst "$zrodla/NOTICE" "$teksty/NOTICE.txt" windows
  tekst "$dejavu" "$teksty/DejaVu-copyright.txt" windows

  # The zip: the bundle and the texts at the top, entries sorted, times in UTC, no extra fields.
  st="$tmp/zip"
  mkdir -p "$st"
  skopiuj_pakiet "$windows" Tembrio.vst3 Contents/x86_64-win/Tembrio.vst3 "$st"
  tekst "$zrodla/packaging/INSTALACJA.txt" "$st/INSTALACJA.txt" windows
  cp "$teksty"/*.txt "$st/"
  ujednolic "$st"
  (cd "$st" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort |
    TZ=UTC zip -X -q -9 -@ "$tmp/$nazwa.zip")
  mv "$tmp/$nazwa.zip" "$dist/"
  echo "$dist/$nazwa.zip"

  # The installer, made in a folder of its own with relative paths only.
  st="$tmp/nsis"
  mkdir -p "$st/pakiet"
  skopiuj_pakiet "$windows" Tembrio.vst3 Contents/x86_64-win/Tembrio.vst3 "$st/pakiet"
  cp -R "$teksty" "$st/teksty"
  ujednolic "$st"
  cp "$zrodla/packaging/Tembrio.nsi" "$st/"
  # The bundle's files, installed one by one and removed one by one; then its folders, deepest first, each
  # only when empty (a file the user put there keeps it).
  {
    echo '!macro TembrioPakiet'
    (cd "$st/pakiet" && find Tembrio.vst3 -type f | LC_ALL=C sort) | while read -r plik; do
      w="${plik//\//\\}"
      echo "  SetOutPath \"\$COMMONFILES64\\VST3\\${w%\\*}\""
      echo "  File \"/oname=${w##*\\}\" \"pakiet\\$w\""
    done
    echo '!macroend'
    echo '!macro TembrioUsunPakiet'
    (cd "$st/pakiet" && find Tembrio.vst3 -type f | LC_ALL=C sort) | while read -r plik; do
      echo "  Delete \"\$COMMONFILES64\\VST3\\${plik//\//\\}\""
    done
    (cd "$st/pakiet" && find Tembrio.vst3 -type d | LC_ALL=C sort -r) | while read -r kat; do
      echo "  RMDir \"\$COMMONFILES64\\VST3\\${kat//\//\\}\""
    done
    echo '!macroend'
  } >"$st/pliki.nsh"
  rozmiar_kb=$(du -sk "$st/pakiet" "$st/teksty" | awk '{ s += $1 } END { print s + 0 }')
  (cd "$st" && makensis -V2 -INPUTCHARSET UTF8 -DWERSJA="$wersja" -DROZMIAR_KB="$rozmiar_kb" \
    -DWYJSCIE="$nazwa-instalator.exe" Tembrio.nsi) || blad "makensis nie zbudował instalatora"
  mv "$st/$nazwa-instalator.exe" "$dist/"
  echo "$dist/$nazwa-instalator.exe"
fi
