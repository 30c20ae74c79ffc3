#!/usr/bin/env bash
# The PostgreSQL part of the demo: starts a private server, makes a small
# sample table, reads it with the Postgres reader (examples/postgres_read.xml)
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

"$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 <<'SQL'
CREATE TABLE demo_items (
  id int4 PRIMARY KEY,
  name text,
  price numeric(10, 2),
  amount float8,
  born date,
  updated timestamp,
  active bool
);
INSERT INTO demo_items VALUES
  (1, 'Anvil', 129.90, 12.5, '1987-03-14', '2024-05-01 08:30:00', true),
  (2, 'Rocket skates', 1499.00, 1.25, '1999-12-31', '2024-05-02 17:45:10', false),
  (3, 'Tunnel paint', 8.75, 300, '2041-06-01', '2024-05-03 23:59:59', true),
  (4, 'Grüße', NULL, NULL, NULL, NULL, NULL);
SQL

echo "Rows of demo_items read by the Postgres reader:"
"$run" --log-level 2 "$examples/postgres_read.xml"
