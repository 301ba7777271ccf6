#!/usr/bin/env bash
# The checker against hand-written scripts: the realistic ones hold no mistake and must give no
# finding, planted.txt holds one mistake a line and must give exactly planted.expected.
# Findings the checker is known to get wrong are listed in known_false_positives.txt and
# known_misses.txt (FILE:LINE:COLUMN RULE); the checker must give exactly what those lists say.
#   fixtures_test.sh SSPARSE FIXTURES_DIR
set -u
ssparse=$1
dir=$2
export LC_ALL=C.UTF-8
failures=0
passed=0

check() {  # name, expected, actual
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failures=$((failures + 1))
    printf 'FAIL %s\n' "$1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed 's/^</expected:/; s/^>/actual:  /' | grep -v '^---\|^[0-9]'
  fi
}

in_order() { sort -t: -k1,1n -k2,2n | sed '/^$/d'; }

# The findings of `ssparse check ARGS...` as "LINE:COLUMN RULE".
findings() {
  "$ssparse" check --format jsonl "$@" |
    sed -n 's/.*"line":\([0-9]*\),"column":\([0-9]*\),.*"rule":"\([^"]*\)".*/\1:\2 \3/p' | in_order
}

# The entries of a known list (LIST) for one file (FILE), as "LINE:COLUMN RULE".
listed() {  # LIST FILE
  awk -v f="$2:" 'index($0, f) == 1 { print substr($0, length(f) + 1) }' "$dir/$1" | in_order
}

# The count line that the given findings make.
count_line() {
  local errors warnings
  errors=$(grep -c ' \(unknown-tag\|tag-shape\|unclosed-parameter\|zero-byte\|encoding\)$' <<< "$1")
  warnings=$(($(sed '/^$/d' <<< "$1" | wc -l) - errors))
  printf '%s error%s, %s warning%s in 1 file' "$errors" "$([ "$errors" -eq 1 ] || echo s)" \
    "$warnings" "$([ "$warnings" -eq 1 ] || echo s)"
}

# Realistic scripts, in code page 932 and in UTF-8: nothing to report, exit status 0.
for name in realistic.txt realistic_utf8.txt; do
  known=$(listed known_false_positives.txt "$name")
  check "$name: no finding" "$known" "$(findings "$dir/$name")"
  expected_status=0
  [[ "$(count_line "$known")" == "0 errors"* ]] || expected_status=1
  check "$name: count line and exit status" "$(count_line "$known")"$'\n'"rc=$expected_status" \
    "$("$ssparse" check "$dir/$name" | tail -n 1; echo "rc=${PIPESTATUS[0]}")"
done

# The UTF-8 script meant for code page 932: one encoding error at each character that code page
# 932 has no form for (¥ counted, as it would become a backslash), nothing else.
check "realistic_utf8.txt for code page 932: one encoding error per character it lacks" \
  "$( (cat "$dir/realistic_utf8.cp932.expected"; listed known_false_positives.txt realistic_utf8.txt) | in_order)" \
  "$(findings --script-encoding cp932 "$dir/realistic_utf8.txt")"

# Planted mistakes: exactly the findings of planted.expected, less the known misses.
misses=$(listed known_misses.txt planted.txt)
check "every known miss is a planted finding" "" \
  "$(comm -23 <(sort <<< "$misses" | sed '/^$/d') <(sort "$dir/planted.expected"))"
check "planted.txt: the planted findings" \
  "$( (grep -vxF -f <(printf '%s\n' "$misses" | sed '/^$/d') "$dir/planted.expected" || true
       listed known_false_positives.txt planted.txt) | in_order)" \
  "$(findings "$dir/planted.txt")"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
