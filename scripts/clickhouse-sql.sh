#!/usr/bin/env bash
# Sends the statements of a SQL file to a ClickHouse server's HTTP interface,
# one request each (the interface takes one statement a request). Statements
# end with ";"; lines starting with "--" before a statement are left out.
#   clickhouse-sql.sh FILE URL
set -euo pipefail
file=${1:?usage: clickhouse-sql.sh FILE URL}
url=${2:?usage: clickhouse-sql.sh FILE URL}
awk -v RS=';' 'NF { sub(/^[[:space:]]*(--[^\n]*\n[[:space:]]*)*/, ""); if (length($0)) print $0 "\0" }' "$file" |
  while IFS= read -r -d '' statement; do
    curl -sS --fail-with-body --data-binary "$statement" "$url/"
  done
