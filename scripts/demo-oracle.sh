#!/usr/bin/env bash
# The Oracle part of the demo, through the OCI stand-in (a client library
# over SQLite, built as <build>/oracle/libclntsh.so): makes a SQLite database
# with the login table oci_users and a sample table, reads it with OracleOCI
# (examples/oracle_read.xml), writes the sample CSV with upsertOCI
# (examples/oracle_write.xml) and reads that table back.
# BUILD_DIR (default build) is the build holding bin/dravik-run; DRAVIK_RUN
# and DRAVIK_EXAMPLES name another program and examples folder (an installed
# tree), and then nothing is built.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
run=${DRAVIK_RUN:-$build/bin/dravik-run}
examples=${DRAVIK_EXAMPLES:-examples}
[ -n "${DRAVIK_RUN:-}" ] || cmake --build "$build" --target dravik-run DravikOracle clntsh >/dev/null
# The client library is looked up beside the program's folder.
client="$(dirname "$(readlink -f "$run")")/../oracle/libclntsh.so"
if [ ! -x "$run" ] || [ ! -f "$client" ]; then
  echo "demo-oracle: $run or $client not found (build first)" >&2
  exit 1
fi

work=$(mktemp -d /tmp/dravik-demo-oracle.XXXXXX)
trap 'rm -rf "$work"' EXIT
export ORACLE_CONNECT=$work/demo.db ORACLE_USER=demo ORACLE_PASSWORD=demo-secret

sqlite3 "$ORACLE_CONNECT" <<SQL
CREATE TABLE oci_users (name TEXT PRIMARY KEY, password TEXT);
INSERT INTO oci_users VALUES ('$ORACLE_USER', '$ORACLE_PASSWORD');
SQL
sqlite3 "$ORACLE_CONNECT" < "$examples/oracle_tables.sql"

# demo_items was created without quotes, so its columns come out as Oracle
# names them: ID, NAME, ...; the columns of items keep their quoted names.
echo "Rows of demo_items read by OracleOCI:"
"$run" --log-level 2 -D TABLE=demo_items "$examples/oracle_read.xml"
echo
echo "examples/sample.csv written by upsertOCI into items:"
"$run" --log-level 2 -D TABLE=items -i "$examples/sample.csv" "$examples/oracle_write.xml"
echo
echo "items read back by OracleOCI:"
"$run" --log-level 2 -D TABLE=items "$examples/oracle_read.xml"
