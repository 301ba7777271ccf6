#!/usr/bin/env bash
# ssparse report on the fixture ghosts: the text a person reads, the JSON a program reads (parsed
# with python3), and the exit status for a folder that is no ghost.
#   report_cli_test.sh SSPARSE FIXTURES
set -u
ssparse=$1
fixtures=$2
export LC_ALL=C.UTF-8
failures=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  failures=$((failures + 1))
  printf 'FAIL %s\n' "$1"
}

# Text: each line that must be there.
"$ssparse" report "$fixtures/targets" > "$tmp/text" 2> "$tmp/err"
[ $? -eq 0 ] || fail "report targets exits 0: $(cat "$tmp/err")"
for line in \
  '  SHIORI: yaya.dll' \
  '  dialect: yaya' \
  '  ghost/master/events.dic  utf-8' \
  '  OnYes  ghost/master/menu.dic:6' \
  'events raised (9, 6 not defined)' \
  '  OnMissing  NOT DEFINED  ghost/master/events.dic:3' \
  '  sakura (\0): 0 x1' \
  '  raise x5, embed x2, timerraise x2'; do
  grep -qxF -- "$line" "$tmp/text" || fail "report targets shows: $line"
done

# JSON: parsed, and its fields as the text says.
"$ssparse" report --format json "$fixtures/targets" > "$tmp/json" || fail "report --format json exits 0"
python3 - "$tmp/json" <<'PY' || fail "report targets JSON"
import json, sys
r = json.load(open(sys.argv[1], encoding="utf-8"))
assert r["dialect"] == "yaya" and r["shiori"] == "yaya.dll", r
assert [d["path"] for d in r["dictionaries"]] == ["ghost/master/events.dic", "ghost/master/menu.dic"]
undefined = {e["name"]: e["at"] for e in r["events_raised"] if not e["defined"]}
assert undefined["OnMissing"] == [{"path": "ghost/master/events.dic", "line": 3}], undefined
assert "OnYes" in [e["name"] for e in r["events_defined"]]
assert r["commands"] == {"raise": 5, "embed": 2, "timerraise": 2}, r["commands"]
assert r["surfaces_used"] == {"0": {"0": 1}}, r["surfaces_used"]
PY

# The YAYA fixture, named by its "ghost" folder: code page 932 names in UTF-8, dictionaries that
# nothing loads.
"$ssparse" report --format json "$fixtures/yaya/ghost" > "$tmp/yaya.json" || fail "report yaya exits 0"
python3 - "$tmp/yaya.json" <<'PY' || fail "report yaya JSON"
import json, sys
r = json.load(open(sys.argv[1], encoding="utf-8"))
enc = {d["path"]: (d["encoding"], d["loaded"]) for d in r["dictionaries"]}
assert enc["master/talk/kana.txt"] == ("cp932", True), enc
assert enc["master/words/c.dic"] == ("", False), enc
assert "トマト" in [e["name"] for e in r["events_defined"]], r["events_defined"]
assert r["tags"]["\\0"] == 16, r["tags"]
PY

# Not a ghost: exit 2 and a message that says what to name.
"$ssparse" report "$tmp/nowhere" > /dev/null 2> "$tmp/err"
[ $? -eq 2 ] || fail "report on a missing folder exits 2"
grep -q 'no such folder' "$tmp/err" || fail "report on a missing folder says so"
mkdir "$tmp/empty"
"$ssparse" report "$tmp/empty" > /dev/null 2> "$tmp/err"
[ $? -eq 2 ] || fail "report on a folder that is no ghost exits 2"
grep -q 'no ghost here' "$tmp/err" || fail "report on a folder that is no ghost says so"

"$ssparse" --help | grep -q 'report' || fail "ssparse --help lists report"

[ "$failures" -eq 0 ] && echo "report: all passed"
exit $((failures != 0))
