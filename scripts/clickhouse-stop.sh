#!/usr/bin/env bash
# Stops a server started by clickhouse-start.sh and removes its folder.
#   clickhouse-stop.sh FOLDER [--keep]
set -uo pipefail

folder=${1:?usage: clickhouse-stop.sh FOLDER [--keep]}
if [ -f "$folder/server.pid" ]; then
  pid=$(cat "$folder/server.pid")
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
  fi
fi
[ "${2:-}" = "--keep" ] || rm -rf "$folder"
exit 0
