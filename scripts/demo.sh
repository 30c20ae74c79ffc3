#!/usr/bin/env bash
# The demo: installs what is missing, builds, starts a private PostgreSQL
# server, loads a sample CSV with upsertPostgre and reads it back with the
# Postgres reader, reads a sample table with the Postgres reader, then starts
# a private ClickHouse server, copies the table's rows into ClickHouse with
# upsertClickHouse and reads them back with the ClickHouse reader. Every
# server is stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
export BUILD_DIR=${BUILD_DIR:-build}
# DRAVIK_RUN and DRAVIK_EXAMPLES: run an installed tree instead of a build.
if [ -z "${DRAVIK_RUN:-}" ]; then
  bash scripts/install-packages.sh
  cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
  cmake --build "$BUILD_DIR" -j"$(nproc)" --target dravik-run DravikOracle libpq_link curl_links >/dev/null
fi

work=$(mktemp -d /tmp/dravik-demo.XXXXXX)
export DEMO_PG_INFO=$work/postgres.env
trap 'bash scripts/pg-stop.sh "$DEMO_PG_INFO" >/dev/null 2>&1; rm -rf "$work"' EXIT
bash scripts/pg-start.sh "$DEMO_PG_INFO" >/dev/null
set -a
# shellcheck disable=SC1090
source "$DEMO_PG_INFO"
set +a

echo "== 1. upsertPostgre and Postgres =="
bash scripts/demo-postgres-writer.sh
echo
echo "== 2. Postgres =="
bash scripts/demo-postgres.sh
echo
echo "== 3. upsertClickHouse and ClickHouse =="
bash scripts/demo-clickhouse.sh
echo; echo "== 4. readCobol =="; bash scripts/demo-cobol.sh
echo; echo "== 5. OracleOCI and upsertOCI (OCI stand-in over SQLite) =="; bash scripts/demo-oracle.sh
