#!/usr/bin/env bash
# Neovim's LSP client against ssparse lsp on the fixture, headless. ./build.sh test installs
# nvim; where it is missing the test fails, so that a run without the real client never passes.
# Usage: neovim_test.sh SSPARSE FIXTURE_DIR
set -euo pipefail
command -v nvim >/dev/null || { echo "nvim is not installed: install neovim (./build.sh test does)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The fixture is edited by the session (a quick fix, a typed line): it works on a copy.
cp "$2/fixture.txt" "$work/"
rc=0
SSPARSE="$1" FIXTURE="$work/fixture.txt" OUT="$work/got.txt" NVIM_LOG_FILE="$work/nvim.log" \
  XDG_STATE_HOME="$work" XDG_CACHE_HOME="$work" \
  XDG_DATA_HOME="$work" timeout 60 nvim --headless -u NONE -i NONE -n \
  -c "luafile $2/neovim_session.lua" </dev/null || rc=$?
cat "$work/got.txt" 2>/dev/null || echo "nvim wrote no results (exit status $rc)"
exit $rc
