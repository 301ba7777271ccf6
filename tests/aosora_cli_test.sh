#!/bin/sh
# ssparse check on the Aosora fixture ghost: found by its descript.txt and ghost.asproj, the
# planted mistakes exactly, in the loaded files only; chosen by --dialect and ssparse.toml too.
# Usage: aosora_cli_test.sh SSPARSE FIXTURES
set -u
ssparse=$1
fixtures=$2
. "$(dirname "$0")/cli_test_lib.sh"
cp -r "$fixtures" "$tmp/aosora"
cd "$tmp/aosora" || exit 2

expected="ghost/master/main.as:5:50: error: [unknown-tag]
ghost/master/main.as:14:47: error: [unclosed-parameter]
ghost/master/main.as:22:60: warning: [empty-choice]
ghost/master/main.as:32:35: warning: [unknown-tag]
ghost/master/talk.as:16:15: error: [unknown-tag]
ghost/master/talk.as:21:4: warning: [one-digit]
ghost/master/talk.as:22:7: error: [tag-shape]
ghost/master/talk.as:26:7: warning: [unknown-command]
ghost/master/talk.as:26:17: warning: [open-section]"
shown() { sed -n 's/^\([^ ]*: [a-z]*: \).*\(\[[a-z-]*\]\)$/\1\2/p'; }

check "auto detection: the planted mistakes, at their line and column" "$expected" \
  "$("$ssparse" check --no-config --color never ghost | shown)"
# A literal in doubt is a warning under every rule level that the settings give its rule.
printf '[rules]\nunknown-tag = "error"\n' > "$tmp/levels.toml"
check "a finding in doubt stays a warning when its rule is made an error" \
  "ghost/master/main.as:32:35: warning: [unknown-tag]" \
  "$("$ssparse" check --config "$tmp/levels.toml" --color never ghost | shown | grep 32:35)"
check "exit 1 on findings" "1" "$("$ssparse" check --no-config ghost >/dev/null 2>&1; echo $?)"
check "--dialect aosora gives the same" "$expected" \
  "$("$ssparse" check --no-config --color never --dialect aosora ghost | shown)"
printf 'dialect = "aosora"\n' > ssparse.toml
check "ssparse.toml's dialect gives the same" "$expected" \
  "$("$ssparse" check --color never ghost | shown)"
rm ssparse.toml
check "a file that ghost.asproj does not list is not checked" "" \
  "$("$ssparse" check --no-config --color never ghost | grep draft.as)"
finish "aosora cli"
