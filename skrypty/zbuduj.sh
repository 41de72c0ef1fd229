#!/usr/bin/env bash
# Builds everything (release) and renders the built-in demo phrase through the chain into out/demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."

skrypty/pakiety.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"

mkdir -p out
build/tembrio --demo out/demo.wav
build/tembrio --styl "Ballada" --demo out/demo-ballada.wav
echo "Gotowe: out/demo.wav (styl Domyślne, pogłos Serafa) i out/demo-ballada.wav (styl Ballada, pogłos Hall)."
