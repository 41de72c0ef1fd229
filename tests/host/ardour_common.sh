# Shared by the Ardour checks (sourced): a private Ardour configuration and a headless session run that
# survives Ardour's own export crashes. The caller sets `work` (a temporary folder) and `session` (the
# session folder) first.

# A configuration under $work that shows the Dummy backend, with the test-signal generator and the 32-bit
# float export preset of tests/host/ardour installed.
ardour_config() {
  local shared="$1"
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
