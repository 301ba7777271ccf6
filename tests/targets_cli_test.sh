#!/usr/bin/env bash
# ssparse check on the targets fixture ghost: events raised and choices offered that no dictionary
# defines, a comma in a choice's label, and the events that ssparse.toml says are handled
# elsewhere.
#   targets_cli_test.sh SSPARSE FIXTURE
set -u
ssparse=$1
fixture=$2
export LC_ALL=C.UTF-8
failures=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

check() {  # name, expected, actual
  if [ "$2" != "$3" ]; then
    failures=$((failures + 1))
    printf 'FAIL %s\n--- expected\n%s\n--- actual\n%s\n' "$1" "$2" "$3"
  fi
}

cp -r "$fixture" "$tmp/targets"
cd "$tmp/targets"
# FILE:LINE:COLUMN: RULE and the message up to its first comma.
places() { sed -n 's/^\.\/\([^ ]*\) warning: \([^,]*\),.*\[\(.*\)\]$/\1 \3 \2/p'; }

check "every target that nothing answers, at its place" \
"ghost/master/events.dic:3:27: unknown-event \\![raise] raises OnMissing
ghost/master/events.dic:8:22: unknown-event \\![embed] asks for OnNoEmbed
ghost/master/events.dic:8:69: unknown-event \\![timerraise] raises OnTooLate
ghost/master/menu.dic:3:18: unknown-event choosing this raises OnNope
ghost/master/menu.dic:3:31: unknown-event the label holds a comma
ghost/master/menu.dic:3:96: unknown-event the choice ID pie reaches OnChoiceSelect" \
  "$("$ssparse" check --color never . | places)"
check "warnings only: exit status 0, 1 under --strict" "0 1" \
  "$("$ssparse" check . >/dev/null; echo -n "$? "; "$ssparse" check --strict . >/dev/null; echo $?)"
check "without ssparse.toml the events handled elsewhere are findings too" "8" \
  "$("$ssparse" check --no-config . | grep -c 'unknown-event')"
check "the rule turned off" "0 0" \
  "$("$ssparse" check --no-warn unknown-event . | grep -c 'unknown-event'; echo -n)$("$ssparse" check --no-warn unknown-event . >/dev/null; echo " $?")"
check "a faulty [events] table" "ssparse: ./ssparse.toml:3:1: unknown key \"handle\" in [events]; the key is handled (a list of events that a SAORI or plug-in answers)
2" \
  "$(printf '[events]\n# typo\nhandle = []\n' > ssparse.toml; "$ssparse" check . 2>&1 >/dev/null; echo $?)" 

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
