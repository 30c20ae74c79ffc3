#!/usr/bin/env bash
# The COBOL part of the demo: reads the sample account file (examples/
# cobol_accounts.dat, described by the copybook examples/cobol_accounts.cpy
# through examples/cobol_accounts.fdd) with readCobol (examples/cobol_read.xml)
# through dravik-run and prints its rows.
# BUILD_DIR (default build) is the build holding bin/dravik-run; DRAVIK_RUN
# and DRAVIK_EXAMPLES name another program and examples folder (an installed
# tree), and then nothing is built.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
run=${DRAVIK_RUN:-$build/bin/dravik-run}
examples=${DRAVIK_EXAMPLES:-examples}
if [ ! -x "$run" ]; then
  echo "demo-cobol: $run not found (build first)" >&2
  exit 1
fi
# The data-access component lives beside the application folder.
[ -n "${DRAVIK_RUN:-}" ] || cmake --build "$build" --target cobolaccess DravikOracle >/dev/null

echo "Records of examples/cobol_accounts.dat read by readCobol:"
"$run" --log-level 2 "$examples/cobol_read.xml"
echo
