#!/usr/bin/env bash
# Private servers for the examples of README.md and examples/:
#   eval "$(bash scripts/example-servers.sh start)"
#   bash scripts/example-servers.sh stop
# start starts a PostgreSQL server (scripts/pg-start.sh) and a ClickHouse
# server (scripts/clickhouse-start.sh) on loopback, makes an OCI stand-in
# database (a SQLite file), makes the examples' tables in all three
# (examples/*_tables.sql), and prints the export lines of their settings:
# PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE, CH_URL, CH_USER,
# CH_PASSWORD, ORACLE_CONNECT, ORACLE_USER, ORACLE_PASSWORD. Everything lives
# in one folder, /tmp/dravik-examples (EXAMPLE_SERVERS names another), which
# stop removes with the servers.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
examples=${DRAVIK_EXAMPLES:-$here/../examples}
folder=${EXAMPLE_SERVERS:-/tmp/dravik-examples}

stop() {
  bash "$here/pg-stop.sh" "$folder/postgres.env" >/dev/null 2>&1 || true
  bash "$here/clickhouse-stop.sh" "$folder/clickhouse" >/dev/null 2>&1 || true
  rm -rf "$folder"
}

case "${1:-}" in
  stop) stop; exit 0 ;;
  start) ;;
  *) echo "usage: example-servers.sh start|stop" >&2; exit 2 ;;
esac

stop
mkdir -p "$folder"
chmod 700 "$folder"
trap 'stop' ERR
# What the scripts print goes to standard error: standard output is for eval.
bash "$here/pg-start.sh" "$folder/postgres.env" >&2
bash "$here/clickhouse-start.sh" "$folder/clickhouse" >&2
set -a
# shellcheck disable=SC1091
source "$folder/postgres.env"
# shellcheck disable=SC1091
source "$folder/clickhouse/server.env"
set +a

"$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -f "$examples/postgres_tables.sql" >&2
bash "$here/clickhouse-sql.sh" "$examples/clickhouse_tables.sql" "$CH_URL" >&2

ORACLE_CONNECT=$folder/oracle.db ORACLE_USER=demo ORACLE_PASSWORD=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
sqlite3 "$ORACLE_CONNECT" <<SQL
CREATE TABLE oci_users (name TEXT PRIMARY KEY, password TEXT);
INSERT INTO oci_users VALUES ('$ORACLE_USER', '$ORACLE_PASSWORD');
SQL
sqlite3 "$ORACLE_CONNECT" < "$examples/oracle_tables.sql"

for name in PGHOST PGPORT PGUSER PGPASSWORD PGDATABASE CH_URL CH_USER CH_PASSWORD \
            ORACLE_CONNECT ORACLE_USER ORACLE_PASSWORD; do
  printf 'export %s=%q\n' "$name" "${!name}"
done
