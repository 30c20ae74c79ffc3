#!/usr/bin/env bash
# Speed and memory of the Postgres reader against psql's COPY, on one private
# server and one table.
#   bench/postgres_reader_bench.sh [ROWS]      (default 1000000)
# BUILD_DIR (default build) holds bin/dravik-run. Each timing is the best of
# REPEAT runs (default 3). Prints the seconds and each one's ratio to psql,
# then the peak resident memory of operation 1 over ROWS and 4 x ROWS rows.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
repeat=${REPEAT:-3}
build=${BUILD_DIR:-build}
run="$build/bin/dravik-run"
[ -x "$run" ] || { echo "bench: $run not found (build first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is needed (package time)" >&2; exit 1; }

work=$(mktemp -d /tmp/dravik-bench-pg.XXXXXX)
info=$work/server.env
trap 'bash scripts/pg-stop.sh "$info"; rm -rf "$work"' EXIT
bash scripts/pg-start.sh "$info" >/dev/null
set -a
# shellcheck disable=SC1090
source "$info"
set +a
psql_() { "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 "$@"; }

echo "Filling bench_rows with $rows rows..."
psql_ <<SQL
CREATE TABLE bench_rows (
  i4 int4, i8 int8, f8 float8, num numeric(12, 3), txt text, vc varchar(40),
  d date, ts timestamp, b bool
);
INSERT INTO bench_rows
SELECT g, g * 1000003::int8, g / 7.0, (g % 100000) / 1000.0 + 12345,
       'text value ' || g, 'v' || (g % 9973), DATE '1990-01-01' + g % 20000,
       TIMESTAMP '2000-01-01' + g * INTERVAL '37 seconds', g % 3 = 0
FROM generate_series(1, $rows) g;
VACUUM ANALYZE bench_rows;
SQL

columns="i4, i8, f8, num, txt, vc, d, ts, b"
query="SELECT $columns FROM bench_rows"
query4="SELECT $columns FROM bench_rows, generate_series(1, 4) AS k"

document() { # operation binary sql file
  cat > "$4" <<XML
<DravikDocument fileVersion='4.11'>
  <Postgres version='4.02' operation='$1' binary='$2' host='\${PGHOST}' port='\${PGPORT}' db='\${PGDATABASE}' login='\${PGUSER}' password='\${PGPASSWORD}' ep='0'>
<sql>$3</sql>
</Postgres>
</DravikDocument>
XML
}
document 0 1 "$query" "$work/op0-binary.xml"
document 0 0 "$query" "$work/op0-text.xml"
document 1 1 "$query" "$work/op1-binary.xml"
document 1 1 "$query4" "$work/op1-binary-4x.xml"

# Seconds and peak kilobytes of the best of $repeat runs: "seconds kb".
measure() {
  local best="" kb=""
  for _ in $(seq "$repeat"); do
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
    read -r s m < "$work/time"
    if [ -z "$best" ] || awk "BEGIN{exit !($s < $best)}"; then best=$s; kb=$m; fi
  done
  echo "$best $kb"
}

psql_ -c "SELECT count(*) FROM bench_rows" >/dev/null # warm the cache
read -r t_psql _ < <(measure "$PG_BIN/psql" -X -q -c "COPY ($query) TO STDOUT")
read -r t_b0 _ < <(measure "$run" --discard --log-level 1 --no-progress "$work/op0-binary.xml")
read -r t_t0 _ < <(measure "$run" --discard --log-level 1 --no-progress "$work/op0-text.xml")
read -r t_b1 m1 < <(measure "$run" --discard --log-level 1 --no-progress "$work/op1-binary.xml")
read -r _ m4 < <(REPEAT=1 measure "$run" --discard --log-level 1 --no-progress "$work/op1-binary-4x.xml")

ratio() { awk "BEGIN{printf \"%.2f\", $1 / $2}"; }
printf '%-32s %8s %8s\n' "$rows rows, 9 columns" seconds "x psql"
printf '%-32s %8s %8s\n' "psql COPY TO STDOUT" "$t_psql" "1.00"
printf '%-32s %8s %8s\n' "Postgres operation 0, binary" "$t_b0" "$(ratio "$t_b0" "$t_psql")"
printf '%-32s %8s %8s\n' "Postgres operation 0, text" "$t_t0" "$(ratio "$t_t0" "$t_psql")"
printf '%-32s %8s %8s\n' "Postgres operation 1, binary" "$t_b1" "$(ratio "$t_b1" "$t_psql")"
echo
printf 'Operation 1 peak resident memory: %s kB over %s rows, %s kB over %s rows (%s x)\n' \
  "$m1" "$rows" "$m4" "$((rows * 4))" "$(ratio "$m4" "$m1")"
