#!/usr/bin/env bash
# ssparse check on the Satori fixture ghost: found by its descript.txt, its dictionaries read as
# Satori reads them, and exactly the planted mistakes reported at their line and column.
#   satori_cli_test.sh SSPARSE SATORI_FIXTURE
set -u
ssparse=$1
fixture=$2
export LC_ALL=C.UTF-8
. "$(dirname "$0")/cli_test_lib.sh"

cp -r "$fixture" "$tmp/satori"
cd "$tmp/satori"
main=ghost/master/dic/dic_main.txt
utf8=ghost/master/dic/dic_utf8.txt
findings="$main:4:10: error: [unknown-tag]
$main:6:3: error: [choice-label]
$main:7:3: error: [choice-label]
$main:15:21: error: [unknown-tag]
$main:17:5: error: [unknown-tag]
$main:20:3: error: [unknown-tag]
$main:21:4: error: [unknown-tag]
$main:21:9: error: [unknown-tag]
$main:25:4: error: [unknown-tag]
$main:28:5: error: [unclosed-parameter]
$main:29:2: error: [unclosed-call]
$utf8:3:11: error: [unknown-tag]
$utf8:4:3: error: [choice-label]"
strip() { sed -e 's|^\./||' -e 's/: \(error\|warning\): .* \[/: \1: [/'; }

check "satori: the ghost found by its descript.txt, the planted mistakes at their place" \
  "$findings
13 errors, 0 warnings in 4 files; 1 non-script file skipped; 1 dictionary not loaded
rc=1" "$("$ssparse" check --no-config . | strip; echo "rc=${PIPESTATUS[0]}")"
check "satori: the same under --dialect satori and under dialect = \"satori\" in ssparse.toml" \
  "$findings
$findings" "$("$ssparse" check --no-config --dialect satori . | strip | grep -v ' in '
printf 'dialect = "satori"\n' > ssparse.toml
"$ssparse" check . | strip | grep -v ' in '; rm ssparse.toml)"
check "satori: a dictionary named alone is read with its ghost" "$(grep "^$main" <<< "$findings")" \
  "$("$ssparse" check --no-config $main | strip | grep -v ' in ')"
check "satori: read as one plain script, the header, assignments and comments are checked too" \
  "yes" "$("$ssparse" check --no-config --dialect plain $main | grep -q "^$main:1:" && echo yes)"

finish "satori cli"
