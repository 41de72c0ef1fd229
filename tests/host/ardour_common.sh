# Shared by the Ardour checks, sourced once they have set `src` (the source folder) and `build` (the build
# folder): the tools they need, a work folder of their own, the plug-in's bundle where Ardour looks for it, a
# private Ardour configuration and a headless session run that survives Ardour's own export crashes.
#   ardour_require TOOL...   exit status 77 (skipped) unless every tool is installed ("scanner": Ardour's
#                            VST3 scanner)
#   ardour_work              `work`, a temporary folder, and `session`, the session folder in it; at the end
#                            the script's own `stop_processes` (when it defines one) ends what it started,
#                            and the folder goes (TEMBRIO_KEEP=1 keeps it and prints its path)
#   ardour_vst3_bundle       the VST3 bundle in $work/vst3, on VST3_PATH
#   ardour_lv2_bundle        the LV2 bundle in $work/lv2, on LV2_PATH with the system's specifications, and no
#                            VST3 or LADSPA plug-ins
#   ardour_config            a configuration for ardour7-lua under $work, TEMBRIO_PRESET the export preset
#   ardour_run SCRIPT MODE   one ardour7-lua run (below)
scanner=/usr/lib/ardour7/ardour-vst3-scanner
shared="$src/tests/host/ardour" # the session script, the test-signal generator and the float export preset

ardour_require() {
  local tool
  for tool in "$@"; do
    if [ "$tool" = scanner ]; then
      [ -x "$scanner" ] && continue
      tool="$scanner"
    elif command -v "$tool" >/dev/null 2>&1; then
      continue
    fi
    echo "SKIP: $tool missing (Debian packages ardour, python3, xvfb, x11-utils, xdotool, imagemagick)"
    exit 77
  done
}

ardour_work() {
  work="$(mktemp -d)"
  session="$work/sesja"
  trap ardour_cleanup EXIT
  trap 'exit 1' INT TERM HUP
}
ardour_cleanup() {
  if declare -F stop_processes >/dev/null; then stop_processes; fi
  if [ -n "${TEMBRIO_KEEP:-}" ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi
}

ardour_vst3_bundle() {
  mkdir -p "$work/vst3"
  cp -r "$build/Tembrio.vst3" "$work/vst3/"
  # Ardour trusts the scanner's cache only when it is newer than the module; the cache's time has whole
  # seconds, so the module's copy is dated a minute back.
  find "$work/vst3" -exec touch -d "@$(($(date +%s) - 60))" {} +
  export VST3_PATH="$work/vst3"
}

ardour_lv2_bundle() {
  mkdir -p "$work/lv2"
  cp -r "$build/Tembrio.lv2" "$work/lv2/"
  export LV2_PATH="$work/lv2:/usr/lib/lv2" VST3_PATH="$work/none" LADSPA_PATH="$work/none"
}

# A configuration under $work that shows the Dummy backend, with the test-signal generator and the 32-bit
# float export preset of tests/host/ardour installed; the session script finds the preset by its id.
ardour_config() {
  mkdir -p "$work/config/ardour7/scripts" "$work/config/ardour7/export" "$work/cache"
  cp "$shared/generator.lua" "$work/config/ardour7/scripts/tembrio_generator.lua"
  cp "$shared/float.preset" "$work/config/ardour7/export/tembrio-float.preset"
  cat >"$work/config/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
XML
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  TEMBRIO_PRESET=$(sed -n 's/.*ExportPreset id="\([^"]*\)".*/\1/p' "$shared/float.preset")
  export TEMBRIO_PRESET
}

# ardour_run SCRIPT MODE: runs the ardour7-lua script with TEMBRIO_MODE=MODE, TEMBRIO_SESSION=$session and
# TEMBRIO_SECONDS=4 (other settings through the environment), on the saved session when there is one; its
# output is shown and kept in $work/MODE.log. Ardour 7's own export in ardour7-lua now and then corrupts its heap and dies from SIGABRT or
# SIGSEGV (during the export, or when the session is saved or closed after it); it does the same in about
# half of the runs of a session with an empty track and no plug-in at all. A run that dies from a signal is
# therefore made again from the same starting point, up to 8 times. A timeout or a failed assertion in the
# script fails at once, and every check after it runs on the output of a clean run.
ardour_run() {
  local script="$1" mode="$2" before="$work/sesja-przed-$2" attempt status
  if [ -d "$session" ]; then cp -a "$session" "$before"; fi
  for attempt in 1 2 3 4 5 6 7 8; do
    rm -rf "$session"
    if [ -d "$before" ]; then cp -a "$before" "$session"; fi
    set +e
    TEMBRIO_MODE="$mode" TEMBRIO_SESSION="$session" TEMBRIO_SECONDS=4 timeout 600 ardour7-lua "$script" 2>&1 |
      grep -v "^\[WARNING\]: Falling back" >"$work/$mode.log"
    status=${PIPESTATUS[0]}
    set -e
    cat "$work/$mode.log"
    [ "$status" -eq 0 ] && return 0
    if [ "$status" -le 128 ] || [ "$status" -eq 124 ]; then
      echo "ardour7-lua ($mode) failed with status $status"
      return 1
    fi
    echo "ardour7-lua ($mode) died from signal $((status - 128)) (attempt $attempt of 8); running it again"
  done
  return 1
}
