#!/usr/bin/env bash
# Starts a private ClickHouse server for tests, benchmarks and the demo.
#   clickhouse-start.sh FOLDER
# The server keeps its configuration, data and logs in FOLDER, listens on
# loopback only, on free ports, and has two users: "default" without password
# and "tester" with the password written to FOLDER/server.env, which also
# holds the address (CH_URL), the process id and the users.
set -euo pipefail

folder=${1:?usage: clickhouse-start.sh FOLDER}
server=${CLICKHOUSE_SERVER:-/usr/sbin/clickhouse-server}
if [ ! -x "$server" ]; then
  echo "clickhouse-start: $server not found (package clickhouse-server)" >&2
  exit 1
fi
if [ -f "$folder/server.pid" ] && kill -0 "$(cat "$folder/server.pid")" 2>/dev/null; then
  echo "clickhouse-start: a server already runs for $folder" >&2
  exit 1
fi
rm -rf "$folder"
mkdir -p "$folder"/{data,tmp,user_files,format_schemas}
folder=$(cd "$folder" && pwd)

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}
http_port=$(free_port)
tcp_port=$(free_port)
while [ "$tcp_port" = "$http_port" ]; do tcp_port=$(free_port); done
password=$(python3 -c 'import secrets; print(secrets.token_hex(12))')

cat > "$folder/config.xml" <<XML
<?xml version="1.0"?>
<yandex>
  <logger>
    <level>warning</level>
    <log>$folder/server.log</log>
    <errorlog>$folder/server.err.log</errorlog>
    <console>0</console>
  </logger>
  <listen_host>127.0.0.1</listen_host>
  <http_port>$http_port</http_port>
  <tcp_port>$tcp_port</tcp_port>
  <path>$folder/data/</path>
  <tmp_path>$folder/tmp/</tmp_path>
  <user_files_path>$folder/user_files/</user_files_path>
  <format_schema_path>$folder/format_schemas/</format_schema_path>
  <users_config>$folder/users.xml</users_config>
  <default_profile>default</default_profile>
  <default_database>default</default_database>
  <mark_cache_size>268435456</mark_cache_size>
  <uncompressed_cache_size>268435456</uncompressed_cache_size>
  <max_concurrent_queries>100</max_concurrent_queries>
</yandex>
XML
cat > "$folder/users.xml" <<XML
<?xml version="1.0"?>
<yandex>
  <profiles><default></default></profiles>
  <users>
    <default>
      <password></password>
      <networks><ip>127.0.0.1</ip></networks>
      <profile>default</profile>
      <quota>default</quota>
    </default>
    <tester>
      <password>$password</password>
      <networks><ip>127.0.0.1</ip></networks>
      <profile>default</profile>
      <quota>default</quota>
    </tester>
  </users>
  <quotas><default></default></quotas>
</yandex>
XML
chmod 600 "$folder/users.xml"

# Started in its own session so that it outlives this script but not a stop.
setsid "$server" --config-file="$folder/config.xml" >"$folder/console.log" 2>&1 < /dev/null &
pid=$!
echo "$pid" > "$folder/server.pid"

url="http://127.0.0.1:$http_port"
for _ in $(seq 1 150); do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "clickhouse-start: the server ended at start:" >&2
    tail -n 20 "$folder/server.err.log" "$folder/console.log" >&2 2>/dev/null || true
    exit 1
  fi
  if [ "$(curl -s --max-time 2 "$url/?query=SELECT%201" 2>/dev/null)" = "1" ]; then
    cat > "$folder/server.env" <<ENV
CH_URL=$url
CH_HTTP_PORT=$http_port
CH_PID=$pid
CH_USER=default
CH_PASSWORD=
CH_USER2=tester
CH_PASSWORD2=$password
ENV
    chmod 600 "$folder/server.env"
    echo "ClickHouse server at $url (folder $folder)"
    exit 0
  fi
  sleep 0.2
done
echo "clickhouse-start: the server did not answer within 30 s" >&2
kill "$pid" 2>/dev/null || true
exit 1
