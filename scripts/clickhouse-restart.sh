#!/usr/bin/env bash
# Starts again, on the same ports and with the same data, a server that
# clickhouse-start.sh set up in FOLDER and that was stopped or killed since
# (clickhouse-stop.sh FOLDER --keep, or kill -9 of CH_PID).
#   clickhouse-restart.sh FOLDER
set -euo pipefail

folder=${1:?usage: clickhouse-restart.sh FOLDER}
folder=$(cd "$folder" && pwd)
server=${CLICKHOUSE_SERVER:-/usr/sbin/clickhouse-server}
[ -f "$folder/server.env" ] || { echo "clickhouse-restart: no server set up in $folder" >&2; exit 1; }
# shellcheck disable=SC1091
source "$folder/server.env"
if kill -0 "$CH_PID" 2>/dev/null; then
  echo "clickhouse-restart: the server of $folder still runs" >&2
  exit 1
fi
setsid "$server" --config-file="$folder/config.xml" >>"$folder/console.log" 2>&1 < /dev/null &
pid=$!
echo "$pid" > "$folder/server.pid"
sed -i "s/^CH_PID=.*/CH_PID=$pid/" "$folder/server.env"
for _ in $(seq 1 150); do
  kill -0 "$pid" 2>/dev/null || { echo "clickhouse-restart: the server ended at start" >&2; exit 1; }
  if [ "$(curl -s --max-time 2 "$CH_URL/?query=SELECT%201" 2>/dev/null)" = "1" ]; then
    exit 0
  fi
  sleep 0.1
done
echo "clickhouse-restart: the server did not answer within 15 s" >&2
exit 1
