# What the end-to-end scripts of ssparse share, sourced after their arguments are read:
#   . "$(dirname "$0")/cli_test_lib.sh"
# A temporary folder, $tmp, removed at exit; check, which compares one output with what is
# expected and counts; and finish, which prints the counts and ends with status 1 on a failure.
# POSIX sh, so that sh and bash scripts can both source it.
failures=0
passed=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

check() {  # NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    passed=$((passed + 1))
  else
    failures=$((failures + 1))
    printf 'FAIL %s\n--- expected\n%s\n--- actual\n%s\n' "$1" "$2" "$3"
  fi
}

finish() {  # NAME
  echo "$1: $passed passed, $failures failed"
  [ "$failures" -eq 0 ] || exit 1
  exit 0
}
