#!/usr/bin/env bash
# Speed of readCobol against a GnuCOBOL program on the same file: ROWS records
# of mixed usages (characters, zoned, signed zoned, packed, big-endian binary,
# COMP-5, OCCURS), written by a COBOL program; then read by dravik-run
# --discard with readCobol, and by a COBOL program that reads every record and
# DISPLAYs all its fields into /dev/null.
#   bench/cobol_reader_bench.sh [ROWS]      (default 1000000)
# BUILD_DIR (default build) holds bin/dravik-run. Each timing is the best of
# REPEAT runs (default 3). Prints the seconds and the ratio readCobol / COBOL.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
repeat=${REPEAT:-3}
build=${BUILD_DIR:-build}
run="$build/bin/dravik-run"
[ -x "$run" ] || { echo "bench: $run not found (build first)" >&2; exit 1; }
command -v cobc >/dev/null || { echo "bench: cobc is needed (package gnucobol3)" >&2; exit 1; }
cmake --build "$build" --target cobolaccess DravikOracle >/dev/null
run=$(realpath "$run")

work=$(mktemp -d /tmp/dravik-bench-cobol.XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"

cat > rec.cpy <<'COB'
       01  REC.
           05  R-ID         PIC 9(9).
           05  R-NAME       PIC X(20).
           05  R-CODE       PIC X(4).
           05  R-AMOUNT     PIC S9(9)V99 COMP-3.
           05  R-QTY        PIC S9(7).
           05  R-RATE       PIC S9(3)V9(4) SIGN LEADING SEPARATE.
           05  R-COUNT      PIC S9(9) COMP.
           05  R-SMALL      PIC 9(4) COMP-5.
           05  R-MONTHS     PIC S9(5)V99 COMP-3 OCCURS 3.
COB
cat > write.cob <<COB
       IDENTIFICATION DIVISION.
       PROGRAM-ID. W.
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT F ASSIGN TO "bench.dat" ORGANIZATION SEQUENTIAL.
       DATA DIVISION.
       FILE SECTION.
       FD F.
       COPY "rec.cpy".
       WORKING-STORAGE SECTION.
       01  I                PIC 9(9) COMP.
       PROCEDURE DIVISION.
           OPEN OUTPUT F
           PERFORM VARYING I FROM 1 BY 1 UNTIL I > $rows
               MOVE I TO R-ID
               MOVE "customer name" TO R-NAME
               MOVE "AB12" TO R-CODE
               COMPUTE R-AMOUNT = I * 3.17 - 1000000
               COMPUTE R-QTY = 5000 - I
               COMPUTE R-RATE = FUNCTION MOD(I, 1000) / 7 - 70
               COMPUTE R-COUNT = I * 13 - 5000000
               COMPUTE R-SMALL = FUNCTION MOD(I, 9999)
               COMPUTE R-MONTHS(1) = FUNCTION MOD(I, 99999) / 3
               COMPUTE R-MONTHS(2) = 0 - FUNCTION MOD(I, 777)
               MOVE 12.5 TO R-MONTHS(3)
               WRITE REC
           END-PERFORM
           CLOSE F
           STOP RUN.
COB
cat > read.cob <<'COB'
       IDENTIFICATION DIVISION.
       PROGRAM-ID. R.
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT F ASSIGN TO "bench.dat" ORGANIZATION SEQUENTIAL.
       DATA DIVISION.
       FILE SECTION.
       FD F.
       COPY "rec.cpy".
       WORKING-STORAGE SECTION.
       01  EOF-FLAG         PIC X VALUE "N".
       PROCEDURE DIVISION.
           OPEN INPUT F
           PERFORM UNTIL EOF-FLAG = "Y"
               READ F
                   AT END MOVE "Y" TO EOF-FLAG
                   NOT AT END
                       DISPLAY R-ID "," R-NAME "," R-CODE ","
                           R-AMOUNT "," R-QTY "," R-RATE ","
                           R-COUNT "," R-SMALL "," R-MONTHS(1) ","
                           R-MONTHS(2) "," R-MONTHS(3)
               END-READ
           END-PERFORM
           CLOSE F
           STOP RUN.
COB
cat > bench.fdd <<'FDD'
data = bench.dat
organization = fixed
alphabet = ascii
copybook = rec.cpy
FDD
cat > bench.xml <<'XML'
<document fileVersion='4.11'>
<readCobol version='3.22' fileName='bench.fdd'/>
</document>
XML

echo "Writing $rows records..."
cobc -x -O2 -o write write.cob
cobc -x -O2 -o read read.cob
./write
size=$(stat -c %s bench.dat)

# Seconds of the best of $repeat runs.
measure() {
  local best=""
  for _ in $(seq "$repeat"); do
    /usr/bin/time -f "%e" -o time.txt "$@" >/dev/null
    s=$(tail -1 time.txt)
    if [ -z "$best" ] || awk "BEGIN{exit !($s < $best)}"; then best=$s; fi
  done
  echo "$best"
}

cat bench.dat >/dev/null # warm the cache
t_cobol=$(measure ./read)
t_dravik=$(measure "$run" --discard --log-level 1 --no-progress bench.xml)

ratio() { awk "BEGIN{if ($2 > 0) printf \"%.2f\", $1 / $2; else printf \"-\"}"; }
printf '%-40s %8s %8s\n' "$rows records, 12 columns, $size bytes" seconds "x COBOL"
printf '%-40s %8s %8s\n' "GnuCOBOL READ + DISPLAY > /dev/null" "$t_cobol" "1.00"
printf '%-40s %8s %8s\n' "readCobol (dravik-run --discard)" "$t_dravik" "$(ratio "$t_dravik" "$t_cobol")"
