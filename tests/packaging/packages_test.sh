#!/usr/bin/env bash
# Builds the Debian packages of a build, checks them with lintian, unpacks
# them into an empty root (nothing is installed on the machine) and runs the
# demo, one example of each action, from the unpacked tree against private
# servers: no build or source folder on any path.
#   packages_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "${1:?usage: packages_test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: packages_test.sh BUILD_DIR SOURCE_DIR}" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/dravik-packages.XXXXXX)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/packages" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack could not build the packages"; }
shopt -s nullglob
debs=("$work"/packages/*.deb)
[ ${#debs[@]} -eq 2 ] || fail "expected the packages dravik and dravik-oci-standin, got: ${debs[*]##*/}"

command -v lintian >/dev/null || fail "lintian not found (package lintian)"
lintian --fail-on error "${debs[@]}" >"$work/lintian.log" 2>&1 \
  || { cat "$work/lintian.log" >&2; fail "lintian reports errors"; }

# Debian's usual hardening in every binary (a sanitizer or Debug build goes
# without it on purpose).
if grep -qE '^(DRAVIK_SANITIZE:BOOL=ON|CMAKE_BUILD_TYPE:STRING=Debug)$' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "a sanitizer or Debug build: hardening is not checked"
else
  lintian --display-info --pedantic "${debs[@]}" >"$work/lintian-pedantic.log" 2>&1 || true
  if grep -E 'hardening-no-(bindnow|fortify-functions|relro|pie)' "$work/lintian-pedantic.log" >&2; then
    fail "lintian reports binaries without Debian's hardening"
  fi
fi

root=$work/root
for deb in "${debs[@]}"; do
  dpkg-deb -x "$deb" "$root"
done

# What each package holds, and where.
main=$(ls "$work"/packages/dravik_*.deb)
standin=$(ls "$work"/packages/dravik-oci-standin_*.deb)
dpkg-deb -c "$standin" >"$work/standin.list"
dpkg-deb -c "$main" >"$work/main.list"
grep -q '/usr/lib/dravik/oracle/libclntsh.so$' "$work/standin.list" \
  || fail "the stand-in package lacks usr/lib/dravik/oracle/libclntsh.so"
if grep -q 'libclntsh' "$work/main.list"; then
  fail "the main package holds an Oracle client library"
fi
if grep -q 'usr/lib/dravik/oracle-client' "$work/main.list" "$work/standin.list"; then
  fail "a package has files in usr/lib/dravik/oracle-client, the place of a real Oracle client"
fi
# A real client in its place survives installing and removing the packages:
# dpkg with a package database of its own in a private root.
droot=$work/dpkg-root
mkdir -p "$droot"/var/lib/dpkg/{info,updates,triggers} "$droot/usr/lib/dravik/oracle-client"
touch "$droot/var/lib/dpkg/status" "$droot/var/lib/dpkg/available"
client=$droot/usr/lib/dravik/oracle-client/libclntsh.so
printf 'a real Oracle client\n' >"$client"
before=$(sha256sum <"$client")
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(fakeroot)
private_dpkg() {
  "${as_root[@]}" dpkg --root="$droot" --force-not-root --force-depends --log=/dev/null "$@" >>"$work/dpkg.log" 2>&1 \
    || { cat "$work/dpkg.log" >&2; fail "dpkg $* failed in the private root"; }
}
private_dpkg -i "$main" "$standin"
[ "$(sha256sum <"$client")" = "$before" ] || fail "installing the stand-in changed the client in usr/lib/dravik/oracle-client"
[ -f "$droot/usr/lib/dravik/oracle/libclntsh.so" ] || fail "dpkg did not install the stand-in in the private root"
private_dpkg -P dravik-oci-standin dravik
[ -f "$client" ] && [ "$(sha256sum <"$client")" = "$before" ] \
  || fail "removing the packages removed or changed the client in usr/lib/dravik/oracle-client"

for field in Depends Suggests; do
  dpkg-deb -f "$main" "$field" >>"$work/fields"
done
for dependency in libpq5 libcurl4 curl libqt5core5a; do
  grep -qw "$dependency" "$work/fields" || fail "the main package does not depend on $dependency"
done
if dpkg-deb -f "$main" Depends | grep -qw 'dravik-oci-standin'; then
  fail "the main package must not depend on the OCI stand-in"
fi
zcat "$root/usr/share/man/man1/dravik-run.1.gz" >"$work/man.1"
grep -q '^\.SH OPTIONS' "$work/man.1" || fail "no man page dravik-run(1)"
grep -q '^\.SH SEE ALSO' "$work/man.1" || fail "the man page does not point to the user guide"
grep -qF '/usr/share/doc/dravik/docs/index.md' "$work/man.1" || fail "the man page names no guide"
for page in index.md dravik-run.md installing.md; do
  [ -f "$root/usr/share/doc/dravik/docs/$page" ] || fail "the package lacks the guide's $page"
done
ls "$root"/usr/share/doc/dravik/docs/images/*.png >/dev/null 2>&1 || fail "the package lacks the guide's pictures"

# Nothing in the tree names the build or the source folder (a run path, a
# plug-in path, a data file). A sanitizer build keeps the source file names
# of its checks in every program, so only the run paths are checked there.
if grep -q '^DRAVIK_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "a sanitizer build: installed files are not searched for the build and source folders"
elif grep -rlF -e "$build" -e "$source_dir" "$root" >"$work/named" 2>/dev/null; then
  fail "installed files name the build or source folder: $(tr '\n' ' ' <"$work/named")"
fi
while IFS= read -r -d '' file; do
  if readelf -h "$file" >/dev/null 2>&1; then
    runpath=$(readelf -d "$file" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
    case "$runpath" in
      "" | '$ORIGIN') ;;
      *) fail "$file has the run path $runpath" ;;
    esac
  fi
done < <(find "$root" -type f -print0)

# The demo, with the unpacked program and examples, from another folder and
# with a plain environment: every action against private servers.
mkdir "$work/elsewhere" "$work/home"
cd "$work/elsewhere"
env -i PATH=/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8 TMPDIR=/tmp \
  ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} ${LSAN_OPTIONS:+LSAN_OPTIONS=$LSAN_OPTIONS} \
  ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} \
  DRAVIK_RUN="$root/usr/bin/dravik-run" DRAVIK_EXAMPLES="$root/usr/share/doc/dravik/examples" \
  bash "$source_dir/scripts/demo.sh" >"$work/demo.log" 2>&1 \
  || { cat "$work/demo.log" >&2; fail "the demo failed with the installed tree"; }

# Each action's rows arrived (section headers are the demo's own).
for expected in "upsertPostgre and Postgres" "Rocket skates" "readCobol" "OracleOCI and upsertOCI" \
                "upsertClickHouse and ClickHouse"; do
  grep -q "$expected" "$work/demo.log" || { cat "$work/demo.log" >&2; fail "the demo output lacks '$expected'"; }
done
if grep -qE '(^|,)ERROR$' "$work/demo.log"; then
  cat "$work/demo.log" >&2
  fail "a row was refused in the demo"
fi
echo "packages: ${debs[*]##*/}; demo from the unpacked tree passed"
