#!/usr/bin/env bash
# The PostgreSQL writer part of the demo: starts a private server, loads
# examples/sample.csv into a new table with upsertPostgre
# (examples/postgres_write.xml) through dravik-run, reads the rows back with
# the Postgres reader, prints both and stops the server.
# BUILD_DIR (default build) is the build holding bin/dravik-run; DRAVIK_RUN
# and DRAVIK_EXAMPLES name another program and examples folder (an installed
# tree), and then nothing is built.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
run=${DRAVIK_RUN:-$build/bin/dravik-run}
examples=${DRAVIK_EXAMPLES:-examples}
if [ ! -x "$run" ]; then
  echo "demo-postgres-writer: $run not found (build first)" >&2
  exit 1
fi

work=$(mktemp -d /tmp/dravik-demo-pgw.XXXXXX)
# DEMO_PG_INFO: a server the caller started (and stops); otherwise our own.
if [ -n "${DEMO_PG_INFO:-}" ]; then
  info=$DEMO_PG_INFO
  trap 'rm -rf "$work"' EXIT
else
  info="$work/server.env"
  trap 'bash scripts/pg-stop.sh "$info"; rm -rf "$work"' EXIT
  bash scripts/pg-start.sh "$info"
fi
set -a
# shellcheck disable=SC1090
source "$info"
set +a

"$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 \
  -c "CREATE TABLE demo_sample (id int PRIMARY KEY, name text, price float8, note text)"

echo "Rows of examples/sample.csv written by upsertPostgre, with their status:"
"$run" --log-level 2 -D TABLE=demo_sample -i "$examples/sample.csv" "$examples/postgres_write.xml"

cat > "$work/read.xml" <<'XML'
<document fileVersion='4.11'>
<Postgres version='4.02' operation='1' host='${PGHOST}' port='${PGPORT}' db='${PGDATABASE}' login='${PGUSER}' password='${PGPASSWORD}' ep='0'>
<sql>select id, name, price, note from demo_sample order by id</sql>
</Postgres>
</document>
XML
echo "Rows of demo_sample read back by the Postgres reader:"
"$run" --log-level 2 "$work/read.xml"
