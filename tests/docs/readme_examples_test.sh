#!/usr/bin/env bash
# Runs the README's block of examples as a user types it, from the source
# folder, with this build's dravik-run: every command must end with status 0
# and no row may come out refused.
#   readme_examples_test.sh SOURCE_DIR APP_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: readme_examples_test.sh SOURCE_DIR APP_DIR}" && pwd)
app_dir=$(cd "${2:?usage: readme_examples_test.sh SOURCE_DIR APP_DIR}" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/dravik-readme.XXXXXX)
export EXAMPLE_SERVERS=$work/servers
trap 'bash "$source_dir/scripts/example-servers.sh" stop >/dev/null 2>&1; rm -rf "$work"' EXIT

# The fenced block after the heading; its PATH line names the default build,
# which is this build's folder here.
awk '/^## One example per action/ { on = 1 } on && /^```sh$/ { inside = 1; next }
     inside && /^```$/ { exit } inside { print }' "$source_dir/README.md" >"$work/block.sh"
grep -q 'example-servers.sh start' "$work/block.sh" || fail "no example block found in README.md"
sed -i "s|^export PATH=\$PWD/build/bin:\$PATH\$|export PATH='$app_dir':\$PATH|" "$work/block.sh"
grep -qF "$app_dir" "$work/block.sh" || fail "the block's PATH line changed: update this test"

cd "$source_dir"
LC_ALL=C.UTF-8 bash -e -x "$work/block.sh" >"$work/out.log" 2>"$work/err.log" \
  || { cat "$work/err.log" "$work/out.log" >&2; fail "a README example failed"; }
if grep -qE ',(ERROR|TOO_LONG|NULL_KEY|NOT_FOUND)$' "$work/out.log"; then
  cat "$work/out.log" >&2
  fail "a README example refused a row"
fi
for expected in "Rocket skates" "Widget, large"; do
  grep -qF "$expected" "$work/out.log" || { cat "$work/out.log" >&2; fail "no '$expected' in the output"; }
done
echo "README examples: $(grep -c '^dravik-run' "$work/block.sh") commands passed"
