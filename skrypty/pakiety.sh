#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, where they are missing.
# Usage: skrypty/pakiety.sh [testy]
set -euo pipefail

pakiety=(cmake ninja-build g++ pkg-config libgtest-dev libbenchmark-dev mingw-w64)
# The editor: stb_truetype and stb_image_write, the DejaVu Sans font compiled in, Xlib with shared-memory
# images, and the file dialog program it starts on Linux.
pakiety+=(libstb-dev fonts-dejavu-core libx11-dev libxext-dev zenity)
# The LV2 bundle: the LV2 headers.
pakiety+=(lv2-dev)
if [ "${1:-}" = "testy" ]; then
  # clang with libFuzzer and the sanitizer runtimes; gcc's ThreadSanitizer runtime.
  pakiety+=(clang libclang-rt-14-dev libtsan2 python3)
  # Real hosts: the Windows build under wine, Ardour 7 for the scanner and a headless session.
  pakiety+=(wine wine64 ardour)
  # Real windows without a screen, real pointer input through the X test extension, screenshots.
  pakiety+=(xvfb libxtst-dev x11-apps x11-utils xdotool imagemagick)
  # LV2 hosts: lv2info and lv2apply, Jalv with a JACK server on its dummy backend.
  pakiety+=(lilv-utils jalv jackd2)
fi

brakujace=()
for p in "${pakiety[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    brakujace+=("$p")
  fi
done

if [ ${#brakujace[@]} -gt 0 ]; then
  echo "Instaluję pakiety: ${brakujace[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${brakujace[@]}"
fi
