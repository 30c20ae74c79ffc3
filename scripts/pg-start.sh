#!/usr/bin/env bash
# Starts a private PostgreSQL server for tests, the demo and benchmarks.
#   pg-start.sh INFO_FILE
# The server lives in a new temporary folder: its data, its log and its
# socket. It listens on 127.0.0.1 at a free port and on the socket, and
# accepts SCRAM password logins only. A test role and a test database are
# made with a fresh random password. INFO_FILE receives KEY=VALUE lines:
# PG_DIR, PG_BIN, PGHOST, PGPORT, PG_SOCKET_DIR, PGUSER, PGPASSWORD,
# PGDATABASE, PG_ADMIN_USER, PG_ADMIN_PASSWORD. pg-stop.sh INFO_FILE stops it.
# PostgreSQL refuses to run as root, so as root the server runs as "nobody".
set -euo pipefail

info=${1:?usage: pg-start.sh INFO_FILE}
here=$(cd "$(dirname "$0")" && pwd)

# A server left behind by an interrupted run goes first.
if [ -f "$info" ]; then
  bash "$here/pg-stop.sh" "$info" || true
fi

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "pg-start: PostgreSQL server programs not found (install the package postgresql)" >&2
  exit 1
fi

as_server=()
if [ "$(id -u)" -eq 0 ]; then
  as_server=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

dir=$(mktemp -d /tmp/dravik-pg.XXXXXX)
chmod 700 "$dir"
[ ${#as_server[@]} -gt 0 ] && chown nobody:nogroup "$dir"

secret() { head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24; }
admin_user=dravik_admin
admin_password=$(secret)
test_user=dravik_test
test_password=$(secret)
test_db=dravik_test

printf '%s\n' "$admin_password" > "$dir/admin.pw"
[ ${#as_server[@]} -gt 0 ] && chown nobody:nogroup "$dir/admin.pw"
chmod 600 "$dir/admin.pw"

if ! "${as_server[@]}" "$bin/initdb" -D "$dir/data" -U "$admin_user" --pwfile="$dir/admin.pw" \
     --auth=scram-sha-256 -E UTF8 --no-locale --no-sync >"$dir/initdb.log" 2>&1; then
  cat "$dir/initdb.log" >&2
  rm -rf "$dir"
  exit 1
fi
rm -f "$dir/admin.pw"

port_free() { ! ss -Hltn "sport = :$1" 2>/dev/null | grep -q .; }

started=
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  port=$(( 20000 + RANDOM % 40000 ))
  port_free "$port" || continue
  if "${as_server[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
       -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=60" \
       start >/dev/null 2>&1; then
    started=1
    break
  fi
done
if [ -z "$started" ]; then
  echo "pg-start: the server did not start; its log:" >&2
  cat "$dir/server.log" >&2 2>/dev/null || true
  rm -rf "$dir"
  exit 1
fi

PGPASSWORD=$admin_password "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U "$admin_user" -d postgres <<SQL
CREATE ROLE $test_user LOGIN PASSWORD '$test_password';
CREATE DATABASE $test_db OWNER $test_user ENCODING 'UTF8';
SQL

mkdir -p "$(dirname "$info")"
umask 077
cat > "$info" <<INFO
PG_DIR=$dir
PG_BIN=$bin
PGHOST=127.0.0.1
PGPORT=$port
PG_SOCKET_DIR=$dir
PGUSER=$test_user
PGPASSWORD=$test_password
PGDATABASE=$test_db
PG_ADMIN_USER=$admin_user
PG_ADMIN_PASSWORD=$admin_password
INFO
echo "PostgreSQL server running on 127.0.0.1:$port (folder $dir)"
