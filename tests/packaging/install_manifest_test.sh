#!/usr/bin/env bash
# Installs a build into an empty prefix with cmake --install and checks that
# install_manifest.txt names every file and link it put there, so that
# removing what the manifest names (the guide's uninstall command) leaves no
# file or dangling link behind.
#   install_manifest_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: install_manifest_test.sh BUILD_DIR}" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/dravik-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

# A copy of the build's manifest is kept aside: a user's own install writes it too.
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log" >&2; fail "cmake --install failed"; }
manifest=$build/install_manifest.txt
[ -s "$manifest" ] || fail "no install_manifest.txt in the build"
cp "$manifest" "$work/manifest"

find "$prefix" \( -type f -o -type l \) | sort >"$work/installed"
sort -u "$work/manifest" >"$work/listed"
missing=$(comm -23 "$work/installed" "$work/listed")
[ -z "$missing" ] || fail "installed but not in install_manifest.txt: $missing"
for link in bin/dravik-run lib/dravik/bin/libpq.so.5 lib/dravik/bin/libcurl.so.4 lib/dravik/curl/curl; do
  [ -L "$prefix/$link" ] || fail "the link $link was not installed"
done
[ -f "$prefix/share/doc/dravik/docs/index.md" ] || fail "the user guide is not installed"

# The guide's uninstall: remove what the manifest names.
xargs -d '\n' rm -f <"$work/manifest"
left=$(find "$prefix" \( -type f -o -type l \))
[ -z "$left" ] || fail "left after removing what the manifest names: $left"
echo "install manifest: $(wc -l <"$work/manifest") files and links, none left after uninstalling"
