#!/usr/bin/env bash
# Loads the same mixed rows into an empty unlogged table with psql's \copy and
# with dravik-run's upsertPostgre (CSV and binary COPY, prepared blocks, text
# batches), at each row count given, and prints each load's time as a ratio
# to psql's.
# Every round runs psql's \copy right before each load into a fresh table, so
# each load has its own reference on a busy machine; RUNS rounds (at least 5)
# give the median time, the median ratio and the spread of the ratios
# (lowest-highest), and the peak resident memory of dravik-run.
# "psql, a COPY per 10000 rows" is psql sending the same rows in one COPY
# command per 10,000 rows, as the writer does: what the server itself takes
# for that many commands (on PostgreSQL 15 each COPY command ends with about a
# millisecond of its own). The COPY with blocks of 100,000 rows shows the
# writer where that cost is small.
# Then the COPY load again into a table that refuses rows named BAD, once with
# clean rows and once with a bad row per 10,000 (errorMode 1: the refused
# blocks are run again in parts), the second also as a ratio to the first.
# Last, the keyed operations (update 4, upsert 6, delete 8, blocks of 1,000)
# on a table that holds the rows already, each against the path an expert
# types: psql's \copy into a temporary table, then one UPDATE ... FROM,
# INSERT ... ON CONFLICT or DELETE ... USING; alternated the same way, at
# each count of KEYED_ROWS (an environment variable; empty: none).
#   bench/postgres_writer_bench.sh [BUILD_DIR] [ROWS[,ROWS...]] [RUNS]
# (defaults: build, 1000000,4000000, 5; KEYED_ROWS=200000,2000000; ROWS 0:
# the keyed operations only)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/mixed_rows.sh
build=$(cd "${1:-build}" && pwd)
row_counts=${2:-1000000,4000000}
runs=${3:-5}
[ "$runs" -ge 5 ] || runs=5
run="$build/bin/dravik-run"
[ -x "$run" ] || { echo "bench: $run not found (build first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is needed (package time)" >&2; exit 1; }

work=$(mktemp -d /tmp/dravik-pgw-bench.XXXXXX)
info="$work/server.env"
cleanup() { bash scripts/pg-stop.sh "$info" >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT
bash scripts/pg-start.sh "$info" >/dev/null
set -a; . "$info"; set +a

psql=("$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$PGHOST" -p "$PGPORT" -U "$PGUSER" -d "$PGDATABASE")
psql_() { "${psql[@]}" "$@"; }

table_check=
fresh() { psql_ -c "DROP TABLE IF EXISTS bench; CREATE UNLOGGED TABLE bench (id int, name text $table_check, amount float8, note text, qty bigint)" 2>/dev/null; }
expected=0
check() { local n; n=$(psql_ -A -t -c "SELECT count(*) FROM bench"); [ "$n" = "$expected" ] || { echo "bench: $1 stored $n rows, not $expected" >&2; exit 1; }; }

# timed NAME COMMAND...: runs the command into a fresh table; prints
# "seconds kilobytes" (peak resident memory of the command).
timed() {
  local name=$1 start end
  shift
  fresh
  start=$(date +%s.%N)
  /usr/bin/time -o "$work/time.txt" -f '%M' "$@"
  end=$(date +%s.%N)
  check "$name"
  echo "$(echo "$end - $start" | bc) $(tail -n 1 "$work/time.txt")"
}

# summary NAME: the median time, median ratio, ratio spread and peak memory of
# the samples in $work/NAME ("seconds ratio kilobytes" lines).
summary() {
  local t r
  t=$(sort -n -k1 "$work/s.$1" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
  r=$(sort -n -k2 "$work/s.$1" | awk '{ r[NR] = $2 } END { printf "%.2f (%.2f-%.2f)", r[int((NR + 1) / 2)], r[1], r[NR] }')
  awk -v name="$2" -v t="$t" -v r="$r" '$3 > m { m = $3 } END { printf "%-44s %8.2f s  %s  %7.1f MB\n", name, t, r, m / 1024 }' "$work/s.$1"
}

document() { # operation block [keys]
  cat > "$work/load.xml" <<XML
<document fileVersion='4.11'>
  <upsertPostgre version='2.46' rowSetBufferSize='$2' operation='$1' host='\${PGHOST}' port='\${PGPORT}' db='\${PGDATABASE}' login='\${PGUSER}' password='\${PGPASSWORD}' ep='0' table='bench'>
  <keyCols>${3:-}</keyCols>
  <updateCols></updateCols>
</upsertPostgre>
</document>
XML
}

# dravik-run's load of the document with the rows of a file.
printf '#!/bin/sh\nexec "%s" --log-level 1 --no-progress --discard -i "$1" "%s"\n' "$run" "$work/load.xml" > "$work/dravik"
chmod +x "$work/dravik"

loads=("0 10000 COPY (operation 0, block 10000)" "0 100000 COPY (operation 0, block 100000)"
       "1 10000 binary COPY (operation 1, block 10000)" "1 100000 binary COPY (operation 1, block 100000)"
       "2 1000 prepared (operation 2, block 1000)"
       "3 1000 text (operation 3, block 1000)")

for rows in ${row_counts//,/ }; do
  [ "$rows" -gt 0 ] || continue
  csv="$work/rows.csv"
  mixed_rows "$rows" "$csv"
  # The same rows with every 10,000th row named BAD.
  bad_csv="$work/bad-rows.csv"
  awk -F, -v OFS=, 'NR > 1 && (NR - 1) % 10000 == 5000 { sub(/^[0-9]+,customer [0-9]+/, $1 ",BAD") } { print }' "$csv" > "$bad_csv"
  bad_rows=$(grep -c ',BAD,' "$bad_csv" || true) # none below 5,000 rows
  # psql's script of one \copy per 10,000 rows.
  mkdir -p "$work/parts"
  tail -n +2 "$csv" | split -l 10000 -a 4 - "$work/parts/part."
  for part in "$work"/parts/part.*; do echo "\\copy bench FROM '$part' CSV"; done > "$work/parts.sql"

  rm -f "$work"/s.*
  for round in $(seq "$runs"); do
    table_check=
    expected=$rows
    for i in "${!loads[@]}"; do
      set -- ${loads[$i]}
      document "$1" "$2"
      tm=$(timed psql "${psql[@]}" -c "\\copy bench FROM '$csv' CSV HEADER")
      read -r t_psql m_psql <<< "$tm"
      echo "$t_psql 1 $m_psql" >> "$work/s.psql"
      if [ "$i" = 0 ]; then
        tm=$(timed "psql, a COPY per 10000 rows" "${psql[@]}" -f "$work/parts.sql")
        read -r t m <<< "$tm"
        echo "$t $(echo "$t / $t_psql" | bc -l) $m" >> "$work/s.parts"
      fi
      tm=$(timed "operation $1" "$work/dravik" "$csv")
      read -r t m <<< "$tm"
      echo "$t $(echo "$t / $t_psql" | bc -l) $m" >> "$work/s.load$i"
      [ -n "${BENCH_VERBOSE:-}" ] && echo "  $rows rows, round $round, operation $1: $t s, psql $t_psql s" >&2
    done
    table_check="CHECK (name <> 'BAD')"
    document 0 10000
    tm=$(timed psql "${psql[@]}" -c "\\copy bench FROM '$csv' CSV HEADER")
    read -r t_psql m_psql <<< "$tm"
    tm=$(timed "checked, clean" "$work/dravik" "$csv")
    read -r t_clean m <<< "$tm"
    echo "$t_clean $(echo "$t_clean / $t_psql" | bc -l) $m" >> "$work/s.clean"
    expected=$((rows - bad_rows))
    tm=$(timed "checked, bad rows" "$work/dravik" "$bad_csv")
    read -r t m <<< "$tm"
    echo "$t $(echo "$t / $t_clean" | bc -l) $m" >> "$work/s.bad"
  done

  echo "$rows rows, $runs rounds: median time, median ratio to psql (lowest-highest), peak memory"
  summary psql "psql \\copy"
  summary parts "psql, a COPY per 10000 rows"
  for i in "${!loads[@]}"; do
    set -- ${loads[$i]}
    shift 2
    summary "load$i" "$*"
  done
  summary clean "COPY into a checked table, clean"
  summary bad "... with $bad_rows bad rows (ratio to clean)"
  rm -rf "$work/parts"
done

# The keyed operations against the expert's temporary-table path.
keyed() { # operation csv: the expert's script
  local stmt
  case $1 in
    4) stmt="UPDATE bench t SET name = v.name, amount = v.amount, note = v.note, qty = v.qty FROM v WHERE t.id = v.id" ;;
    6) stmt="INSERT INTO bench SELECT * FROM v ON CONFLICT (id) DO UPDATE SET name = excluded.name, amount = excluded.amount, note = excluded.note, qty = excluded.qty" ;;
    8) stmt="DELETE FROM bench t USING v WHERE t.id = v.id" ;;
  esac
  printf '%s\n' "BEGIN;" "CREATE TEMP TABLE v (LIKE bench) ON COMMIT DROP;" "\\copy v FROM '$2' CSV HEADER" "$stmt;" "COMMIT;"
}
# keyed_timed NAME COMMAND...: as timed, into a keyed table holding the rows.
keyed_timed() {
  local name=$1 start end
  shift
  psql_ -c "DROP TABLE IF EXISTS bench; CREATE UNLOGGED TABLE bench (id int PRIMARY KEY, name text, amount float8, note text, qty bigint)" 2>/dev/null
  psql_ -c "\\copy bench FROM '$csv' CSV HEADER"
  psql_ -c "VACUUM ANALYZE bench" 2>/dev/null
  start=$(date +%s.%N)
  /usr/bin/time -o "$work/time.txt" -f '%M' "$@"
  end=$(date +%s.%N)
  check "$name"
  echo "$(echo "$end - $start" | bc) $(tail -n 1 "$work/time.txt")"
}
keyed_loads=("4 1000 update (operation 4, block 1000)" "6 1000 upsert (operation 6, block 1000)"
             "8 1000 delete (operation 8, block 1000)")
keyed_counts=${KEYED_ROWS-200000,2000000}
for rows in ${keyed_counts//,/ }; do
  csv="$work/keyed-rows.csv"
  mixed_rows "$rows" "$csv"
  rm -f "$work"/s.*
  for round in $(seq "$runs"); do
    for i in "${!keyed_loads[@]}"; do
      set -- ${keyed_loads[$i]}
      [ "$1" = 8 ] && expected=0 || expected=$rows
      keyed "$1" "$csv" > "$work/expert.sql"
      tm=$(keyed_timed "expert $1" "${psql[@]}" -f "$work/expert.sql")
      read -r t_expert m_expert <<< "$tm"
      echo "$t_expert 1 $m_expert" >> "$work/s.expert$i"
      document "$1" "$2" "<s>id</s>"
      tm=$(keyed_timed "operation $1" "$work/dravik" "$csv")
      read -r t m <<< "$tm"
      echo "$t $(echo "$t / $t_expert" | bc -l) $m" >> "$work/s.keyed$i"
      [ -n "${BENCH_VERBOSE:-}" ] && echo "  $rows keyed rows, round $round, operation $1: $t s, expert $t_expert s" >&2
    done
  done
  echo "$rows keyed rows, $runs rounds: median time, median ratio to the expert's path (lowest-highest), peak memory"
  for i in "${!keyed_loads[@]}"; do
    set -- ${keyed_loads[$i]}
    summary "expert$i" "expert's path for operation $1"
    shift 2
    summary "keyed$i" "$*"
  done
done
