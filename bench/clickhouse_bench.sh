#!/usr/bin/env bash
# Speed and memory of the ClickHouse actions against the curl program doing
# the same transfer, on a private server.
#   bench/clickhouse_bench.sh [BUILD_DIR [BASELINE_BUILD_DIR]]   (default: build)
# With a baseline build (for example one of the main branch) its writer is
# measured in the same run, turn about with this one, for a side-by-side
# comparison.
# ROWS (default 1000000) sets the table size, BIG_MB (default 520) the size
# of the response used for the memory measurement, RUNS (default 3) the
# runs of which the best time counts.
# Then, side by side in alternated rounds (ROUNDS, default 5; each round
# runs the peer right before each of ours, so each has its own reference on
# a busy machine), the median time, the median ratio to the peer with the
# spread of the ratios (lowest-highest) and the peak memory of:
#  - the reader on READER_ROWS (default 2000000) rows of four columns against
#    curl downloading the same statement in the same format;
#  - the writer on mixed rows with NULLs (bench/mixed_rows.sh) at each count
#    of WRITER_ROWS (default 1000000,16000000), into a Null table (the
#    writer's own cost shows most) and a MergeTree table, against curl
#    uploading the same rows as TSV, the whole file read first
#    (--data-binary @FILE) and streamed (-T FILE).
# With a baseline build its reader and writer run in the same rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
run="$build/bin/dravik-run"
base_run=
if [ -n "${2:-}" ]; then base_run="$(cd "$2" && pwd)/bin/dravik-run"; fi
rows=${ROWS:-1000000}
big_mb=${BIG_MB:-520}
runs=${RUNS:-3}
for f in "$run" "$build/bin/libcurl.so.4" "$build/curl/curl" $base_run; do
  [ -e "$f" ] || { echo "missing $f: build first" >&2; exit 1; }
done

work=$(mktemp -d /tmp/dravik-ch-bench.XXXXXX)
server="$work/server"
trap 'bash scripts/clickhouse-stop.sh "$server" >/dev/null 2>&1; rm -rf "$work"' EXIT
bash scripts/clickhouse-start.sh "$server" >/dev/null
source "$server/server.env"
url=$CH_URL
source bench/mixed_rows.sh

q() { curl -sS --fail-with-body --data-binary @- "$url/" ; }
# Seconds of wall time of a command, best of RUNS.
best_of_three() {
  local best=
  for _ in $(seq "$runs"); do
    local start end t
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

columns="id UInt32, name String, amount Float64, qty UInt32, day Date, note Nullable(String)"
echo "CREATE TABLE bench_rows ($columns) ENGINE = MergeTree ORDER BY id" | q
echo "INSERT INTO bench_rows SELECT toUInt32(number), concat('name ', toString(number % 100000), ' \\t tab'),
  number / 7, toUInt32(number % 1000), toDate(17000 + number % 3000),
  if(number % 5 = 0, NULL, concat('note é ', toString(number))) FROM system.numbers LIMIT $rows" | q
query="SELECT * FROM bench_rows ORDER BY id FORMAT TSVWithNames"

cat > "$work/read.xml" <<XML
<document>
<ClickHouse version='3.68' url='$url' login=''>
<sql>$query</sql>
</ClickHouse>
</document>
XML
reader_t=$(best_of_three "$run" --discard --log-level 1 "$work/read.xml")
curl_read_t=$(best_of_three curl -sS -o /dev/null --data-binary "$query" "$url/")

# The same rows as CSV for the writer and as TabSeparated for curl.
# NULL (only the last column has it) as an empty unquoted field, the
# reader's NULL: the server writes \N, which would be read as that text.
echo "SELECT * FROM bench_rows ORDER BY id FORMAT CSV" | q | sed 's/,\\N$/,/' > "$work/rows.body.csv"
{ echo "id:integer,name,amount:number,qty:integer,day,note"; cat "$work/rows.body.csv"; } > "$work/rows.csv"
rm "$work/rows.body.csv"
echo "SELECT * FROM bench_rows ORDER BY id FORMAT TabSeparated" | q > "$work/rows.tsv"
echo "CREATE TABLE bench_load ($columns) ENGINE = MergeTree ORDER BY id" | q
# The writer into a MergeTree table (what a load costs the server too) and
# into a Null table (the server only parses the rows: the writer's own cost
# shows most).
echo "CREATE TABLE bench_null ($columns) ENGINE = Null" | q
for target in bench_load bench_null; do
  cat > "$work/write.$target.xml" <<XML
<document>
<upsertClickHouse version='3.61' url='$url' login='' table='$target'>
  <updateCols></updateCols>
</upsertClickHouse>
</document>
XML
done
# load_writer PROGRAM TABLE
load_writer() { echo "TRUNCATE TABLE bench_load" | q; "$1" --discard --log-level 1 -i "$work/rows.csv" "$work/write.$2.xml"; }
load_curl() {
  echo "TRUNCATE TABLE bench_load" | q
  curl -sS --fail-with-body --data-binary @"$work/rows.tsv" "$url/?query=INSERT%20INTO%20$1%20FORMAT%20TabSeparated"
}
# Peak memory in MB of the writer loading the rows.
writer_rss() {
  /usr/bin/time -f '%M' -o "$work/wrss" "$1" --discard --log-level 1 -i "$work/rows.csv" "$work/write.bench_null.xml" >/dev/null
  echo "$(tail -n 1 "$work/wrss") / 1024" | bc -l
}

writer_t=$(best_of_three load_writer "$run" bench_load)
loaded=$(echo "SELECT count() FROM bench_load" | q)
# The loaded table must hold the rows of the source (amount only to the 16
# digits the writer sends).
digest() { echo "SELECT count(), groupBitXor(cityHash64(id, name, qty, day, note)), round(sum(amount)) FROM $1" | q; }
[ "$(digest bench_load)" = "$(digest bench_rows)" ] || loaded="$loaded (DIFFERENT from the source rows)"
curl_write_t=$(best_of_three load_curl bench_load)
null_t=$(best_of_three load_writer "$run" bench_null)
curl_null_t=$(best_of_three load_curl bench_null)
writer_mb=$(writer_rss "$run")
if [ -n "$base_run" ]; then
  # Turn about, so that a change of the machine's load hits both alike.
  base_t=$(best_of_three load_writer "$base_run" bench_load)
  writer_t2=$(best_of_three load_writer "$run" bench_load)
  base_null_t=$(best_of_three load_writer "$base_run" bench_null)
  null_t2=$(best_of_three load_writer "$run" bench_null)
  curl_write_t2=$(best_of_three load_curl bench_load)
  curl_null_t2=$(best_of_three load_curl bench_null)
  min() { echo "if ($1 < $2) $1 else $2" | bc -l; }
  writer_t=$(min "$writer_t" "$writer_t2")
  null_t=$(min "$null_t" "$null_t2")
  curl_write_t=$(min "$curl_write_t" "$curl_write_t2")
  curl_null_t=$(min "$curl_null_t" "$curl_null_t2")
  base_mb=$(writer_rss "$base_run")
fi

# Peak memory of the reader with 10 MB buffers on a large response.
big_rows=$(( big_mb * 1024 * 1024 / 64 ))
big_query="SELECT number AS n, concat('padding padding padding padding padding padding ', toString(number)) AS a,
  toString(number * 3) AS b FROM system.numbers LIMIT $big_rows FORMAT TSVWithNames"
big_bytes=$(curl -sS --data-binary "$big_query" "$url/" | wc -c)
cat > "$work/big.xml" <<XML
<document>
<ClickHouse version='3.68' url='$url' login='' bufferSize='10'>
<sql>$big_query</sql>
</ClickHouse>
</document>
XML
/usr/bin/time -f '%M' -o "$work/rss" "$run" --discard --log-level 1 "$work/big.xml"
rss_kb=$(tail -n 1 "$work/rss")

printf 'rows: %d, loaded by the writer: %s\n' "$rows" "$loaded"
printf 'reader  %.3f s   curl TSVWithNames > /dev/null  %.3f s   ratio %.2f (goal <= 1.2)\n' \
  "$reader_t" "$curl_read_t" "$(echo "$reader_t / $curl_read_t" | bc -l)"
ratio() { echo "$1 / $2" | bc -l; }
printf 'writer  %.3f s   curl --data-binary TSV         %.3f s   ratio %.2f (goal <= 1.3)\n' \
  "$writer_t" "$curl_write_t" "$(ratio "$writer_t" "$curl_write_t")"
printf 'writer into a Null table %.3f s   curl %.3f s   ratio %.2f\n' \
  "$null_t" "$curl_null_t" "$(ratio "$null_t" "$curl_null_t")"
printf 'writer peak RSS %.1f MB, bufferSize 10\n' "$writer_mb"
if [ -n "$base_run" ]; then
  printf 'baseline writer  %.3f s   ratio %.2f;  into a Null table %.3f s   ratio %.2f;  peak RSS %.1f MB\n' \
    "$base_t" "$(ratio "$base_t" "$curl_write_t")" "$base_null_t" "$(ratio "$base_null_t" "$curl_null_t")" "$base_mb"
fi
printf 'reader peak RSS %.1f MB on a %.0f MB response, bufferSize 10 (goal < 80 MB)\n' \
  "$(echo "$rss_kb / 1024" | bc -l)" "$(echo "$big_bytes / 1048576" | bc -l)"

# --- Side by side, alternated rounds -----------------------------------------
rounds=${ROUNDS:-5}
reader_rows=${READER_ROWS:-2000000}
writer_rows=${WRITER_ROWS:-1000000,16000000}

# timed FILE COMMAND...: appends "seconds kilobytes" of the command to FILE.
timed() {
  local file=$1 start end
  shift
  start=$(date +%s.%N)
  /usr/bin/time -o "$work/time.txt" -f '%M' "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$(echo "$end - $start" | bc -l) $(tail -n 1 "$work/time.txt")" >> "$file"
}
# pair PEER OURS: appends "seconds ratio kilobytes" of the last sample of
# OURS against the last of PEER to OURS.s.
pair() {
  local p o
  p=$(tail -n 1 "$1")
  o=$(tail -n 1 "$2")
  echo "${o% *} $(echo "${o% *} / ${p% *}" | bc -l) ${o#* }" >> "$2.s"
}
# summary FILE NAME: median time, median ratio (spread) and peak memory.
summary() {
  local t r
  t=$(sort -n -k1 "$1" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
  r=$(sort -n -k2 "$1" | awk '{ r[NR] = $2 } END { printf "%.2f (%.2f-%.2f)", r[int((NR + 1) / 2)], r[1], r[NR] }')
  awk -v name="$2" -v t="$t" -v r="$r" '$3 > m { m = $3 } END { printf "  %-46s %7.2f s  ratio %s  %7.1f MB\n", name, t, r, m / 1024 }' "$1"
}
# peer FILE NAME: median time and peak memory of a peer's samples.
peer_summary() {
  local t
  t=$(sort -n -k1 "$1" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
  awk -v name="$2" -v t="$t" '$2 > m { m = $2 } END { printf "  %-46s %7.2f s                      %7.1f MB\n", name, t, m / 1024 }' "$1"
}

echo "CREATE TABLE bench_four (id UInt32, name String, amount Float64, note Nullable(String))
  ENGINE = MergeTree ORDER BY id" | q
echo "INSERT INTO bench_four SELECT toUInt32(number), concat('customer ', toString(number % 9973)), number / 7,
  if(number % 5 = 0, NULL, concat('note é ', toString(number))) FROM system.numbers LIMIT $reader_rows" | q
four_query="SELECT * FROM bench_four ORDER BY id"
cat > "$work/four.xml" <<XML
<document>
<ClickHouse version='3.68' url='$url' login=''>
<sql>$four_query</sql>
</ClickHouse>
</document>
XML
# The reader asks for names and types in the address: curl asks the same.
curl_four=(curl -sS -o /dev/null --data-binary "$four_query" "$url/?query=&default_format=TabSeparatedWithNamesAndTypes")
rm -f "$work"/alt.*
for _ in $(seq "$rounds"); do
  timed "$work/alt.rc" "${curl_four[@]}"
  timed "$work/alt.r" "$run" --discard --log-level 1 "$work/four.xml"
  pair "$work/alt.rc" "$work/alt.r"
  if [ -n "$base_run" ]; then
    timed "$work/alt.rc" "${curl_four[@]}"
    timed "$work/alt.rb" "$base_run" --discard --log-level 1 "$work/four.xml"
    pair "$work/alt.rc" "$work/alt.rb"
  fi
done
printf '\nreader, %d rows of four columns, %d alternated rounds (goal <= 1.0)\n' "$reader_rows" "$rounds"
peer_summary "$work/alt.rc" "curl"
summary "$work/alt.r.s" "reader"
[ -z "$base_run" ] || summary "$work/alt.rb.s" "baseline reader"

echo "CREATE TABLE bench_mixed_null (id Int64, name String, amount Float64, note Nullable(String), qty Int64)
  ENGINE = Null" | q
echo "CREATE TABLE bench_mixed_tree (id Int64, name String, amount Float64, note Nullable(String), qty Int64)
  ENGINE = MergeTree ORDER BY id" | q
for target in bench_mixed_null bench_mixed_tree; do
  cat > "$work/mixed.$target.xml" <<XML
<document>
<upsertClickHouse version='3.61' url='$url' login='' table='$target'>
  <updateCols></updateCols>
</upsertClickHouse>
</document>
XML
done
# The mixed rows as TabSeparated, the same values (an empty note is NULL).
mixed_tsv() {
  LC_ALL=C awk -F, -v OFS='\t' 'NR > 1 {
    if ($0 ~ /"/) { note = "with, comma and \"quote\""; qty = $NF } else { note = ($4 == "" ? "\\N" : $4); qty = $5 }
    print $1, $2, $3, note, qty
  }' "$1" > "$2"
}
truncate_tree() { echo "TRUNCATE TABLE bench_mixed_tree" | q; }
insert_url() { echo "$url/?query=INSERT%20INTO%20$1%20FORMAT%20TabSeparated"; }
IFS=, read -r -a counts <<< "$writer_rows"
for n in "${counts[@]}"; do
  mixed_rows "$n" "$work/mixed.csv"
  mixed_tsv "$work/mixed.csv" "$work/mixed.tsv"
  for target in bench_mixed_null bench_mixed_tree; do
    rm -f "$work"/alt.*
    for _ in $(seq "$rounds"); do
      truncate_tree; timed "$work/alt.cw" curl -sS --fail-with-body --data-binary @"$work/mixed.tsv" "$(insert_url "$target")"
      truncate_tree; timed "$work/alt.cs" curl -sS --fail-with-body -T "$work/mixed.tsv" "$(insert_url "$target")"
      truncate_tree; timed "$work/alt.w" "$run" --discard --log-level 1 -i "$work/mixed.csv" "$work/mixed.$target.xml"
      cp "$work/alt.w" "$work/alt.ws"
      pair "$work/alt.cw" "$work/alt.w"
      pair "$work/alt.cs" "$work/alt.ws"
      if [ -n "$base_run" ]; then
        truncate_tree; timed "$work/alt.b" "$base_run" --discard --log-level 1 -i "$work/mixed.csv" "$work/mixed.$target.xml"
        pair "$work/alt.cw" "$work/alt.b"
      fi
    done
    if [ "$target" = bench_mixed_tree ]; then
      stored=$(echo "SELECT count(), countIf(note IS NULL) FROM bench_mixed_tree" | q | tr '\t' ' ')
    else
      stored="(Null table)"
    fi
    printf '\nwriter, %d mixed rows with NULLs into %s, %d alternated rounds (goal <= 1.0); stored: %s\n' \
      "$n" "$target" "$rounds" "$stored"
    peer_summary "$work/alt.cw" "curl --data-binary @FILE"
    peer_summary "$work/alt.cs" "curl -T FILE (streamed)"
    summary "$work/alt.w.s" "writer, ratio to curl --data-binary"
    summary "$work/alt.ws.s" "writer, ratio to curl -T"
    [ -z "$base_run" ] || summary "$work/alt.b.s" "baseline writer, ratio to curl --data-binary"
  done
done
