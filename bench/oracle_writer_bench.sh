#!/usr/bin/env bash
# Loads the same CSV rows into an empty stand-in table with upsertOCI
# (rowBuffer 1000) through dravik-run and with the sqlite3 shell's .import
# inside one transaction, and prints the times as a ratio. Each load runs
# RUNS times into a fresh database; the best time counts.
#   bench/oracle_writer_bench.sh [ROWS] [RUNS]     (default 1000000 3)
# BUILD_DIR (default build) holds bin/dravik-run and oracle/libclntsh.so.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/mixed_rows.sh
rows=${1:-1000000}
runs=${2:-3}
build=${BUILD_DIR:-build}
run="$build/bin/dravik-run"
[ -x "$run" ] || { echo "bench: $run not found (build first)" >&2; exit 1; }
[ -f "$build/oracle/libclntsh.so" ] || { echo "bench: $build/oracle/libclntsh.so not found (build first)" >&2; exit 1; }

work=$(mktemp -d /tmp/dravik-ociw-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
db=$work/bench.db

csv="$work/rows.csv"
mixed_rows "$rows" "$csv"

fresh() {
  rm -f "$db"
  sqlite3 "$db" <<'SQL'
CREATE TABLE oci_users (name TEXT PRIMARY KEY, password TEXT);
INSERT INTO oci_users VALUES ('bench', 'bench');
CREATE TABLE bench ("id" NUMBER(10), "name" VARCHAR2(40), "amount" BINARY_DOUBLE, "note" VARCHAR2(60), "qty" NUMBER(10));
SQL
}
check() {
  local n
  n=$(sqlite3 "$db" "SELECT count(*) FROM bench")
  [ "$n" = "$rows" ] || { echo "bench: $1 stored $n rows, not $rows" >&2; exit 1; }
}
seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N); echo "$end - $start" | bc; }
best() {
  local name=$1 t b=
  shift
  for _ in $(seq "$runs"); do
    fresh
    t=$(seconds "$@")
    check "$name"
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}

cat > "$work/load.xml" <<XML
<document fileVersion='4.11'>
  <upsertOCI version='3.01' connString='$db' user='bench' password='bench' operation='0' table='bench'>
  <keyCols></keyCols>
  <updateCols></updateCols>
</upsertOCI>
</document>
XML

sed "s/operation='0'/rowBuffer='10000' operation='0'/" "$work/load.xml" > "$work/load-10000.xml"

import() { sqlite3 "$db" -cmd "BEGIN" ".import --csv --skip 1 $csv bench" "COMMIT"; }
t_shell=$(best "sqlite3 .import" import)
t_writer=$(best upsertOCI "$run" --log-level 1 --no-progress --discard -i "$csv" "$work/load.xml")
t_large=$(best upsertOCI "$run" --log-level 1 --no-progress --discard -i "$csv" "$work/load-10000.xml")
printf '%-40s %8.2f s  1.00\n' "sqlite3 .import in one transaction" "$t_shell"
printf '%-40s %8.2f s  %.2f\n' "upsertOCI, rowBuffer 1000" "$t_writer" "$(echo "$t_writer / $t_shell" | bc -l)"
# Each block is committed: fewer, larger blocks show what the commits cost.
printf '%-40s %8.2f s  %.2f\n' "upsertOCI, rowBuffer 10000" "$t_large" "$(echo "$t_large / $t_shell" | bc -l)"
