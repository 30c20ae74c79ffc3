#!/usr/bin/env bash
# Speed and memory of the Postgres reader against psql's COPY, on one private
# server and one table.
#   bench/postgres_reader_bench.sh [ROWS [WIDE_ROWS]]   (defaults 1000000, 100000)
# BUILD_DIR (default build) holds bin/dravik-run. Every line is measured over
# ROWS rows and over 4 x ROWS rows (the table joined with four numbers). Each
# reader line runs ROUNDS times (default 5), each run alternated with one of
# psql COPY TO STDOUT of the same query; it prints the median seconds, the
# median of the pairwise ratios to psql with their spread (lowest-highest),
# and the highest peak resident memory. Then the peak memory of operation 1
# over ROWS and 4 x ROWS rows, which stays flat. Last, a wide table: 1,600
# columns x WIDE_ROWS rows in operation 1 (operation 0 would hold gigabytes),
# binary and text results, and binary results as the server sends them
# without the COPY the reader uses for a query (a column the reader does not
# decode keeps a statement on them) over a tenth of the rows, one round: the
# slow path, which the reader leaves for a binary COPY wherever it can.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
wide_rows=${2:-100000}
rounds=${ROUNDS:-5}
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
query1="SELECT $columns FROM bench_rows"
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
for n in 1 4; do
  q=query$n
  document 0 1 "${!q}" "$work/op0-binary-$n.xml"
  document 0 0 "${!q}" "$work/op0-text-$n.xml"
  document 1 1 "${!q}" "$work/op1-binary-$n.xml"
done

# One run: "seconds kb" (the clock read here: time's own has 10 ms steps).
once() {
  local t0 t1
  t0=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/time" "$@" >/dev/null
  t1=$(date +%s%N)
  echo "$(awk "BEGIN{printf \"%.3f\", ($t1 - $t0) / 1e9}") $(cat "$work/time")"
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
lowest() { sort -g | head -n 1; }
highest() { sort -g | tail -n 1; }

# label query document: the reader and psql alternated $rounds times.
line() {
  local label=$1 query=$2 doc=$3 times="" ratios="" kbs="" psqls="" s m p
  for _ in $(seq "$rounds"); do
    read -r p _ < <(once "$PG_BIN/psql" -X -q -c "COPY ($query) TO STDOUT")
    read -r s m < <(once "$run" --discard --log-level 1 --no-progress "$doc")
    psqls+="$p"$'\n'
    times+="$s"$'\n'
    kbs+="$m"$'\n'
    ratios+=$(awk "BEGIN{printf \"%.3f\", $s / ($p > 0 ? $p : 0.01)}")$'\n'
  done
  printf '%-32s %8s %8s %8s %13s %10s\n' "$label" "$(printf '%s' "$times" | median)" \
    "$(printf '%s' "$psqls" | median)" "$(printf '%s' "$ratios" | median)" \
    "$(printf '%s' "$ratios" | lowest)-$(printf '%s' "$ratios" | highest)" "$(printf '%s' "$kbs" | highest)"
  last_kb=$(printf '%s' "$kbs" | highest)
  last_seconds=$(printf '%s' "$times" | median)
}

psql_ -c "SELECT count(*) FROM bench_rows" >/dev/null # warm the cache
for n in 1 4; do
  q=query$n
  echo
  printf '%-32s %8s %8s %8s %13s %10s\n' "$((rows * n)) rows, 9 columns" seconds psql "x psql" spread "peak kB"
  line "Postgres operation 0, binary" "${!q}" "$work/op0-binary-$n.xml"
  line "Postgres operation 0, text" "${!q}" "$work/op0-text-$n.xml"
  line "Postgres operation 1, binary" "${!q}" "$work/op1-binary-$n.xml"
  declare "op1_kb_$n=$last_kb"
done

ratio() { awk "BEGIN{printf \"%.2f\", $1 / $2}"; }
echo
printf 'Operation 1 peak resident memory: %s kB over %s rows, %s kB over %s rows (%s x)\n' \
  "$op1_kb_1" "$rows" "$op1_kb_4" "$((rows * 4))" "$(ratio "$op1_kb_4" "$op1_kb_1")"

# The wide table: four small types in turn, so that a row fits in a page.
echo
echo "Filling bench_wide with 1600 columns x $wide_rows rows..."
wide_types=(int4 int2 date float4)
wide_values=("g + %d" "(g + %d) %% 30000" "DATE '2000-01-01' + (g + %d) %% 9000" "(g + %d) / 8.0")
wide_columns="" wide_select=""
for c in $(seq 0 1599); do
  wide_columns+="${wide_columns:+, }c$c ${wide_types[c % 4]}"
  # shellcheck disable=SC2059
  wide_select+="${wide_select:+, }$(printf "${wide_values[c % 4]}" "$c")"
done
psql_ -c "CREATE TABLE bench_wide ($wide_columns)"
psql_ -c "INSERT INTO bench_wide SELECT $wide_select FROM generate_series(1, $wide_rows) g"
psql_ -c "VACUUM ANALYZE bench_wide"
wide_query="SELECT * FROM bench_wide"
document 1 1 "$wide_query" "$work/wide-binary.xml"
document 1 0 "$wide_query" "$work/wide-text.xml"
# A tenth of it for binary results as the server sends them (the slow path).
psql_ -c "CREATE TABLE bench_wide_part AS SELECT * FROM bench_wide WHERE c0 <= $((wide_rows / 10))"
part_query="SELECT * FROM bench_wide_part"
document 1 1 "$part_query" "$work/part-binary.xml"
document 1 1 "SELECT *, '1 2'::int2vector AS u FROM bench_wide_part" "$work/part-results.xml"
sed -i "s/binary='1'/binary='1' stopUR='0'/" "$work/part-results.xml"
psql_ -c "SELECT count(*) FROM bench_wide" >/dev/null
echo
printf '%-32s %8s %8s %8s %13s %10s\n' "$wide_rows rows, 1600 columns" seconds psql "x psql" spread "peak kB"
line "Postgres operation 1, binary" "$wide_query" "$work/wide-binary.xml"
wide_binary=$last_seconds
line "Postgres operation 1, text" "$wide_query" "$work/wide-text.xml"
wide_text=$last_seconds
printf 'Wide rows: binary takes %s x the time of text\n' "$(ratio "$wide_binary" "$wide_text")"
echo
printf '%-32s %8s %8s %8s %13s %10s\n' "$((wide_rows / 10)) rows, 1600 columns" seconds psql "x psql" spread "peak kB"
line "Postgres operation 1, binary" "$part_query" "$work/part-binary.xml"
part_copy=$last_seconds
rounds=1 line "  without COPY (binary results)" "$part_query" "$work/part-results.xml"
printf 'Binary results without COPY take %s x the time of the COPY\n' "$(ratio "$last_seconds" "$part_copy")"
