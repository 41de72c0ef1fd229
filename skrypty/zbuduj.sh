#!/usr/bin/env bash
# Builds what a user needs (release): the renderer, the Linux VST3 and LV2 bundles and the Windows bundle;
# installs the Linux VST3 bundle into ~/.vst3 and the LV2 bundle into ~/.lv2, renders the built-in demo
# phrase through the chain into out/ and draws the editor into out/edytor.png. The tests and benchmarks are
# not configured here (skrypty/testuj.sh turns them on), so only the build's packages are needed.
#   skrypty/zbuduj.sh aarch64   instead: the 64-bit ARM Linux build, cross-built into build/aarch64 (renderer,
#                               Tembrio.vst3/Contents/aarch64-linux, Tembrio.lv2), and the demo rendered by the
#                               ARM renderer under qemu-user into out/demo-aarch64.wav
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = aarch64 ]; then
  # Without the arm64 Xlib (a machine that cannot install Debian's arm64 packages) the audio parts alone: the
  # renderer and the LV2 plug-in without its editor; the VST3 module carries the editor and needs it.
  edytor=ON
  cele=(tembrio tembrio_vst3_modul tembrio_lv2)
  if ! skrypty/pakiety.sh aarch64; then
    echo "zbuduj.sh: brak Xlib dla arm64 (libx11-dev:arm64, libxext-dev:arm64): buduję tylko części dźwiękowe," \
      "renderer i wtyczkę LV2 bez edytora; bez modułu VST3" >&2
    skrypty/pakiety.sh aarch64-bez-edytora
    edytor=OFF
    cele=(tembrio tembrio_lv2)
  fi
  cmake -S . -B build/aarch64 -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTEMBRIO_TESTY=OFF -DTEMBRIO_POMIARY=OFF -DTEMBRIO_EDYTOR="$edytor" >/dev/null
  cmake --build build/aarch64 -j"$(nproc)" --target "${cele[@]}"
  mkdir -p out
  qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib build/aarch64/tembrio \
    --demo out/demo-aarch64.wav
  if [ "$edytor" = ON ]; then
    echo "Gotowe: build/aarch64/tembrio, build/aarch64/Tembrio.vst3 (Contents/aarch64-linux) i build/aarch64/Tembrio.lv2;"
  else
    echo "Gotowe (bez edytora): build/aarch64/tembrio i build/aarch64/Tembrio.lv2 (bez interfejsu);"
  fi
  echo "out/demo-aarch64.wav wyrenderowany programem dla ARM pod qemu"
  exit 0
elif [ $# -gt 0 ]; then
  echo "zbuduj.sh: nieznany argument \"$1\" (bez argumentów: budowa dla tego komputera; aarch64: dla 64-bitowego ARM)" >&2
  exit 2
fi

skrypty/pakiety.sh budowa
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEMBRIO_TESTY=OFF -DTEMBRIO_POMIARY=OFF >/dev/null
cmake --build build -j"$(nproc)"
# The Linux bundle into ~/.vst3, where Linux hosts look for it.
cmake --build build --target install_vst3
# The LV2 bundle into ~/.lv2, where LV2 hosts look for it.
cmake --build build --target install_lv2
# The Windows bundle, cross-built with mingw-w64 in the folder the wine checks use: build/win/Tembrio.vst3.
cmake -S . -B build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DTEMBRIO_TESTY=OFF -DTEMBRIO_POMIARY=OFF >/dev/null
cmake --build build/win -j"$(nproc)" --target tembrio_vst3_modul

mkdir -p out
build/tembrio --demo out/demo.wav
build/tembrio --styl "Ballada" --demo out/demo-ballada.wav
build/tembrio --okno out/edytor.png
echo "Gotowe: out/demo.wav (styl Domyślne, pogłos Serafa) i out/demo-ballada.wav (styl Ballada, pogłos Hall);"
echo "okno edytora: out/edytor.png;"
echo "wtyczka: ~/.vst3/Tembrio.vst3 (Linux), ~/.lv2/Tembrio.lv2 (Linux) i build/win/Tembrio.vst3 (Windows)"
