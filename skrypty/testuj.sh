#!/usr/bin/env bash
# Builds and runs every test: the unit and integration tests, the whole suite again under AddressSanitizer
# with UndefinedBehaviorSanitizer and under ThreadSanitizer, the parsers' fuzz targets for a bounded time, and
# the 64-bit ARM build under emulation beside the portable x86-64 build.
# A failing stage does not stop the others. The last line counts every test of every stage:
#   razem: N passed, M failed[, K skipped]
# and the exit status is non-zero when anything failed. Skipped tests (a missing host tool) are not passed.
#   skrypty/testuj.sh [ETAP...]   only the named stages, in their usual order: release, asan, tsan, fuzz, aarch64
#
# The builds and the test runs of the stages are jobs, two of them at a time (each job uses every core): a
# stage's tests start as soon as its build is done, beside another stage's build or tests. The tests wait on
# real hosts (Ardour, wine, Jalv, Xvfb) much of their time, and a shard or fuzz target that ends early leaves a
# core free; the other job fills it. Each job's output goes to its own log (build-logi/), and each stage is
# shown whole, in the usual order, once its tests are done: build summary, test output, counts and times.
set -uo pipefail

wszystkie_etapy=(release asan tsan fuzz aarch64)

passed=0
failed=0
skipped=0
nieudane_etapy=()

# Adds counts to the totals and says them for the stage.
# A stage's tests run in a job of their own (see the job pool below): there the counts also go, one line each,
# to the file $plik_liczb, which the command adds up when it shows the stage.
dolicz() { # ETAP PASSED FAILED SKIPPED
  passed=$((passed + $2))
  failed=$((failed + $3))
  skipped=$((skipped + $4))
  if [ "$3" -gt 0 ]; then nieudane_etapy+=("$1"); fi
  echo "-- $1: $2 passed, $3 failed, $4 skipped"
  if [ -n "${plik_liczb:-}" ]; then echo "$2 $3 $4 $1" >>"$plik_liczb"; fi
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

# Counts a Google Test run from its JSON report (--gtest_output=json:FILE), one entry per test run, whatever
# the console format (--gtest_brief leaves skipped tests and the number of failures out of its summary). A
# test is failed when it has failures, else skipped when it was skipped (or disabled), else passed. No report
# (the run died before the end, or never started): the run counts as one failure. The caller removes an old
# report before the run.
policz_gtest() { # ETAP RAPORT_JSON KOD_WYJSCIA
  local liczby zaliczone nieudane pominiete
  if [ ! -s "$2" ] || ! grep -q '"testsuites"' "$2"; then
    niepowodzenie "$1" "przebieg przerwany przed raportem (kod $3)"
    return
  fi
  liczby=$(awk '
    function zamknij() { if (w) { if (f) n++; else if (s) p2++; else z++ } w = 0; f = 0; s = 0 }
    /^ *"status": "/ { zamknij(); w = 1; if ($0 ~ /NOTRUN/) s = 1 }
    /^ *"result": "(SKIPPED|SUPPRESSED)"/ { s = 1 }
    /^ *"failures": \[/ { f = 1 }
    END { zamknij(); print z + 0, n + 0, p2 + 0 }' "$2")
  read -r zaliczone nieudane pominiete <<<"$liczby"
  # A sanitizer's report at exit (a leak, a race) fails the run after every test passed: one more failure.
  [ "$3" -ne 0 ] && [ "$nieudane" -eq 0 ] && nieudane=1
  dolicz "$1" "$zaliczone" "$nieudane" "$pominiete"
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

# The folder of the stages' logs and of the lanes' notes to each other.
logi=build-logi

# Runs a command with its output kept in a log (nothing shown); sets $kod to its exit status.
z_logiem() { # LOG POLECENIE...
  local log=$1
  shift
  "$@" >"$log" 2>&1
  kod=$?
}

# ---- release ----

buduj_release() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEMBRIO_TESTY=ON -DTEMBRIO_POMIARY=ON \
    -DTEMBRIO_LV2=ON -DTEMBRIO_OPTYMALIZACJA_TESTOW=-O0 >/dev/null && cmake --build build -j"$jobs"
}

# The Windows cross build of the wine checks (build/win), made here so that they find it ready; they build it
# themselves when it is not (the two never build at once: wine_common.sh takes a lock around the build).
buduj_windows() {
  command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || return 0
  (
    src=$PWD
    linux=$PWD/build
    . tests/host/wine_common.sh
    build_windows tembrio_vst3_modul vst3_check vst3_file_check vst3_editor_check okno_check
  )
}

testuj_release() {
  z_logiem build/ctest.log ctest --test-dir build --output-on-failure -j"$jobs"
  cat build/ctest.log
  policz_ctest release build/ctest.log "$kod"
}

# ---- asan, tsan ----

# The test programs built with a sanitizer in their own folder; the real-host tests (Ardour, wine, lilv's
# tools, which cannot load an instrumented module) run once, in the release build only. The reverb's stress
# test runs more seeds there than in the release run (ZIARNA, unless TEMBRIO_ZIARNA says otherwise). Each
# program runs in as many shards as there are cores (Google Test's own sharding), side by side, each counted
# from its own JSON report. POMINIETE adds Google Test patterns (":A.*:B.*") of suites left out of the stage.
# They build at -O1 with line tables only (-g1): a third of the build time at -O2 with full debug
# information, and the reports still name file and line. The tests' own code builds at -O0 (instrumenting the
# test macros' expansion was four fifths of the build) and as a unity build (tests/CMakeLists.txt).
# The AddressSanitizer build leaves NDEBUG out: the framework's thread checks (dpf/ThreadCheck.hpp) are on
# there, and every test runs with them. Not under ThreadSanitizer: their atomic counters would order calls
# that race and hide the race from it.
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

buduj_sanitizer() { # KATALOG FLAGI_KOMPILACJI FLAGI_LINKERA FLAGI_TYPU_BUDOWY
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEMBRIO_TESTY=ON \
    -DTEMBRIO_POMIARY=OFF -DTEMBRIO_OPTYMALIZACJA=-O1 -DTEMBRIO_OPTYMALIZACJA_TESTOW=-O0 -DTEMBRIO_TESTY_JEDNOSC=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$4" -DCMAKE_CXX_FLAGS="$2" -DCMAKE_EXE_LINKER_FLAGS="$3" \
    -DCMAKE_SHARED_LINKER_FLAGS="$3" >/dev/null &&
    cmake --build "$1" -j"$jobs" --target tembrio_testy tembrio_testy_lv2
}
buduj_asan() {
  buduj_sanitizer build-asan "-fsanitize=address,undefined -fno-sanitize-recover=all" "-fsanitize=address,undefined" "-g1"
}
buduj_tsan() {
  buduj_sanitizer build-tsan "-fsanitize=thread" "-fsanitize=thread" "-g1 -DNDEBUG"
}

testuj_sanitizer() { # ETAP KATALOG ZMIENNA_OPCJI=WARTOSC ZIARNA [POMINIETE]
  local etap=$1 katalog=$2 opcje=$3 ziarna=$4 pominiete=${5:-} program nazwa i pidy
  for program in tests/tembrio_testy tests/host/lv2/tembrio_testy_lv2; do
    nazwa=$(basename "$program")
    pidy=()
    for ((i = 0; i < jobs; i++)); do
      rm -f "$katalog/$nazwa-$i.json"
      env "$opcje" TEMBRIO_ZIARNA="${TEMBRIO_ZIARNA:-$ziarna}" GTEST_TOTAL_SHARDS="$jobs" GTEST_SHARD_INDEX="$i" \
        "$katalog/$program" --gtest_filter="-*Ardour*:*Wine*:Lv2Tools.*$pominiete" --gtest_brief=1 \
        --gtest_output="json:$katalog/$nazwa-$i.json" >"$katalog/$nazwa-$i.log" 2>&1 &
      pidy+=($!)
    done
    for ((i = 0; i < jobs; i++)); do
      wait "${pidy[i]}"
      kod=$?
      cat "$katalog/$nazwa-$i.log"
      policz_gtest "$etap $nazwa $((i + 1))/$jobs" "$katalog/$nazwa-$i.json" "$kod"
    done
  done
}
testuj_asan() { testuj_sanitizer asan build-asan ASAN_OPTIONS=detect_leaks=1 100; }
testuj_tsan() { testuj_sanitizer tsan build-tsan TSAN_OPTIONS=halt_on_error=1 50 "$tylko_jeden_watek"; }

# ---- fuzz ----

# Each fuzz target for a bounded time: one test each, failed when it finds a crash.
cele_fuzz() {
  local cel
  for cel in tests/fuzz/*.cpp; do [ -e "$cel" ] && basename "$cel" .cpp; done
}

buduj_fuzz() {
  local nazwy
  mapfile -t nazwy < <(cele_fuzz)
  [ ${#nazwy[@]} -gt 0 ] || return 0
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEMBRIO_FUZZ=ON \
    -DTEMBRIO_TESTY=ON -DTEMBRIO_POMIARY=OFF >/dev/null && cmake --build build-fuzz -j"$jobs" --target "${nazwy[@]}"
}

testuj_fuzz() {
  local nazwy=() nazwa korpus pidy=() kody=() i
  mapfile -t nazwy < <(cele_fuzz)
  # As many targets at a time as there are cores.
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
    echo "-- $nazwa"
    tail -n 6 "build-fuzz/$nazwa.log"
    if [ "${kody[i]}" -eq 0 ]; then dolicz "fuzz $nazwa" 1 0 0; else dolicz "fuzz $nazwa" 0 1 0; fi
  done
}

# ---- aarch64 ----

# The 64-bit ARM build, cross-compiled with cmake/aarch64-linux.cmake into build-aarch64/ and run under
# qemu-user, and the portable x86-64 build (-DTEMBRIO_JADRO_PRZENOSNE=ON: plain code for every vector kernel)
# in build-przenosne/, both checked against the x86-64 build in build/ (configured as the release stage does;
# the targets it needs are built here when that stage does not run): renders and editor pictures byte for
# byte (tests/aarch64/rendery_check.sh), the ARM test program's emulated suites (tests/CMakeLists.txt) in one
# shard per core (a unity build, as in the sanitizer builds), and both Linux downloads
# (tests/wydanie/linux_check.sh). Skipped (status 77) without the cross compiler or qemu-aarch64. The two folders compile through ccache where it is installed, with paths
# relative to the checkout, so another run or another clone of the tree compiles little.
qemu_aarch64=(qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)

brak_narzedzi_aarch64() { # prints the first missing tool
  local narzedzie
  for narzedzie in aarch64-linux-gnu-g++ qemu-aarch64; do
    if ! command -v "$narzedzie" >/dev/null 2>&1; then
      echo "$narzedzie"
      return 0
    fi
  done
  return 1
}

buduj_aarch64() {
  local kompilator=() pamiec=()
  brak_narzedzi_aarch64 >/dev/null && return 0
  if command -v ccache >/dev/null 2>&1; then
    kompilator=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    pamiec=(CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1)
  fi
  # build/ is the release stage's; when that stage runs its build has made these targets already.
  if ! czy_etap release; then
    buduj_release_cele || return 1
  fi
  cmake -S . -B build-przenosne -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEMBRIO_TESTY=OFF -DTEMBRIO_POMIARY=OFF \
    -DTEMBRIO_LV2=OFF -DTEMBRIO_JADRO_PRZENOSNE=ON "${kompilator[@]}" >/dev/null &&
    env "${pamiec[@]}" cmake --build build-przenosne -j"$jobs" --target tembrio &&
    cmake -S . -B build-aarch64 -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DTEMBRIO_TESTY=ON -DTEMBRIO_POMIARY=OFF -DTEMBRIO_LV2=ON -DTEMBRIO_TESTY_JEDNOSC=ON \
      "${kompilator[@]}" >/dev/null &&
    env "${pamiec[@]}" cmake --build build-aarch64 -j"$jobs" --target tembrio tembrio_vst3_modul tembrio_lv2 \
      vst3_check tembrio_testy_emulowane
}
buduj_release_cele() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEMBRIO_TESTY=ON -DTEMBRIO_POMIARY=ON \
    -DTEMBRIO_LV2=ON -DTEMBRIO_OPTYMALIZACJA_TESTOW=-O0 >/dev/null &&
    cmake --build build -j"$jobs" --target tembrio tembrio_vst3_modul tembrio_lv2 vst3_check
}

testuj_aarch64() {
  local brak i pidy=() wersja
  if brak=$(brak_narzedzi_aarch64); then
    echo "SKIP: $brak is not installed (Debian packages g++-aarch64-linux-gnu, qemu-user)"
    policz_skrypt aarch64 /dev/null 77
    return
  fi
  z_logiem build-aarch64/rendery.log tests/aarch64/rendery_check.sh "$PWD" build build-przenosne build-aarch64
  cat build-aarch64/rendery.log
  policz_skrypt "aarch64 rendery" build-aarch64/rendery.log "$kod"

  # The console capture's death tests run the program again through exec, which an ARM program cannot do
  # without a binfmt handler; everything else of the program runs.
  for ((i = 0; i < jobs; i++)); do
    rm -f "build-aarch64/testy-$i.json"
    env GTEST_TOTAL_SHARDS="$jobs" GTEST_SHARD_INDEX="$i" "${qemu_aarch64[@]}" build-aarch64/tests/tembrio_testy_emulowane \
      --gtest_filter="-Vst3Console.*" --gtest_brief=1 --gtest_output="json:build-aarch64/testy-$i.json" \
      >"build-aarch64/testy-$i.log" 2>&1 &
    pidy+=($!)
  done
  for ((i = 0; i < jobs; i++)); do
    wait "${pidy[i]}"
    kod=$?
    grep -v '^\[dpf\]' "build-aarch64/testy-$i.log"
    policz_gtest "aarch64 tembrio_testy_emulowane $((i + 1))/$jobs" "build-aarch64/testy-$i.json" "$kod"
  done

  wersja=$(sed -n -E 's/^project\(Tembrio VERSION ([0-9.]+)[ )].*/\1/p' CMakeLists.txt)
  z_logiem build-aarch64/wydanie.log tests/wydanie/linux_check.sh "$PWD" build "$wersja" build-aarch64
  cat build-aarch64/wydanie.log
  policz_skrypt "aarch64 wydanie" build-aarch64/wydanie.log "$kod"
}

# ---- the two lanes ----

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

# ---- the job pool ----

# The jobs, most urgent first: NAME and the jobs it waits for. A stage's tests wait for its build (done,
# whether or not it succeeded); the ARM stage compares with build/, which the release build makes when that
# stage runs; the Windows cross build follows the release build. The longest test runs (the release stage,
# which waits on real hosts, and ThreadSanitizer's) start first; the fuzz targets, which keep every core busy
# for a fixed time, come last and fill the end.
lista_zadan() {
  local e
  czy_etap release && echo "budowa-release"
  czy_etap release && echo "testy-release budowa-release"
  czy_etap release && echo "budowa-windows budowa-release"
  for e in tsan asan aarch64 fuzz; do
    czy_etap "$e" || continue
    if [ "$e" = aarch64 ] && czy_etap release; then
      echo "budowa-aarch64 budowa-release"
      echo "testy-aarch64 budowa-aarch64 budowa-release"
    else
      echo "budowa-$e"
      echo "testy-$e budowa-$e"
    fi
  done
}

# One job: a build (log, time, exit status), the Windows cross build, or a stage's tests in a subshell of their
# own (log, counts, time). "$logi/NAME.koniec" says it is done, written last.
wykonaj_zadanie() { # NAME
  local nazwa=$1 e=${1#*-} poczatek=$SECONDS k
  case "$nazwa" in
  budowa-windows)
    buduj_windows >"$logi/windows-budowa.log" 2>&1
    echo "$? $((SECONDS - poczatek))" >"$logi/windows-budowa.kod"
    ;;
  budowa-*)
    "buduj_$e" >"$logi/$e-budowa.log" 2>&1
    k=$?
    echo $((SECONDS - poczatek)) >"$logi/$e-budowa.czas"
    echo "$k" >"$logi/$e-budowa.kod"
    ;;
  testy-*)
    (
      plik_liczb="$logi/$e.liczby"
      : >"$plik_liczb"
      if [ "$(cat "$logi/$e-budowa.kod" 2>/dev/null || echo 1)" -ne 0 ]; then
        tail -n 60 "$logi/$e-budowa.log" 2>/dev/null
        niepowodzenie "$e" "budowanie nie powiodło się (log: $logi/$e-budowa.log)"
      else
        "testuj_$e"
      fi
    ) >"$logi/$e-testy.log" 2>&1
    echo $((SECONDS - poczatek)) >"$logi/$e-testy.czas"
    ;;
  esac
  touch "$logi/$nazwa.koniec"
}

# A worker: takes the first job not yet taken whose jobs to wait for are done (taking is a mkdir, which only
# one worker wins), runs it, and looks again from the top; ends when every job is taken.
pracownik() {
  local linia nazwa zaleznosci z gotowe zostalo
  while :; do
    zostalo=0
    while read -r nazwa zaleznosci; do
      [ -d "$logi/$nazwa.wziete" ] && continue
      zostalo=1
      gotowe=1
      for z in $zaleznosci; do [ -e "$logi/$z.koniec" ] || gotowe=0; done
      [ "$gotowe" -eq 1 ] || continue
      mkdir "$logi/$nazwa.wziete" 2>/dev/null || continue
      wykonaj_zadanie "$nazwa"
      continue 2
    done < <(lista_zadan)
    [ "$zostalo" -eq 0 ] && return
    sleep 1
  done
}

pracownicy_zyja() {
  local p
  for p in "${pidy_pracownikow[@]}"; do kill -0 "$p" 2>/dev/null && return 0; done
  return 1
}

# Shows a stage whole once its tests are done, and adds its counts.
pokaz_etap() { # ETAP
  local e=$1 p f s nazwa
  while [ ! -e "$logi/testy-$e.koniec" ]; do
    if ! pracownicy_zyja && [ ! -e "$logi/testy-$e.koniec" ]; then
      niepowodzenie "$e" "testy etapu nie zostały uruchomione"
      return
    fi
    sleep 1
  done
  echo "== $(opis_etapu "$e") =="
  if [ "$(cat "$logi/$e-budowa.kod" 2>/dev/null || echo 1)" -eq 0 ]; then
    echo "-- $e: zbudowane w $(cat "$logi/$e-budowa.czas") s, ostrzeżeń kompilatora: $(grep -c 'warning:' "$logi/$e-budowa.log") (log: $logi/$e-budowa.log)"
  fi
  cat "$logi/$e-testy.log"
  echo "-- $e: testy w $(cat "$logi/$e-testy.czas") s"
  while read -r p f s nazwa; do
    passed=$((passed + p))
    failed=$((failed + f))
    skipped=$((skipped + s))
    if [ "$f" -gt 0 ]; then nieudane_etapy+=("$nazwa"); fi
  done <"$logi/$e.liczby"
}

opis_etapu() { # ETAP
  case "$1" in
  release) echo "Testy (release)" ;;
  asan) echo "Wszystkie testy pod AddressSanitizer i UndefinedBehaviorSanitizer" ;;
  tsan) echo "Wszystkie testy pod ThreadSanitizer" ;;
  fuzz) echo "Fuzzing parserów (${czas_fuzz} s na cel)" ;;
  aarch64) echo "ARM64 pod emulacją i przenośna budowa x86-64" ;;
  esac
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
    echo "  fuzz     fuzzing parserów, TEMBRIO_CZAS_FUZZ sekund na cel (domyślnie 30; build-fuzz/)"
    echo "  aarch64  budowa dla 64-bitowego ARM pod qemu-user i przenośna budowa x86-64: te same bity"
    echo "           co build/, testy jednostkowe pod emulacją, archiwa dla Linuksa (build-aarch64/,"
    echo "           build-przenosne/)"
    echo "Budowy i testy etapów biegną po dwie naraz; logi etapów są w build-logi/."
    return 0
  fi
  wybierz_etapy "$@" || return 2
  cd "$(dirname "$0")/.." || return 1
  jobs="$(nproc)"
  czas_fuzz="${TEMBRIO_CZAS_FUZZ:-30}"
  local poczatek=$SECONDS e

  skrypty/pakiety.sh testy || niepowodzenie pakiety "instalacja pakietów nie powiodła się"

  rm -rf "$logi"
  mkdir -p "$logi"
  pidy_pracownikow=()
  pracownik &
  pidy_pracownikow+=($!)
  pracownik &
  pidy_pracownikow+=($!)
  for e in "${etapy[@]}"; do
    pokaz_etap "$e"
  done
  wait "${pidy_pracownikow[@]}"
  if [ -s "$logi/windows-budowa.kod" ]; then
    echo "-- budowa dla Windows (do testów pod wine): kod $(cut -d' ' -f1 "$logi/windows-budowa.kod"), $(cut -d' ' -f2 "$logi/windows-budowa.kod") s"
  fi
  echo "-- czas całości: $((SECONDS - poczatek)) s"
  podsumuj
}

# Sourced (by the test of this script's counting) it only defines the functions.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then main "$@"; fi
