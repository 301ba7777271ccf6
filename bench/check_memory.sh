#!/usr/bin/env bash
# Peak memory of `ssparse check` on folders of many files, which must not grow with the files
# already checked: 10,000 empty files, 10,000 one-line files, and 2,000 files of 66 KB.
#   bench/check_memory.sh SSPARSE
set -eu
ssparse=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/empty" "$tmp/one" "$tmp/big"
line='こんにちは\h\s[0]%username\e'
for i in $(seq 1 10000); do
  : > "$tmp/empty/f$i.txt"
  printf '%s\n' "$line" > "$tmp/one/f$i.txt"
done
for i in $(seq 1 2000); do printf '%s\n' "$line" >> "$tmp/big/f1.txt"; done
for i in $(seq 2 2000); do cp "$tmp/big/f1.txt" "$tmp/big/f$i.txt"; done
for folder in empty one big; do
  peak=$(/usr/bin/time -f %M "$ssparse" check --no-config "$tmp/$folder" 2>&1 >/dev/null | tail -1)
  printf '%-6s %s KiB peak\n' "$folder" "$peak"
done
