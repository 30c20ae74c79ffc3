#!/usr/bin/env bash
# The PostgreSQL part of the demo: starts a private server, makes the
# examples' tables (examples/postgres_tables.sql), reads it with the Postgres reader (examples/postgres_read.xml)
# through dravik-run, prints the rows and stops the server.
# BUILD_DIR (default build) is the build holding bin/dravik-run; DRAVIK_RUN
# and DRAVIK_EXAMPLES name another program and examples folder (an installed
# tree), and then nothing is built.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
run=${DRAVIK_RUN:-$build/bin/dravik-run}
examples=${DRAVIK_EXAMPLES:-examples}
if [ ! -x "$run" ]; then
  echo "demo-postgres: $run not found (build first)" >&2
  exit 1
fi

# DEMO_PG_INFO: a server the caller started (and stops); otherwise our own.
if [ -n "${DEMO_PG_INFO:-}" ]; then
  info=$DEMO_PG_INFO
else
  info=$(mktemp -u /tmp/dravik-demo-pg.XXXXXX.env)
  trap 'bash scripts/pg-stop.sh "$info"' EXIT
  bash scripts/pg-start.sh "$info"
fi
set -a
# shellcheck disable=SC1090
source "$info"
set +a

"$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -f "$examples/postgres_tables.sql"

echo "Rows of demo_items read by the Postgres reader:"
"$run" --log-level 2 "$examples/postgres_read.xml"
