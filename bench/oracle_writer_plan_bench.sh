#!/usr/bin/env bash
# Times upsertOCI's first call on very wide inputs: the column plan (every
# input name checked against the keys and the input) for 20,000 to 1,000,000
# columns, through dravik-run and the OCI stand-in. The stand-in refuses a
# describe of more than 1,000 columns (ORA-01792, as Oracle does), so each
# run ends there (exit 1): the time is that of reading the CSV and planning.
# Linear planning keeps 10^6 columns to seconds; a plan that compares every
# name with every other took 1.2 s for 20,000 and 10.5 s for 50,000 columns
# and did not finish 10^6.
#   bench/oracle_writer_plan_bench.sh
# BUILD_DIR (default build) holds bin/dravik-run and oracle/libclntsh.so.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
run="$build/bin/dravik-run"
[ -x "$run" ] || { echo "bench: $run not found (build first)" >&2; exit 1; }
[ -f "$build/oracle/libclntsh.so" ] || { echo "bench: $build/oracle/libclntsh.so not found (build first)" >&2; exit 1; }

work=$(mktemp -d /tmp/dravik-bench-wide.XXXXXX)
trap 'rm -rf "$work"' EXIT
db=$work/wide.db
sqlite3 "$db" <<'SQL'
CREATE TABLE oci_users (name TEXT PRIMARY KEY, password TEXT);
INSERT INTO oci_users VALUES ('bench', 'bench');
CREATE TABLE wide (c0 NUMBER);
SQL
for operation in 0 1; do
  cat > "$work/load-$operation.xml" <<XML
<document fileVersion='4.11'>
<upsertOCI version='3.01' connString='$db' user='bench' password='bench' operation='$operation' table='wide'>
  <keyCols><s>c0</s></keyCols>
  <updateCols></updateCols>
</upsertOCI>
</document>
XML
done

printf '%-12s %-10s %10s\n' columns operation seconds
for n in 20000 50000 100000 1000000; do
  awk -v n="$n" 'BEGIN {
    for (i = 0; i < n; i++) printf "%sc%d", (i ? "," : ""), i; print ""
    for (i = 0; i < n; i++) printf "%s1", (i ? "," : ""); print ""
  }' > "$work/wide.csv"
  for operation in 0 1; do
    start=$(date +%s.%N)
    "$run" --log-level 0 --no-progress --discard -i "$work/wide.csv" "$work/load-$operation.xml" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    printf '%-12s %-10s %10.2f\n' "$n" "$([ $operation = 0 ] && echo insert || echo update)" "$(echo "$end - $start" | bc -l)"
  done
done
