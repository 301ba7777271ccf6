#!/usr/bin/env bash
# Sets up a Debian machine, builds, and runs the main job or the tests.
#   ./build.sh main   build the release preset and run the example
#   ./build.sh test   build and test the release preset, then the sanitizer (dev) preset
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev
          libbenchmark-dev clang libclang-rt-14-dev)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

build() {
  cmake --preset "$1"
  cmake --build --preset "$1"
}

case "${1:-}" in
  main)
    install_packages
    build release
    ./build/release/bin/ssparse parse examples/ghost.txt --format table
    ;;
  test)
    install_packages
    build release
    ctest --preset release -j "$(nproc)"
    build dev
    ctest --preset dev -j "$(nproc)"
    ;;
  *)
    echo "usage: $0 main|test" >&2
    exit 2
    ;;
esac
