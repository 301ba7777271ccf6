#!/usr/bin/env bash
# ssparse check on the shells fixture ghost: the faults of its shells' surfaces*.txt at their
# place, and the surfaces, animations, bind parts and shells that its scripts ask for and a shell
# lacks, in its YAYA dictionary and in a plain script of the ghost folder.
#   shells_cli_test.sh SSPARSE FIXTURE
set -u
ssparse=$1
fixture=$2
export LC_ALL=C.UTF-8
failures=0
passed=0

check() {  # name, expected, actual
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failures=$((failures + 1))
    printf 'FAIL %s\n--- expected\n%s\n--- actual\n%s\n' "$1" "$2" "$3"
  fi
}

cd "$fixture"
talk=ghost/master/talk.dic
surfaces=shell/master/surfaces.txt
check "the whole ghost: each finding at its file, line and column, with its rule" \
  "$talk:7:5: warning: [unknown-surface]
$talk:8:5: warning: [unknown-surface]
$talk:9:5: warning: [unknown-surface]
$talk:9:13: warning: [unknown-surface]
$talk:10:5: warning: [unknown-animation]
$talk:10:10: warning: [unknown-animation]
$talk:10:16: warning: [unknown-bind-part]
$talk:10:32: warning: [unknown-bind-part]
$talk:11:22: warning: [unknown-shell]
notes.txt:1:53: warning: [unknown-surface]
$surfaces:10:20: error: [surfaces-missing-picture]
$surfaces:13:31: warning: [surfaces-unknown-reference]
$surfaces:14:23: warning: [surfaces-unknown-word]
$surfaces:16:1: warning: [surfaces-duplicate-surface]
$surfaces:19:1: error: [surfaces-brace-on-name-line]
shell/master/surfaces2.txt:1:1: error: [surfaces-unclosed-block]
shell/master/surfaces2.txt:3:1: warning: [surfaces-mixed-animation-forms]
3 errors, 14 warnings in 5 files; 1 non-script file skipped; 1 shell or balloon folder skipped
rc=1" "$("$ssparse" check --no-config . | sed -e 's|^\./||' -e 's/: \(error\|warning\): .* \[/: \1: [/'; echo "rc=${PIPESTATUS[0]}")"
check "surfaces that a shell has give nothing; where some shells lack one, the message names them" \
  "surface 5 is not defined in any of the ghost's shells
surface 25 is not defined in shell \"master\"" \
  "$("$ssparse" check --no-config $talk | grep -E "$talk:(3|7|8):" | sed 's/.*warning: \(surface [0-9]* is not defined in .*\) for \\p.*/\1/')"
check "a dictionary named alone is checked against its ghost's shells; a definition file named alone as its shell reads it" \
  "9 5" \
  "$("$ssparse" check --no-config $talk | grep -c "^$talk:") $("$ssparse" check --no-config $surfaces | grep -c "^$surfaces:")"
check "the rules turned off cost nothing and say nothing" "0" \
  "$("$ssparse" check --no-config --no-warn unknown-surface,unknown-animation,unknown-bind-part,unknown-shell $talk | grep -c "^$talk:")"
check "the rule of each finding in jsonl" "surfaces-missing-picture 10 20" \
  "$("$ssparse" check --no-config $surfaces --format jsonl | head -1 | sed 's/.*"line":\([0-9]*\),"column":\([0-9]*\).*"rule":"\([^"]*\)".*/\3 \1 \2/')"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
