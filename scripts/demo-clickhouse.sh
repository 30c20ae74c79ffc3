#!/usr/bin/env bash
# The ClickHouse part of the demo. It runs after the PostgreSQL part, while
# that part's server is up with its sample table demo_items and its
# connection is in the environment (PGHOST, PGPORT, PGDATABASE, PGUSER,
# PGPASSWORD). It starts a private ClickHouse server, copies the sample rows
# into it with upsertClickHouse (examples/clickhouse_copy.xml), reads them
# back with the ClickHouse reader (examples/clickhouse_read.xml), prints them
# and stops the server.
# BUILD_DIR (default build) is the build holding bin/dravik-run; DRAVIK_RUN
# and DRAVIK_EXAMPLES name another program and examples folder (an installed
# tree), and then nothing is built.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
run=${DRAVIK_RUN:-$build/bin/dravik-run}
examples=${DRAVIK_EXAMPLES:-examples}
if [ ! -x "$run" ]; then
  echo "demo-clickhouse: $run not found (build first)" >&2
  exit 1
fi
if [ -z "${PGHOST:-}" ] || [ -z "${PGDATABASE:-}" ]; then
  echo "demo-clickhouse: no PostgreSQL connection in the environment (run it after the PostgreSQL part)" >&2
  exit 1
fi

work=$(mktemp -d /tmp/dravik-demo-ch.XXXXXX)
trap 'bash scripts/clickhouse-stop.sh "$work/server" >/dev/null 2>&1; rm -rf "$work"' EXIT
bash scripts/clickhouse-start.sh "$work/server"
source "$work/server/server.env"
export CH_URL CH_USER=$CH_USER2 CH_PASSWORD=$CH_PASSWORD2

bash scripts/clickhouse-sql.sh "$examples/clickhouse_tables.sql" "$CH_URL"

echo "Copying demo_items from PostgreSQL into ClickHouse (rows with their status):"
"$run" --log-level 2 "$examples/clickhouse_copy.xml"
echo "Rows of demo_items read back by the ClickHouse reader:"
"$run" --log-level 2 "$examples/clickhouse_read.xml"
