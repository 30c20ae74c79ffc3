#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# As root it installs what is missing; otherwise it names the missing ones.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev
  libgtest-dev zlib1g-dev
  libpq5 libpq-dev postgresql postgresql-client
  libcurl4 libcurl4-openssl-dev curl clickhouse-server clickhouse-client
  sqlite3 libsqlite3-dev
  unzip zip util-linux procps time iproute2 bc python3
  gnucobol3 clang libclang-rt-14-dev
  dpkg-dev lintian binutils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages (install them as root): ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
