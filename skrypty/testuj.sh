#!/usr/bin/env bash
# Builds and runs every test: the unit and integration tests, the whole suite again under AddressSanitizer
# with UndefinedBehaviorSanitizer and under ThreadSanitizer, the parsers' fuzz targets for a bounded time, and
# the 64-bit ARM build under emulation beside the portable x86-64 build.
# A failing stage does not stop the others. The last line counts every test of every stage:
#   razem: N passed, M failed[, K skipped]
# and the exit status is non-zero when anything failed. Skipped tests (a missing host tool) are not passed.
#   skrypty/testuj.sh [ETAP...]   only the named stages, in their usual order: release, asan, tsan, fuzz, aarch64
set -uo pipefail

wszystkie_etapy=(release asan tsan fuzz aarch64)

passed=0
failed=0
skipped=0
nieudane_etapy=()

# Adds counts to the totals and says them for the stage.
dolicz() { # ETAP PASSED FAILED SKIPPED
  passed=$((passed + $2))
  failed=$((failed + $3))
  skipped=$((skipped + $4))
  if [ "$3" -gt 0 ]; then nieudane_etapy+=("$1"); fi
  echo "-- $1: $2 passed, $3 failed, $4 skipped"
}

# A stage that could not run its tests at all (a build that failed, a run that died) counts as one failure.
niepowodzenie() { # ETAP POWOD
  echo "-- $1: $2"
  dolicz "$1" 0 1 0
}

# Counts a ctest run from its log. ctest's own summary counts a skipped test as passed and leaves disabled
# ones out; both are taken from its list of tests that did not run.
policz_ctest() { # ETAP LOG KOD_WYJSCIA
  local linia razem zaliczone nieudane pominiete wylaczone
  linia=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$2" | tail -n 1)
  if [ -z "$linia" ]; then
    niepowodzenie "$1" "ctest nie podał podsumowania (kod $3)"
    return
  fi
  nieudane=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$linia")
  razem=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$linia")
  pominiete=$(sed -n '/^The following tests did not run:/,/^$/p' "$2" | grep -cE '\(Skipped\)[[:space:]]*$')
  wylaczone=$(sed -n '/^The following tests did not run:/,/^$/p' "$2" | grep -cE '\(Disabled\)[[:space:]]*$')
  zaliczone=$((razem - nieudane - pominiete))
  # A non-zero status with no failed test (ctest's own error) still fails the stage.
  [ "$3" -ne 0 ] && [ "$nieudane" -eq 0 ] && nieudane=1
  dolicz "$1" "$zaliczone" "$nieudane" $((pominiete + wylaczone))
}

# Counts a Google Test run from its log (the summary lines it prints, also with --gtest_brief).
policz_gtest() { # ETAP LOG KOD_WYJSCIA
  local zaliczone nieudane pominiete
  zaliczone=$(sed -n -E 's/^\[  PASSED  \] ([0-9]+) tests?\..*/\1/p' "$2" | tail -n 1)
  nieudane=$(sed -n -E 's/^\[  FAILED  \] ([0-9]+) tests?, listed below:.*/\1/p' "$2" | tail -n 1)
  pominiete=$(sed -n -E 's/^\[  SKIPPED \] ([0-9]+) tests?, listed below:.*/\1/p' "$2" | tail -n 1)
  if [ -z "$zaliczone" ] && [ -z "$nieudane" ]; then
    niepowodzenie "$1" "przebieg przerwany przed podsumowaniem (kod $3)"
    return
  fi
  zaliczone=${zaliczone:-0}
  nieudane=${nieudane:-0}
  # A sanitizer's report at exit (a leak, a race) fails the run after every test passed: one more failure.
  [ "$3" -ne 0 ] && [ "$nieudane" -eq 0 ] && nieudane=1
  dolicz "$1" "$zaliczone" "$nieudane" "${pominiete:-0}"
}

# Counts a check script from its closing line "N passed, M failed" (without one: a single test, passed on
# status 0); status 77 is one skipped test.
policz_skrypt() { # ETAP LOG KOD_WYJSCIA
  local linia zaliczone nieudane
  if [ "$3" -eq 77 ]; then
    dolicz "$1" 0 0 1
    return
  fi
  linia=$(grep -E '(^|[^0-9])[0-9]+ passed, [0-9]+ failed' "$2" | tail -n 1)
  if [ -z "$linia" ]; then
    if [ "$3" -eq 0 ]; then dolicz "$1" 1 0 0; else dolicz "$1" 0 1 0; fi
    return
  fi
  zaliczone=$(sed -E 's/(^|.*[^0-9])([0-9]+) passed, .*/\2/' <<<"$linia")
  nieudane=$(sed -E 's/.* passed, ([0-9]+) failed.*/\1/' <<<"$linia")
  [ "$3" -ne 0 ] && [ "$nieudane" -eq 0 ] && nieudane=1
  dolicz "$1" "$zaliczone" "$nieudane" 0
}

# Runs a command with its output shown and kept in a log; sets $kod to its exit status.
z_logiem() { # LOG POLECENIE...
  local log=$1
  shift
  "$@" 2>&1 | tee "$log"
  kod=${PIPESTATUS[0]}
}

etap_ctest() { # ETAP KATALOG_BUDOWY [OPCJE_CTEST...]
  local etap=$1 katalog=$2
  shift 2
  z_logiem "$katalog/ctest.log" ctest --test-dir "$katalog" --output-on-failure -j"$jobs" "$@"
  policz_ctest "$etap" "$katalog/ctest.log" "$kod"
}

# The test programs built with a sanitizer in their own folder; the real-host tests (Ardour, wine, lilv's
# tools, which cannot load an instrumented module) run once, in the release build only. The reverb's stress
# test runs more seeds there than in the release run (ZIARNA, unless TEMBRIO_ZIARNA says otherwise). Each
# program runs in as many shards as there are cores (Google Test's own sharding), side by side, each counted
# from its own log. POMINIETE adds Google Test patterns (":A.*:B.*") of suites left out of the stage. They build at -O1 with line tables only (-g1): a third of the build time at -O2 with full
# debug information, and the reports still name file and line. The tests' own code builds at -O0: instrumenting
# the test macros' expansion was four fifths of the build, and -O0 halves it with the same run time.
# The suites that compute on the calling thread alone (filters, the reverb's arithmetic, the drawing layer,
# the renderer's files and tables, the editor's pictures): ThreadSanitizer has nothing to look at there, and
# they are most of its run. Every other test (anything with the reverb worker, the modules, run loops,
# windows, dialogs, batches, FIFOs) runs under it.
tylko_jeden_watek=":Bikwadrat*.*:Cieplo*.*:DeEsser.*:*/DeEsser*.*:Dubler.*:*/Dubler*.*:DublerSzerokosc.*"
tylko_jeden_watek+=":Echo.*:*/EchoCzas.*:Kompresor.*:*/Kompresor*.*:Korektor.*:*/Korektor*.*:KorektorPowietrze.*"
tylko_jeden_watek+=":OdczytLinii*.*:Tor*.*:CzytnikWav.*:Ladowanie.*:OdpowiedzKoscielna.*:Przeprobkowanie.*"
tylko_jeden_watek+=":Przycinanie.*:Splot.*:Utf16.*:NanoVG*.*:TekstSciskany.*:Utf8.*:Renderer.*:RendererOpcje.*"
tylko_jeden_watek+=":RendererSkroty.*:TestujLiczenie.*:WskaznikPostepu.*:WyborStylu.*:Okno.*:OknoObraz.*"
tylko_jeden_watek+=":PodpisPliku.*:TekstWartosci.*:OpisParametru.*:Style.*:*/Bikwadrat*.*:*/Cieplo*.*:*/OdczytLinii*.*"
tylko_jeden_watek+=":*/Tor*.*"

etap_sanitizer() { # ETAP KATALOG ZMIENNA_OPCJI=WARTOSC FLAGI_KOMPILACJI FLAGI_LINKERA ZIARNA [POMINIETE]
  local etap=$1 katalog=$2 opcje=$3 flagi=$4 linker=$5 ziarna=$6 pominiete=${7:-} program nazwa i pidy
  if ! cmake -S . -B "$katalog" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEMBRIO_TESTY=ON \
    -DTEMBRIO_POMIARY=OFF -DTEMBRIO_OPTYMALIZACJA=-O1 -DTEMBRIO_OPTYMALIZACJA_TESTOW=-O0 \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-g1 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS="$flagi" -DCMAKE_EXE_LINKER_FLAGS="$linker" \
    -DCMAKE_SHARED_LINKER_FLAGS="$linker" >/dev/null ||
    ! cmake --build "$katalog" -j"$jobs" --target tembrio_testy tembrio_testy_lv2; then
    niepowodzenie "$etap" "budowanie nie powiodło się"
    return
  fi
  for program in tests/tembrio_testy tests/host/lv2/tembrio_testy_lv2; do
    nazwa=$(basename "$program")
    pidy=()
    for ((i = 0; i < jobs; i++)); do
      env "$opcje" TEMBRIO_ZIARNA="${TEMBRIO_ZIARNA:-$ziarna}" GTEST_TOTAL_SHARDS="$jobs" GTEST_SHARD_INDEX="$i" \
        "$katalog/$program" --gtest_filter="-*Ardour*:*Wine*:Lv2Tools.*$pominiete" --gtest_brief=1 >"$katalog/$nazwa-$i.log" 2>&1 &
      pidy+=($!)
    done
    for ((i = 0; i < jobs; i++)); do
      wait "${pidy[i]}"
      kod=$?
      cat "$katalog/$nazwa-$i.log"
      policz_gtest "$etap $nazwa $((i + 1))/$jobs" "$katalog/$nazwa-$i.log" "$kod"
    done
  done
}

# Each fuzz target for a bounded time: one test each, failed when it finds a crash.
etap_fuzz() {
  shopt -s nullglob
  local cele=(tests/fuzz/*.cpp) nazwy=() cel nazwa korpus
  [ ${#cele[@]} -gt 0 ] || return
  for cel in "${cele[@]}"; do nazwy+=("$(basename "$cel" .cpp)"); done
  if ! CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEMBRIO_FUZZ=ON \
    -DTEMBRIO_TESTY=ON -DTEMBRIO_POMIARY=OFF >/dev/null ||
    ! cmake --build build-fuzz -j"$jobs" --target "${nazwy[@]}"; then
    niepowodzenie fuzz "budowanie nie powiodło się"
    return
  fi
  # As many targets at a time as there are cores.
  local pidy=() kody=() i
  for i in "${!nazwy[@]}"; do
    nazwa=${nazwy[i]}
    korpus="build-fuzz/korpus-$nazwa"
    mkdir -p "$korpus"
    if [ -d "tests/fuzz/korpus/$nazwa" ]; then cp -n tests/fuzz/korpus/"$nazwa"/* "$korpus"/ 2>/dev/null || true; fi
    if [ "$i" -ge "$jobs" ]; then
      wait "${pidy[i - jobs]}"
      kody[i - jobs]=$?
    fi
    "build-fuzz/tests/$nazwa" -max_total_time="$czas_fuzz" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      "$korpus" >"build-fuzz/$nazwa.log" 2>&1 &
    pidy+=($!)
  done
  for i in "${!nazwy[@]}"; do
    nazwa=${nazwy[i]}
    if [ -z "${kody[i]:-}" ]; then
      wait "${pidy[i]}"
      kody[i]=$?
    fi
    kod=${kody[i]}
    echo "-- $nazwa"
    tail -n 6 "build-fuzz/$nazwa.log"
    if [ "$kod" -eq 0 ]; then dolicz "fuzz $nazwa" 1 0 0; else dolicz "fuzz $nazwa" 0 1 0; fi
  done
}

# The 64-bit ARM build, cross-compiled with cmake/aarch64-linux.cmake into build-aarch64/ and run under
# qemu-user, and the portable x86-64 build (-DTEMBRIO_JADRO_PRZENOSNE=ON: plain code for every vector kernel)
# in build-przenosne/, both checked against the x86-64 build in build/ (configured as the release stage does;
# the targets it needs are built when that stage did not run): renders and editor pictures byte for byte
# (tests/aarch64/rendery_check.sh), the ARM test program's emulated suites (tests/CMakeLists.txt) in one shard
# per core, and both Linux downloads (tests/wydanie/linux_check.sh). Skipped (status 77) without the cross
# compiler or qemu-aarch64. The two folders compile through ccache where it is installed, with paths relative
# to the checkout, so another run or another clone of the tree compiles little.
etap_aarch64() {
  local poczatek=$SECONDS narzedzie wersja i pidy=() kompilator=() pamiec=()
  local qemu=(qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
  for narzedzie in aarch64-linux-gnu-g++ qemu-aarch64; do
    if ! command -v "$narzedzie" >/dev/null 2>&1; then
      echo "SKIP: $narzedzie is not installed (Debian packages g++-aarch64-linux-gnu, qemu-user)"
      policz_skrypt aarch64 /dev/null 77
      return
    fi
  done
  if command -v ccache >/dev/null 2>&1; then
    kompilator=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    pamiec=(CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1)
  fi
  if ! cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEMBRIO_TESTY=ON -DTEMBRIO_POMIARY=ON \
    -DTEMBRIO_LV2=ON >/dev/null ||
    ! cmake --build build -j"$jobs" --target tembrio tembrio_vst3_modul tembrio_lv2 vst3_check ||
    ! cmake -S . -B build-przenosne -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEMBRIO_TESTY=OFF -DTEMBRIO_POMIARY=OFF \
      -DTEMBRIO_LV2=OFF -DTEMBRIO_JADRO_PRZENOSNE=ON "${kompilator[@]}" >/dev/null ||
    ! env "${pamiec[@]}" cmake --build build-przenosne -j"$jobs" --target tembrio ||
    ! cmake -S . -B build-aarch64 -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DTEMBRIO_TESTY=ON -DTEMBRIO_POMIARY=OFF -DTEMBRIO_LV2=ON "${kompilator[@]}" >/dev/null ||
    ! env "${pamiec[@]}" cmake --build build-aarch64 -j"$jobs" --target tembrio tembrio_vst3_modul tembrio_lv2 \
      vst3_check tembrio_testy_emulowane; then
    niepowodzenie aarch64 "budowanie nie powiodło się"
    return
  fi
  echo "-- aarch64: zbudowane w $((SECONDS - poczatek)) s"

  z_logiem build-aarch64/rendery.log tests/aarch64/rendery_check.sh "$PWD" build build-przenosne build-aarch64
  policz_skrypt "aarch64 rendery" build-aarch64/rendery.log "$kod"

  # The console capture's death tests run the program again through exec, which an ARM program cannot do
  # without a binfmt handler; everything else of the program runs.
  for ((i = 0; i < jobs; i++)); do
    env GTEST_TOTAL_SHARDS="$jobs" GTEST_SHARD_INDEX="$i" "${qemu[@]}" build-aarch64/tests/tembrio_testy_emulowane \
      --gtest_filter="-Vst3Console.*" --gtest_brief=1 >"build-aarch64/testy-$i.log" 2>&1 &
    pidy+=($!)
  done
  for ((i = 0; i < jobs; i++)); do
    wait "${pidy[i]}"
    kod=$?
    grep -v '^\[dpf\]' "build-aarch64/testy-$i.log"
    policz_gtest "aarch64 tembrio_testy_emulowane $((i + 1))/$jobs" "build-aarch64/testy-$i.log" "$kod"
  done

  wersja=$(sed -n -E 's/^project\(Tembrio VERSION ([0-9.]+)[ )].*/\1/p' CMakeLists.txt)
  z_logiem build-aarch64/wydanie.log tests/wydanie/linux_check.sh "$PWD" build "$wersja" build-aarch64
  policz_skrypt "aarch64 wydanie" build-aarch64/wydanie.log "$kod"
  echo "-- aarch64: $((SECONDS - poczatek)) s"
}

# The stages to run, from the command's arguments (none: all), in their usual order; sets $etapy. Status 2 and
# a message naming the stages for an unknown one.
wybierz_etapy() { # [ETAP...]
  local e w
  for e in "$@"; do
    case " ${wszystkie_etapy[*]} " in
    *" $e "*) ;;
    *)
      echo "testuj.sh: nieznany etap \"$e\" (do wyboru: ${wszystkie_etapy[*]})" >&2
      return 2
      ;;
    esac
  done
  etapy=()
  for w in "${wszystkie_etapy[@]}"; do
    if [ $# -eq 0 ]; then
      etapy+=("$w")
      continue
    fi
    for e in "$@"; do
      if [ "$e" = "$w" ]; then
        etapy+=("$w")
        break
      fi
    done
  done
}

czy_etap() { # ETAP: whether it was chosen
  case " ${etapy[*]} " in *" $1 "*) return 0 ;; esac
  return 1
}

# The closing lines; the status is non-zero when anything failed.
podsumuj() {
  if [ ${#nieudane_etapy[@]} -gt 0 ]; then echo "nieudane etapy: ${nieudane_etapy[*]}"; fi
  local linia="razem: $passed passed, $failed failed"
  if [ "$skipped" -gt 0 ]; then linia+=", $skipped skipped"; fi
  echo "$linia"
  [ "$failed" -eq 0 ]
}

main() {
  if [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ] || [ "${1:-}" = "--pomoc" ]; then
    echo "Użycie: skrypty/testuj.sh [ETAP...]"
    echo "Instaluje pakiety testów, buduje i uruchamia testy; bez argumentów wszystkie etapy:"
    echo "  release  testy jednostkowe i integracyjne z programami-gospodarzami (CTest, katalog build/)"
    echo "  asan     cały program testów pod AddressSanitizer i UndefinedBehaviorSanitizer (build-asan/)"
    echo "  tsan     cały program testów pod ThreadSanitizer (build-tsan/)"
    echo "  fuzz     fuzzing parserów, TEMBRIO_CZAS_FUZZ sekund na cel (domyślnie 60; build-fuzz/)"
    echo "  aarch64  budowa dla 64-bitowego ARM pod qemu-user i przenośna budowa x86-64: te same bity"
    echo "           co build/, testy jednostkowe pod emulacją, archiwa dla Linuksa (build-aarch64/,"
    echo "           build-przenosne/)"
    return 0
  fi
  wybierz_etapy "$@" || return 2
  cd "$(dirname "$0")/.." || return 1
  jobs="$(nproc)"
  czas_fuzz="${TEMBRIO_CZAS_FUZZ:-30}"

  skrypty/pakiety.sh testy || niepowodzenie pakiety "instalacja pakietów nie powiodła się"

  # The options are set explicitly: the build command configures build/ without the tests and benchmarks,
  # and CMake keeps what a folder was configured with.
  if czy_etap release; then
    echo "== Testy (release) =="
    if cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEMBRIO_TESTY=ON -DTEMBRIO_POMIARY=ON \
      -DTEMBRIO_LV2=ON >/dev/null && cmake --build build -j"$jobs"; then
      etap_ctest release build
    else
      niepowodzenie release "budowanie nie powiodło się"
    fi
  fi

  if czy_etap asan; then
    echo "== Wszystkie testy pod AddressSanitizer i UndefinedBehaviorSanitizer =="
    etap_sanitizer asan build-asan ASAN_OPTIONS=detect_leaks=1 \
      "-fsanitize=address,undefined -fno-sanitize-recover=all" "-fsanitize=address,undefined" 100
  fi

  if czy_etap tsan; then
    echo "== Wszystkie testy pod ThreadSanitizer =="
    etap_sanitizer tsan build-tsan TSAN_OPTIONS=halt_on_error=1 "-fsanitize=thread" "-fsanitize=thread" 50 \
      "$tylko_jeden_watek"
  fi

  if czy_etap fuzz; then
    echo "== Fuzzing parserów (${czas_fuzz} s na cel) =="
    etap_fuzz
  fi

  if czy_etap aarch64; then
    echo "== ARM64 pod emulacją i przenośna budowa x86-64 =="
    etap_aarch64
  fi

  podsumuj
}

# Sourced (by the test of this script's counting) it only defines the functions.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then main "$@"; fi
