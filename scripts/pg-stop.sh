#!/usr/bin/env bash
# Stops the server pg-start.sh started and removes its folder and INFO_FILE.
#   pg-stop.sh INFO_FILE
set -euo pipefail

info=${1:?usage: pg-stop.sh INFO_FILE}
[ -f "$info" ] || exit 0
dir=$(sed -n 's/^PG_DIR=//p' "$info")
bin=$(sed -n 's/^PG_BIN=//p' "$info")

as_server=()
if [ "$(id -u)" -eq 0 ]; then
  as_server=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

case "$dir" in
  /tmp/dravik-pg.*)
    if [ -d "$dir/data" ]; then
      "${as_server[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
esac
rm -f "$info"
