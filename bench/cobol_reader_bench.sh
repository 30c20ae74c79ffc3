#!/usr/bin/env bash
# Speed of readCobol against a GnuCOBOL program on the same file: ROWS records
# of mixed usages (characters, zoned, signed zoned, packed, big-endian binary,
# COMP-5, OCCURS), written by a COBOL program; then read by dravik-run
# --discard with readCobol, and by a COBOL program that reads every record and
# DISPLAYs all its fields into /dev/null. Then the same for ROWS variable-length
# records behind record descriptor words, each with a table whose size a
# field gives (OCCURS 0 TO 8 DEPENDING ON), as GnuCOBOL writes RECORD VARYING
# files with COB_VARSEQ_FORMAT=0; goal there: readCobol below 0.5 of the COBOL
# program's time, its memory (largest resident size) the same for any ROWS.
#   bench/cobol_reader_bench.sh [ROWS]      (default 1000000)
# BUILD_DIR (default build) holds bin/dravik-run. Each timing is the best of
# REPEAT runs (default 3). Prints the seconds, the ratio readCobol / COBOL and
# the largest resident size of each (MB).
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
# The divisions of a program up to its WORKING-STORAGE: PROGRAM-ID, the data
# file, the FD entry and the copybook of its record.
prelude() {
  cat <<COB
       IDENTIFICATION DIVISION.
       PROGRAM-ID. $1.
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT F ASSIGN TO "$2" ORGANIZATION SEQUENTIAL.
       DATA DIVISION.
       FILE SECTION.
       $3.
       COPY "$4".
COB
}
{ prelude W bench.dat "FD F" rec.cpy; cat <<COB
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
} > write.cob
{ prelude R bench.dat "FD F" rec.cpy; cat <<'COB'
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
} > read.cob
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

# Seconds of the best of $repeat runs; the largest resident size (MB) of
# them in $work/rss.txt.
measure() {
  local best="" rss=0
  for _ in $(seq "$repeat"); do
    /usr/bin/time -f "%e %M" -o time.txt "$@" >/dev/null
    read -r s kb < <(tail -1 time.txt)
    if [ -z "$best" ] || awk "BEGIN{exit !($s < $best)}"; then best=$s; fi
    [ "$kb" -gt "$rss" ] && rss=$kb
  done
  echo $((rss / 1024)) > rss.txt
  echo "$best"
}

cat bench.dat >/dev/null # warm the cache
ratio() { awk "BEGIN{if ($2 > 0) printf \"%.2f\", $1 / $2; else printf \"-\"}"; }
# The COBOL program $2 and readCobol on $3 timed, their seconds, ratio and
# memory printed under the title $1.
compare() {
  local cobol cobol_rss dravik dravik_rss
  cobol=$(measure "$2")
  cobol_rss=$(cat rss.txt)
  dravik=$(measure "$run" --discard --log-level 1 --no-progress "$3")
  dravik_rss=$(cat rss.txt)
  printf '%-40s %8s %8s %8s\n' "$1" seconds "x COBOL" "MB"
  printf '%-40s %8s %8s %8s\n' "GnuCOBOL READ + DISPLAY > /dev/null" "$cobol" "1.00" "$cobol_rss"
  printf '%-40s %8s %8s %8s\n' "readCobol (dravik-run --discard)" "$dravik" "$(ratio "$dravik" "$cobol")" "$dravik_rss"
}
compare "$rows records, 12 columns, $size bytes" ./read bench.xml

# Variable-length records: a descriptor word, a count and as many
# occurrences as it gives (0 to 8), then nothing more.
cat > var.cpy <<'COB'
       01  VREC.
           05  V-ID         PIC 9(9).
           05  V-NAME       PIC X(12).
           05  V-AMOUNT     PIC S9(7)V99 COMP-3.
           05  V-COUNT      PIC 9.
           05  V-LINE       OCCURS 0 TO 8 TIMES DEPENDING ON V-COUNT.
               10  V-CODE   PIC X(4).
               10  V-QTY    PIC S9(5) COMP-3.
COB
{ prelude VW var.dat "FD F RECORD VARYING FROM 1 TO 90 DEPENDING ON RL" var.cpy; cat <<COB
       WORKING-STORAGE SECTION.
       01  I                PIC 9(9) COMP.
       01  K                PIC 9(4) COMP.
       01  RL               PIC 9(4) COMP.
       PROCEDURE DIVISION.
           OPEN OUTPUT F
           PERFORM VARYING I FROM 1 BY 1 UNTIL I > $rows
               MOVE I TO V-ID
               MOVE "line items" TO V-NAME
               COMPUTE V-AMOUNT = I * 1.25 - 500000
               COMPUTE V-COUNT = FUNCTION MOD(I, 9)
               PERFORM VARYING K FROM 1 BY 1 UNTIL K > V-COUNT
                   MOVE "C123" TO V-CODE(K)
                   COMPUTE V-QTY(K) = K * 7 - 20
               END-PERFORM
               MOVE LENGTH OF VREC TO RL
               WRITE VREC
           END-PERFORM
           CLOSE F
           STOP RUN.
COB
} > varwrite.cob
{ prelude VR var.dat "FD F RECORD VARYING FROM 1 TO 90" var.cpy; cat <<'COB'
       WORKING-STORAGE SECTION.
       01  EOF-FLAG         PIC X VALUE "N".
       01  K                PIC 9(4) COMP.
       PROCEDURE DIVISION.
           OPEN INPUT F
           PERFORM UNTIL EOF-FLAG = "Y"
               READ F
                   AT END MOVE "Y" TO EOF-FLAG
                   NOT AT END
                       DISPLAY V-ID "," V-NAME "," V-AMOUNT "," V-COUNT
                           WITH NO ADVANCING
                       PERFORM VARYING K FROM 1 BY 1 UNTIL K > V-COUNT
                           DISPLAY "," V-CODE(K) "," V-QTY(K)
                               WITH NO ADVANCING
                       END-PERFORM
                       DISPLAY " "
               END-READ
           END-PERFORM
           CLOSE F
           STOP RUN.
COB
} > varread.cob
cat > var.fdd <<'FDD'
data = var.dat
organization = variable
rdw-adjustment = 4
variable-size-occurs = yes
alphabet = ascii
copybook = var.cpy
FDD
sed 's/bench.fdd/var.fdd/' bench.xml > var.xml

echo "Writing $rows variable-length records..."
cobc -x -O2 -o varwrite varwrite.cob
cobc -x -O2 -o varread varread.cob
export COB_VARSEQ_FORMAT=0
./varwrite
vsize=$(stat -c %s var.dat)
cat var.dat >/dev/null
echo
compare "$rows variable records, 20 columns, $vsize bytes" ./varread var.xml
