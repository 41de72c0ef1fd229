#!/usr/bin/env bash
# Installs the Debian packages one command needs, where they are missing. Each set includes the ones before:
#   skrypty/pakiety.sh           what skrypty/zbuduj.sh builds (renderer, VST3 and LV2 bundles, Windows bundle)
#   skrypty/pakiety.sh aarch64   ...and what skrypty/zbuduj.sh aarch64 cross-builds with for 64-bit ARM Linux
#   skrypty/pakiety.sh aarch64-bez-edytora   the same without the arm64 Xlib: the ARM build's audio parts alone
#   skrypty/pakiety.sh wydanie   ...and what skrypty/wydanie.sh packages with (archives, Windows installer)
#   skrypty/pakiety.sh testy     ...and what skrypty/testuj.sh builds and runs (tests, benchmarks, real hosts)
# A package is one line in its set's list; NAME:arm64 is a package of Debian's arm64 architecture, which is
# added to dpkg's architectures (once) before it is installed.
set -euo pipefail

zestaw="${1:-budowa}"
case "$zestaw" in
budowa | aarch64 | aarch64-bez-edytora | wydanie | testy) ;;
*)
  echo "pakiety.sh: nieznany zestaw \"$zestaw\" (do wyboru: budowa, aarch64, aarch64-bez-edytora, wydanie, testy)" >&2
  exit 2
  ;;
esac

pakiety=(
  # The build: compilers, the generator, the Windows cross compiler.
  cmake
  ninja-build
  g++
  mingw-w64
  # The editor: stb_truetype and stb_image_write, the DejaVu Sans font compiled in, Xlib with shared-memory
  # images, and the file dialog program it starts on Linux.
  libstb-dev
  fonts-dejavu-core
  libx11-dev
  libxext-dev
  zenity
  # The LV2 bundle: the LV2 headers.
  lv2-dev
)
if [ "$zestaw" != budowa ]; then
  pakiety+=(
    # The 64-bit ARM build: the cross compiler, and qemu-user, in which the build runs its LV2 description
    # writer and the tests run the ARM programs...
    g++-aarch64-linux-gnu
    qemu-user
  )
fi
if [ "$zestaw" != budowa ] && [ "$zestaw" != aarch64-bez-edytora ]; then
  pakiety+=(
    # ...and the editor's Xlib of the arm64 architecture.
    libx11-dev:arm64
    libxext-dev:arm64
  )
fi
if [ "$zestaw" = wydanie ] || [ "$zestaw" = testy ]; then
  pakiety+=(
    # The clean build from the committed tree and its date.
    git
    # The archives and the Windows installer.
    zip
    nsis
  )
fi
if [ "$zestaw" = testy ]; then
  pakiety+=(
    # The tests and the benchmarks.
    libgtest-dev
    libbenchmark-dev
    # clang with libFuzzer and the sanitizer runtimes; gcc's ThreadSanitizer runtime.
    clang
    libclang-rt-14-dev
    libtsan2
    python3
    # Real hosts: the Windows build under wine, Ardour 7 for the scanner and a headless session.
    wine
    wine64
    ardour
    # Real windows without a screen, real pointer input through the X test extension, screenshots.
    xvfb
    libxtst-dev
    x11-apps
    x11-utils
    xdotool
    imagemagick
    # LV2 hosts: lv2info and lv2apply, Jalv with a JACK server on its dummy backend.
    lilv-utils
    jalv
    jackd2
    liblilv-dev
    pkg-config
    # Hosts podcasters and singers use: Audacity (scripted through its pipe) and Qtractor.
    audacity
    qtractor
    # The FFTW yardstick in the reverb benchmarks.
    libfftw3-dev
    # Unpacking the downloads.
    unzip
    # The ARM test program's Google Test and X test extension; the compiler cache of the ARM stage's builds.
    libgtest-dev:arm64
    libxtst-dev:arm64
    ccache
  )
fi

brakujace=()
for p in "${pakiety[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    brakujace+=("$p")
  fi
done
[ ${#brakujace[@]} -gt 0 ] || exit 0

echo "Instaluję pakiety: ${brakujace[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "pakiety.sh: brak pakietów ${brakujace[*]}; zainstaluj je jako root (apt-get install)" \
      "albo zainstaluj sudo" >&2
    exit 1
  fi
  sudo=(sudo)
fi
# Debian's arm64 packages install beside the machine's own once dpkg knows the architecture. Where they cannot
# be had (a mirror without arm64), the architecture added here is taken away again, so the machine's own
# package lists work as before.
dodana_arm64=0
case " ${brakujace[*]}" in
*:arm64*)
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${sudo[@]}" dpkg --add-architecture arm64
    dodana_arm64=1
  fi
  ;;
esac
if ! "${sudo[@]}" apt-get update -qq ||
  ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${brakujace[@]}"; then
  echo "pakiety.sh: nie udało się zainstalować pakietów: ${brakujace[*]}" >&2
  if [ "$dodana_arm64" = 1 ] && "${sudo[@]}" dpkg --remove-architecture arm64 2>/dev/null; then
    "${sudo[@]}" apt-get update -qq || true
  fi
  exit 1
fi
