#!/usr/bin/env bash
# Installs the build into a scratch prefix, runs the installed tool, and builds a program
# against the installed package.
#   install_test.sh BUILD_DIR SOURCE_DIR CXX_FLAGS
set -euo pipefail
build=$1
source=$2
flags=${3:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
# The installed tool runs the installed module (and finds the host runtime through its RPATH).
printf '\\h' | "$prefix/bin/ssparse" --plugin "$prefix/lib/ssparser/vozizirozeda.so" parse --format summary | grep -q '^tag *1$'
# The manual page, with the help of every command in it.
grep -q '^\.SS check' "$prefix/share/man/man1/ssparse.1"
cmake -S "$source/tests/package_consumer" -B "$prefix/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$prefix/consumer" >/dev/null
"$prefix/consumer/consumer"
echo "1 passed, 0 failed"
