#!/usr/bin/env bash
# Speed of opening a copybook whose record type (a segment group) has many
# columns: readCobol opens the FDD file, names COLUMNS columns and reads an
# empty data file; GnuCOBOL checks the syntax of a program with the same
# copybook (cobc -fsyntax-only). The time of both should grow in step with
# the columns (it grew with their square before: 2.8 s at 50,000 columns,
# 12.9 s at 100,000).
#   bench/cobol_copybook_bench.sh [COLUMNS]      (default 50000, at most 99997)
# BUILD_DIR (default build) holds bin/dravik-run. Each timing is the best of
# REPEAT runs (default 3). Prints the seconds and the ratio readCobol / cobc.
set -euo pipefail
cd "$(dirname "$0")/.."
columns=${1:-50000}
repeat=${REPEAT:-3}
build=${BUILD_DIR:-build}
run="$build/bin/dravik-run"
[ -x "$run" ] || { echo "bench: $run not found (build first)" >&2; exit 1; }
command -v cobc >/dev/null || { echo "bench: cobc is needed (package gnucobol3)" >&2; exit 1; }
cmake --build "$build" --target cobolaccess DravikOracle >/dev/null
run=$(realpath "$run")

work=$(mktemp -d /tmp/dravik-bench-copybook.XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"

{
  echo "       01  REC."
  echo "           05  REC-TYPE      PIC X."
  echo "           05  COMMON-AREA   PIC X(10)."
  echo "           05  G1 REDEFINES COMMON-AREA."
  for i in $(seq 1 $((columns - 1))); do echo "               10  F$i  PIC X."; done
} > rec.cpy
: > data.dat
cat > t.fdd <<'FDD'
data = data.dat
organization = fixed
alphabet = ascii
copybook = rec.cpy
segment-field = REC-TYPE
segment = A : G1
FDD
cat > t.xml <<'XML'
<document fileVersion='4.11'>
<readCobol version='3.22' fileName='t.fdd'/>
</document>
XML
cat > prog.cob <<'COB'
       IDENTIFICATION DIVISION.
       PROGRAM-ID. P.
       DATA DIVISION.
       WORKING-STORAGE SECTION.
       COPY "rec.cpy".
       PROCEDURE DIVISION.
           STOP RUN.
COB

best() {
  local b=""
  for _ in $(seq "$repeat"); do
    /usr/bin/time -f "%e" -o time.txt "$@" >/dev/null 2>&1
    s=$(tail -1 time.txt)
    if [ -z "$b" ] || awk "BEGIN{exit !($s < $b)}"; then b=$s; fi
  done
  echo "$b"
}
cobol=$(best cobc -fsyntax-only prog.cob)
dravik=$(best "$run" --discard --log-level 1 --no-progress t.xml)
ratio=$(awk "BEGIN{if ($cobol > 0) printf \"%.2f\", $dravik / $cobol; else printf \"-\"}")
printf '%-40s %8s %8s\n' "copybook of $columns columns" seconds "x cobc"
printf '%-40s %8s %8s\n' "cobc -fsyntax-only" "$cobol" "1.00"
printf '%-40s %8s %8s\n' "readCobol open (dravik-run --discard)" "$dravik" "$ratio"
