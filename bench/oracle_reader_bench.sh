#!/usr/bin/env bash
# Speed of the OracleOCI reader through the OCI stand-in against the sqlite3
# shell reading the same table of the same database file into /dev/null.
#   bench/oracle_reader_bench.sh [ROWS]      (default 1000000)
# BUILD_DIR (default build) holds bin/dravik-run and oracle/libclntsh.so.
# Each timing is the best of REPEAT runs (default 3). PROFILE=1 also records
# a perf profile of one reader run and prints its top entries.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
repeat=${REPEAT:-3}
build=${BUILD_DIR:-build}
run="$build/bin/dravik-run"
[ -x "$run" ] || { echo "bench: $run not found (build first)" >&2; exit 1; }
[ -f "$build/oracle/libclntsh.so" ] || { echo "bench: $build/oracle/libclntsh.so not found (build first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is needed (package time)" >&2; exit 1; }

work=$(mktemp -d /tmp/dravik-bench-oci.XXXXXX)
trap 'rm -rf "$work"' EXIT
db=$work/bench.db

echo "Filling bench_rows with $rows rows..."
sqlite3 "$db" <<SQL
CREATE TABLE oci_users (name TEXT PRIMARY KEY, password TEXT);
INSERT INTO oci_users VALUES ('bench', 'bench');
CREATE TABLE bench_rows (
  id NUMBER(10), amount BINARY_DOUBLE, price NUMBER(12,3), txt VARCHAR2(40), code CHAR(4),
  d DATE, ts TIMESTAMP
);
WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE i < $rows)
INSERT INTO bench_rows
SELECT i, i / 7.0, (i % 100000) / 1000.0 + 12345, 'text value ' || i, printf('C%03d', i % 1000),
       date('1990-01-01', '+' || (i % 20000) || ' days') || ' 00:00:00',
       datetime('2000-01-01', '+' || (i * 37) || ' seconds')
FROM g;
SQL

columns="id, amount, price, txt, code, d, ts"
query="SELECT $columns FROM bench_rows"
cat > "$work/read.xml" <<XML
<document fileVersion='4.11'>
<OracleOCI version='3.02' connString='$db' user='bench' password='bench'>
<SQL>$query</SQL>
</OracleOCI>
</document>
XML

sed "s/<OracleOCI /<OracleOCI numIsFloat='1' /" "$work/read.xml" > "$work/read-float.xml"

# Seconds of the best of $repeat runs.
measure() {
  local best=""
  for _ in $(seq "$repeat"); do
    /usr/bin/time -f "%e" -o "$work/time" "$@" >/dev/null
    read -r s < "$work/time"
    if [ -z "$best" ] || awk "BEGIN{exit !($s < $best)}"; then best=$s; fi
  done
  echo "$best"
}

sqlite3 "$db" "SELECT count(*) FROM bench_rows" >/dev/null # warm the cache
t_shell=$(measure sqlite3 "$db" "$query")
t_reader=$(measure "$run" --discard --log-level 1 --no-progress "$work/read.xml")
t_float=$(measure "$run" --discard --log-level 1 --no-progress "$work/read-float.xml")

ratio() { awk "BEGIN{printf \"%.2f\", $1 / $2}"; }
printf '%-36s %8s %8s\n' "$rows rows, 7 columns" seconds "x shell"
printf '%-36s %8s %8s\n' "sqlite3 shell into /dev/null" "$t_shell" "1.00"
printf '%-36s %8s %8s\n' "OracleOCI, dravik-run --discard" "$t_reader" "$(ratio "$t_reader" "$t_shell")"
printf '%-36s %8s %8s\n' "OracleOCI numIsFloat (NUMBER binary)" "$t_float" "$(ratio "$t_float" "$t_shell")"

if [ -n "${PROFILE:-}" ] && command -v perf >/dev/null; then
  perf record -q -g -o "$work/perf.data" "$run" --discard --log-level 1 --no-progress "$work/read.xml" >/dev/null 2>&1
  perf report -q -i "$work/perf.data" --no-children --sort dso,symbol 2>/dev/null | grep -v '^$' | head -25
fi
