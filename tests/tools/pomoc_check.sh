#!/usr/bin/env bash
# The renderer's help on every request a user may make: --pomoc, -h and --help (in either mode, wherever on
# the line) print the same text on the standard output with status 0 and write no file; a misspelt option
# is an error (status 1) that points to the help.
#   pomoc_check.sh TEMBRIO
set -euo pipefail
tembrio="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

"$tembrio" --pomoc >"$work/pomoc.txt"
grep -q "^Użycie: tembrio" "$work/pomoc.txt" || fail "--pomoc prints no usage"
grep -q -- "-h, --help, --pomoc" "$work/pomoc.txt" || fail "the help does not name its options"
while IFS= read -r line; do
  read -ra args <<<"$line"
  set +e
  (cd "$work" && "$tembrio" "${args[@]}") >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  set -e
  [ "$status" -eq 0 ] || fail "tembrio $line: status $status ($(cat "$work/err.txt"))"
  cmp -s "$work/out.txt" "$work/pomoc.txt" || fail "tembrio $line: not the help text"
  [ ! -s "$work/err.txt" ] || fail "tembrio $line: wrote to the error output"
  [ ! -e "$work/x.wav" ] && [ ! -e "$work/x.png" ] || fail "tembrio $line: wrote a file"
  echo "ok   tembrio $line"
done <<'EOF2'
--help
-h
--pomoc
--demo x.wav --help
--styl rock --help --demo x.wav
--okno x.png --help
--okno x.png --skala 2 -h
EOF2

set +e
"$tembrio" --hepl >"$work/out.txt" 2>"$work/err.txt"
status=$?
set -e
[ "$status" -eq 1 ] || fail "tembrio --hepl: status $status"
grep -q "nieznana opcja --hepl (pomoc: tembrio --pomoc)" "$work/err.txt" ||
  fail "tembrio --hepl: $(cat "$work/err.txt")"
echo "ok   tembrio --hepl is refused"
