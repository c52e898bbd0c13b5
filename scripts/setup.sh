#!/usr/bin/env bash
# Installs what the builds and tests need on Debian 12, as root; a machine
# that has everything costs about a second. `setup.sh bench` adds what the
# benchmarks need as well.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

test_packages=(
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  wine wine32:i386 xvfb
  cmake make g++ clang libclang-rt-14-dev
  googletest libgtest-dev libbenchmark-dev libstb-dev nlohmann-json3-dev
  libpng-dev zlib1g-dev libz-mingw-w64-dev
  llvm lld pkg-config zip unzip wixl msitools doxygen
)
bench_packages=(libopencv-dev)

packages=("${test_packages[@]}")
case "${1:-}" in
  "") ;;
  bench) packages+=("${bench_packages[@]}") ;;
  *) fail "usage: $0 [bench]" ;;
esac

installed() {
  [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null)" = "ii " ]
}

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
need_i386=false
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=true

if [ "${#missing[@]}" -eq 0 ] && ! "$need_i386"; then
  say "setup: all ${#packages[@]} packages present"
  exit 0
fi
[ "$(id -u)" -eq 0 ] || fail "setup must run as root to install: ${missing[*]}"

export DEBIAN_FRONTEND=noninteractive
if "$need_i386"; then
  say "setup: adding the i386 architecture (for wine32)"
  dpkg --add-architecture i386
fi
say "setup: installing ${missing[*]}"
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
say "setup: done"
