#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# As root it installs what is missing; otherwise it names the missing ones.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev
  libgtest-dev zlib1g-dev libarchive-dev
  libpq5 libpq-dev postgresql postgresql-client
  libcurl4 libcurl4-openssl-dev curl clickhouse-server clickhouse-client
  sqlite3 libsqlite3-dev
  unzip zip util-linux procps time iproute2 bc python3 locales
  gnucobol3 clang libclang-rt-14-dev
  dpkg-dev lintian binutils
)

# The tests run the actions under a locale whose decimal mark is a comma:
# numbers must come out the same as under C.
comma_locale=de_DE.UTF-8

has_locale() {
  locale -a 2>/dev/null | grep -qix "$(echo "$comma_locale" | sed 's/UTF-8/utf8/')"
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ] && has_locale; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  [ ${#missing[@]} -eq 0 ] || echo "Missing packages (install them as root): ${missing[*]}" >&2
  has_locale || echo "Missing locale $comma_locale (generate it as root: localedef -i de_DE -f UTF-8 $comma_locale)" >&2
  exit 1
fi
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if ! has_locale; then
  # localedef writes the compiled locale into the archive locale -a lists;
  # kept in /etc/locale.gen too, so a later locale-gen keeps it.
  if [ -f /etc/locale.gen ] && ! grep -q "^$comma_locale UTF-8" /etc/locale.gen; then
    echo "$comma_locale UTF-8" >> /etc/locale.gen
  fi
  localedef -i de_DE -f UTF-8 "$comma_locale"
  has_locale || { echo "Cannot generate the locale $comma_locale" >&2; exit 1; }
fi
