#!/usr/bin/env bash
# Loads the same 1,000,000 mixed rows into an empty unlogged table with psql's
# \copy and with dravik-run's upsertPostgre (COPY, prepared blocks, text
# batches) and prints each time as a ratio to psql's. Each load runs RUNS
# times into a fresh table; the best time counts (the machine may be busy).
# Then the COPY load again into a table that refuses rows named BAD, once
# with clean rows and once with 100 BAD rows spread evenly (errorMode 1: the
# refused blocks are run again in parts), the second as a ratio to the first.
#   bench/postgres_writer_bench.sh [BUILD_DIR] [ROWS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
rows=${2:-1000000}
runs=${3:-3}
run="$build/bin/dravik-run"
[ -x "$run" ] || { echo "bench: $run not found (build first)" >&2; exit 1; }

work=$(mktemp -d /tmp/dravik-pgw-bench.XXXXXX)
info="$work/server.env"
cleanup() { bash scripts/pg-stop.sh "$info" >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT
bash scripts/pg-start.sh "$info" >/dev/null
set -a; . "$info"; set +a

psql_() { "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$PGHOST" -p "$PGPORT" -U "$PGUSER" -d "$PGDATABASE" "$@"; }

# Mixed rows: integers, numbers, plain and quoted texts, commas, quotes, empty.
csv="$work/rows.csv"
awk -v n="$rows" 'BEGIN {
  print "id:integer,name,amount:number,note,qty:integer"
  for (i = 1; i <= n; i++) {
    note = (i % 7 == 0) ? "\"with, comma and \"\"quote\"\"\"" : (i % 5 == 0 ? "" : "note " i)
    printf "%d,customer %d,%.4f,%s,%d\n", i, i % 9973, (i * 37 % 100000) / 7.0, note, i % 1000
  }
}' > "$csv"

# The same rows with every 10,000th row named BAD.
bad_csv="$work/bad-rows.csv"
awk -F, -v OFS=, 'NR > 1 && (NR - 1) % 10000 == 5000 { sub(/^[0-9]+,customer [0-9]+/, $1 ",BAD") } { print }' "$csv" > "$bad_csv"
bad_rows=$(grep -c ',BAD,' "$bad_csv")

table_check=
fresh() { psql_ -c "DROP TABLE IF EXISTS bench; CREATE UNLOGGED TABLE bench (id int, name text $table_check, amount float8, note text, qty bigint)" 2>/dev/null; }
seconds() { local start end; start=$(date +%s.%N); "$@"; end=$(date +%s.%N); echo "$end - $start" | bc; }
# best NAME COMMAND...: the least time of RUNS loads into a fresh table each.
best() {
  local name=$1 t b=
  shift
  for _ in $(seq "$runs"); do
    fresh
    t=$(seconds "$@")
    [ -n "${BENCH_VERBOSE:-}" ] && echo "  $name: $t s" >&2
    check "$name"
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}
expected=$rows
check() { local n; n=$(psql_ -A -t -c "SELECT count(*) FROM bench"); [ "$n" = "$expected" ] || { echo "bench: $1 stored $n rows, not $expected" >&2; exit 1; }; }

document() { # operation block
  cat > "$work/load.xml" <<XML
<document fileVersion='4.11'>
  <upsertPostgre version='2.46' rowSetBufferSize='$2' operation='$1' host='\${PGHOST}' port='\${PGPORT}' db='\${PGDATABASE}' login='\${PGUSER}' password='\${PGPASSWORD}' ep='0' table='bench'>
  <keyCols></keyCols>
  <updateCols></updateCols>
</upsertPostgre>
</document>
XML
}

t_psql=$(best psql psql_ -c "\\copy bench FROM '$csv' CSV HEADER")
printf '%-34s %8.2f s  1.00\n' "psql \\copy" "$t_psql"

for load in "0 10000 COPY (operation 0, block 10000)" "2 1000 prepared (operation 2, block 1000)" \
            "3 1000 text (operation 3, block 1000)"; do
  set -- $load
  op=$1 block=$2; shift 2
  document "$op" "$block"
  t=$(best "operation $op" "$run" --log-level 1 --no-progress --discard -i "$csv" "$work/load.xml")
  printf '%-34s %8.2f s  %.2f\n' "$*" "$t" "$(echo "$t / $t_psql" | bc -l)"
done

table_check="CHECK (name <> 'BAD')"
document 0 10000
t_clean=$(best "checked, clean" "$run" --log-level 1 --no-progress --discard -i "$csv" "$work/load.xml")
printf '%-34s %8.2f s  %.2f\n' "COPY into a checked table, clean" "$t_clean" "$(echo "$t_clean / $t_psql" | bc -l)"
expected=$((rows - bad_rows))
t_bad=$(best "checked, bad rows" "$run" --log-level 1 --no-progress --discard -i "$bad_csv" "$work/load.xml")
printf '%-34s %8.2f s  %.2f (%.2f of the clean run)\n' "... with $bad_rows bad rows" "$t_bad" \
  "$(echo "$t_bad / $t_psql" | bc -l)" "$(echo "$t_bad / $t_clean" | bc -l)"
