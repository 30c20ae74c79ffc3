#!/usr/bin/env bash
# Time of the SQL highlighter on a 10,000-line script, side by side with the
# same text box without colouring, reported as ratios.
#   bench/sql_highlighter_bench.sh [BUILD_DIR]   (default: build; LINES sets the size)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
lib="$build/plugin/libdravikactions.a"
[ -e "$lib" ] || { echo "missing $lib: build first" >&2; exit 1; }
out=$(mktemp -d /tmp/dravik-sql-bench.XXXXXX)
trap 'rm -rf "$out"' EXIT
# The widgets need only Qt: the bench links the action library's objects it uses.
g++ -std=c++17 -O2 -fPIC -I. -I"$build/plugin/dravikactions_autogen/include" bench/sql_highlighter_bench.cpp \
  "$lib" $(pkg-config --cflags --libs Qt5Widgets) -o "$out/sql_highlighter_bench"
"$out/sql_highlighter_bench" "${LINES:-10000}"
