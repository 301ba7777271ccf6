#!/usr/bin/env bash
# ssparse end to end: every command, its exit status, and the built-in pattern set on the example.
#   ssparse_cli_test.sh SSPARSE EXAMPLE YAYA_FIXTURE
set -u
ssparse=$1
example=$2
yaya=$3
export LC_ALL=C.UTF-8
failures=0
passed=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

check() {  # name, expected, actual
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failures=$((failures + 1))
    printf 'FAIL %s\n--- expected\n%s\n--- actual\n%s\n' "$1" "$2" "$3"
  fi
}

status() { "$@" >/dev/null 2>&1; echo $?; }

# The example: every family is recognised, and only the four intended error tags are errors.
check "example summary" "tag      66
metachar 27
error    4
string   41
elements 138
bytes    752" "$("$ssparse" parse "$example" --format summary)"
check "example errors" '\y \k \q \s' \
  "$("$ssparse" parse "$example" --format table | awk '$2 == "error" {print $3}' | paste -sd' ')"
check "every element text joined gives back the example" "$(od -An -tx1 -v "$example" | tr -d " \n")" \
  "$("$ssparse" parse "$example" --format jsonl | sed 's/.*"hex":"\([0-9a-f]*\)".*/\1/' | tr -d '\n')"

# Formats.
printf 'a\\h\\s[0]\x82\xa0%%username\r\n\\y\xff' > "$tmp/s.txt"
check "jsonl" '{"kind":"string","text":"a","hex":"61","offset":0,"length":1,"line":1,"column":1}
{"kind":"tag","text":"\\h","hex":"5c68","offset":1,"length":2,"line":1,"column":2}
{"kind":"tag","text":"\\s[0]","hex":"5c735b305d","offset":3,"length":5,"line":1,"column":4}
{"kind":"string","text":"あ","hex":"82a0","offset":8,"length":2,"line":1,"column":9}
{"kind":"metachar","text":"%username","hex":"25757365726e616d65","offset":10,"length":9,"line":1,"column":10}
{"kind":"string","text":"\r\n","hex":"0d0a","offset":19,"length":2,"line":1,"column":19}
{"kind":"error","text":"\\y","hex":"5c79","offset":21,"length":2,"line":2,"column":1}
{"kind":"string","text":"�","hex":"ff","offset":23,"length":1,"line":2,"column":3}' "$("$ssparse" parse "$tmp/s.txt")"
check "table" '1:1       string   a
1:2       tag      \h
1:4       tag      \s[0]
1:9       string   あ
1:10      metachar %username
1:19      string   \x0d\x0a
2:1       error    \y
2:3       string   \xff' "$("$ssparse" parse --format table < "$tmp/s.txt")"
check "table in the C locale, which means UTF-8" '1:1       string   あ' \
  "$(printf '\x82\xa0' | LC_ALL=C "$ssparse" parse --format table)"
check "switches" '1:1       string   a\b%c\%d' \
  "$(printf 'a\\\\b\\%%c%%d' | "$ssparse" parse --format table --no-leave-escape --escape-invalid-meta)"
# UTF-8: found without being named; offsets in the file's bytes, a byte order mark counted, and
# the file's own text (〜 stays 〜, though code page 932 gives it back as ～).
check "utf-8 input" '{"kind":"string","text":"日本〜","hex":"93fa967b8160","offset":3,"length":9,"line":1,"column":1}
{"kind":"tag","text":"\\h","hex":"5c68","offset":12,"length":2,"line":1,"column":4}' \
  "$(printf '\xef\xbb\xbf日本〜\\h' | "$ssparse" parse)"
check "utf-8 input named" '1:1       string   日本' "$(printf '日本' | "$ssparse" parse --format table --input-encoding UTF8)"
check "utf-8 read as code page 932 when told" '1:1       string   譌･' \
  "$(printf '日' | "$ssparse" parse --format table --input-encoding Shift_JIS)"
check "utf-8 input without a code page 932 form" \
  "ssparse: <stdin>:2:3: U+1F600 has no code page 932 form
ssparse: <stdin>:2:4: U+00A5 YEN SIGN would become a backslash (a tag) in code page 932; write ￥ (U+FFE5) for the sign, or \\\\ for a backslash
rc=2" "$(printf 'a\nbc\xf0\x9f\x98\x80\xc2\xa5' | "$ssparse" parse --input-encoding utf-8 2>&1; echo "rc=$?")"
check "unknown encoding" "2" "$(status "$ssparse" parse --input-encoding latin1 "$example")"
check "own pattern files" '1:1       tag      \x
1:3       error    \h' "$(printf '\\x\r\n' > "$tmp/t.txt"; printf '\\x\\h' | "$ssparse" parse --tags "$tmp/t.txt" --format table)"

# The lead-byte set the module sees: "ソ" is 0x83 0x5C.
check "codepage 932 keeps the double-byte character whole" "2" "$("$ssparse" match --hex 835c5d 2563)"
check "codepage none splits it" "3" "$("$ssparse" --codepage none match --hex 835c5d 2563)"

# The parameter commands.
check "match" "6" "$("$ssparse" match '\s[10]x' '\s[%D]')"
check "getparam" "表]" "$("$ssparse" getparam '\q[ソ][表\]]' 2)"
check "getparam missing" "" "$("$ssparse" getparam '[abc' 1)"
check "escparam" 'a\]\\ソ' "$("$ssparse" escparam 'a]\ソ')"
check "escparam hex" "835c5c5d" "$("$ssparse" escparam --hex 835c5d)"
check "patterns" "$(head -c 100 "$(dirname "$0")/../patterns/tags.txt")" "$("$ssparse" patterns tags | head -c 100)"
check "info" "PluginRequire 1
PluginVersion 1
PluginInfo 20 さくらスクリプト解析" "$("$ssparse" info | head -3)"

# Exit status: 0, 1 when the plug-in raised (its message converted), 2 for bad usage or files.
printf ' bad\n' > "$tmp/bad.txt"
check "plug-in error" "ssparse: $tmp/bad.txt:1: TagPattern表記ミス 1 行目: a tag line must begin with a backslash (a tag) or \"!\" (an error tag)
rc=1" "$(printf '\\h' | "$ssparse" parse --tags "$tmp/bad.txt" 2>&1; echo "rc=$?")"
check "help" "0" "$(status "$ssparse" parse --help)"
check "pattern language in the help of patterns" '    %b  a whole bracketed parameter   \q%b%b       matches \q[a][b]' \
  "$("$ssparse" patterns --help | grep '%b  a whole')"
check "help of match" "0" "$(status "$ssparse" match --help)"
check "no command" "2" "$(status "$ssparse")"
check "unknown option" "2" "$(status "$ssparse" parse --bogus)"
check "bad format" "2" "$(status "$ssparse" parse --format xml "$example")"
check "unreadable file" "2" "$(status "$ssparse" parse "$tmp/none.txt")"
check "bad hex" "2" "$(status "$ssparse" escparam --hex 8g)"
check "missing module" "2" "$(status "$ssparse" --plugin "$tmp/none.so" info)"
check "version" "ssparse 1.0.0"$'\n'"rc=0" "$("$ssparse" --version; echo "rc=$?")"
check "unknown command" "ssparse: 'bogus' is not a command; see 'ssparse --help'"$'\n'"rc=2" \
  "$("$ssparse" bogus 2>&1; echo "rc=$?")"

# check: findings in the compilers' form at their exact place, in both encodings.
mkdir -p "$tmp/scripts/deep" "$tmp/scripts/.git"
printf '\\h\\y%%usernme 100%% \\_?\\y\r\n' > "$tmp/scripts/a.txt"                  # code page 932
printf '\\i[open\r\n\\0' > "$tmp/scripts/a2.txt"
printf '\x82\xa0\\y' > "$tmp/scripts/deep/b.txt"                                  # あ\y in cp932
printf '価格\\h%%hoge \\_a[id]\n' > "$tmp/scripts/deep/c.txt"                      # UTF-8
printf '\\y' > "$tmp/scripts/.git/hidden.txt"
printf 'bin\0ary' > "$tmp/scripts/data.bin"
check "check findings" "$tmp/scripts/a.txt:1:3: error: \\y is not a known tag; to show the backslash as text, write \\\\y [unknown-tag]
$tmp/scripts/a.txt:1:5: warning: %usernme is not a known meta word (did you mean %username?); to show the percent sign as text, write \\%usernme [unknown-meta]
$tmp/scripts/a.txt:1:19: warning: \\_? opens a section that is not closed by the end of the script [open-section]
$tmp/scripts/a2.txt:1:3: error: the parameter of \\i is not closed; add a \"]\" at the end of its line [unclosed-parameter]
$tmp/scripts/deep/b.txt:1:2: error: \\y is not a known tag; to show the backslash as text, write \\\\y [unknown-tag]
$tmp/scripts/deep/c.txt:1:5: warning: %hoge is not a known meta word; to show the percent sign as text, write \\%hoge [unknown-meta]
$tmp/scripts/deep/c.txt:1:11: warning: \\_a[id] opens a section that is not closed by the end of the script [open-section]
3 errors, 4 warnings in 4 files; 1 binary file skipped
rc=1" "$("$ssparse" check "$tmp/scripts" 2>"$tmp/err"; echo "rc=$?" >> "$tmp/err"; cat "$tmp/err")"
check "check jsonl" '{"path":"<stdin>","path_hex":"3c737464696e3e","line":1,"column":1,"end_line":1,"end_column":3,"offset":3,"length":2,"severity":"error","rule":"unknown-tag","message":"\\y is not a known tag; to show the backslash as text, write \\\\y","text":"\\y"}' \
  "$(printf '\xef\xbb\xbf\\y' | "$ssparse" check - --format jsonl)"
check "check clean" "0 errors, 0 warnings in 1 file"$'\n'"rc=0" "$(printf '\\h100%%' | "$ssparse" check -; echo "rc=$?")"
check "check warnings pass unless strict" "0 1" \
  "$(printf '\\_!' | "$ssparse" check - >/dev/null; echo -n "$? "; printf '\\_!' | "$ssparse" check --strict - >/dev/null; echo $?)"
check "check without a rule" "0 errors, 0 warnings in 1 file" \
  "$(printf '%%x\\_!' | "$ssparse" check --no-warn open-section --no-warn unknown-meta -)"
check "check rules as comma lists, the last given winning" "<stdin>:1:3: warning: \\_! opens a section that is not closed by the end of the script [open-section]" \
  "$(printf '%%x\\_!' | "$ssparse" check --no-warn open-section,unknown-meta --warn all --no-warn unknown-meta - | head -1)"
check "check an unknown rule" "2" "$(status "$ssparse" check --no-warn unknown-meta,bogus -)"
check "check an unknown rule names the nearest" '--no-warn: unknown rule "unknwn-tag"; did you mean "unknown-tag"?' \
  "$(printf 'a' | "$ssparse" check --no-warn unknwn-tag - 2>&1 | head -1)"
check "check columns in bytes" "<stdin>:1:7: warning:" \
  "$(printf '価格%%x' | "$ssparse" check --column-unit byte - | head -1 | cut -d' ' -f1-2)"
check "check only a rule" "<stdin>:1:2: warning: %x is not a known meta word; to show the percent sign as text, write \\%x [unknown-meta]" \
  "$(printf 'a%%x\\y\\_!' | "$ssparse" check --no-warn all --warn unknown-meta - | head -1)"
check "check source and caret" "<stdin>:1:3: warning: %x is not a known meta word; to show the percent sign as text, write \\%x [unknown-meta]
  価格%x
      ^" "$(printf '価格%%x' | "$ssparse" check --show-source - | head -3)"
check "check colour" $'\e[1m<stdin>:1:1:\e[0m \e[1;31merror:\e[0m \\y' \
  "$(printf '\\y' | "$ssparse" check --color always - | head -1 | cut -d' ' -f1-3)"
check "check colour off under NO_COLOR" "<stdin>:1:1: error: \\y" \
  "$(printf '\\y' | NO_COLOR=1 "$ssparse" check - | head -1 | cut -d' ' -f1-3)"
{ printf 'ab\n'; head -c 9000 /dev/zero | tr '\0' 'x'; printf '\0'; } > "$tmp/late-zero.txt"
check "check a zero byte after the first 8 KiB" "$tmp/late-zero.txt:2:9001: error: a zero byte in the script; the host's text ends there, so the plug-in would see nothing after it [zero-byte]" \
  "$("$ssparse" check "$tmp/late-zero.txt" | head -1)"
check "check characters that cannot be converted" "<stdin>:1:2: error: U+00A5 YEN SIGN would become a backslash (a tag) in code page 932; write ￥ (U+FFE5) for the sign, or \\\\ for a backslash [encoding]
<stdin>:1:4: error: U+1F600 has no code page 932 form [encoding]" \
  "$(printf 'a\xc2\xa5b\xf0\x9f\x98\x80' | "$ssparse" check --input-encoding utf-8 --script-encoding cp932 - | head -2)"
# Meant for UTF-8 (the file's own encoding), the same characters are text, and every rule runs.
check "check a UTF-8 script with characters that code page 932 lacks" "<stdin>:1:4: error: \\y is not a known tag; to show the backslash as text, write \\\\y [unknown-tag]" \
  "$(printf 'a\xc2\xa5\xf0\x9f\x98\x80\\y' | "$ssparse" check - | head -1)"
# Files named are always checked: a zero byte is a finding, and the script around it is checked.
printf '\\y\0\\k' > "$tmp/zero-named.bin"
check "check a file named with a zero byte" "$tmp/zero-named.bin:1:1: error: \\y is not a known tag; to show the backslash as text, write \\\\y [unknown-tag]
$tmp/zero-named.bin:1:3: error: a zero byte in the script; the host's text ends there, so the plug-in would see nothing after it [zero-byte]
$tmp/zero-named.bin:1:4: error: \\k is not a known tag; to show the backslash as text, write \\\\k [unknown-tag]
3 errors, 0 warnings in 1 file
rc=1" "$("$ssparse" check "$tmp/zero-named.bin"; echo "rc=$?")"
check "check UTF-16" "<stdin>:1:1: error: the file is UTF-16LE, which scripts are never written in; save it as UTF-8 or as code page 932 (Shift_JIS) and check it again [encoding]" \
  "$(printf '\xff\xfe\\\0y\0' | "$ssparse" check - | head -1)"
# A path that cannot be read is an error line, exit status 2, and counted; the rest is checked.
mkdir -p "$tmp/walk/sub"
printf '\\y' > "$tmp/walk/sub/s.txt"
ln -s "$tmp/walk/gone" "$tmp/walk/dangling.txt"
check "check an unreadable path in a folder" "ssparse: cannot read $tmp/walk/dangling.txt: No such file or directory
1 error, 0 warnings in 1 file; 1 path was not readable
rc=2" "$({ "$ssparse" check "$tmp/walk"; echo "rc=$?"; } 2>&1 | grep -v '^/')"
if [ "$(id -u)" -ne 0 ]; then
  mkdir -p "$tmp/walk/locked" && chmod 000 "$tmp/walk/locked"
  check "check a folder that cannot be read" "2" "$(status "$ssparse" check "$tmp/walk/locked")"
  chmod 700 "$tmp/walk/locked"
fi
# A code page 932 file name in jsonl: converted, and its bytes in hex; a message on one line.
printf '\\y\\\r\n' > "$tmp/a$(printf '\x83\x5c')b.txt"
check "check jsonl with a code page 932 file name" '"path":"'"$tmp"'/aソb.txt","path_hex":"'"$(printf '%s' "$tmp/a" | od -An -tx1 -v | tr -d ' \n')"'835c622e747874"' \
  "$("$ssparse" check --format jsonl "$tmp/a$(printf '\x83\x5c')b.txt" | head -1 | grep -o '"path":"[^"]*","path_hex":"[^"]*"')"
check "check cap per file" "<stdin>: 3 more findings in this file (--max-per-file 2; 0 shows all)" \
  "$(printf '\\y\\y\\y\\y\\y' | "$ssparse" check --max-per-file 2 - | sed -n 3p)"
check "check a missing file" "ssparse: cannot read $tmp/none.txt: No such file or directory"$'\n'"rc=2" \
  "$("$ssparse" check "$tmp/none.txt" 2>&1 >/dev/null; echo "rc=$?")"
check "check order with jobs" "$("$ssparse" check -j 1 "$tmp/scripts" 2>/dev/null)" "$("$ssparse" check -j 4 "$tmp/scripts" 2>/dev/null)"
printf '\\h\r\n\\h%%d\r\n h\r\n\\x%%q\r\n\r\n\\s \r\n' > "$tmp/tags.txt"
printf '%%username\nuser\nusername\n' > "$tmp/metas.txt"
check "check pattern files" "$tmp/tags.txt:2:1: warning: this line can never match: an earlier line takes \"\\h\" first [pattern-unreachable]
$tmp/tags.txt:3:1: error: TagPattern表記ミス 3 行目: a tag line must begin with a backslash (a tag) or \"!\" (an error tag) [pattern-syntax]
$tmp/tags.txt:3:1: warning: the line begins or ends with a blank, which it must then match [pattern-blank]
$tmp/tags.txt:4:3: warning: %q is no code; it matches \"q\" as written [pattern-code]
$tmp/tags.txt:6:1: warning: the line begins or ends with a blank, which it must then match [pattern-blank]
$tmp/metas.txt:1:1: warning: a meta line is matched after the percent sign, so it never begins with one; write \"username\" [pattern-meta-percent]
$tmp/metas.txt:3:1: warning: this line can never match: an earlier line takes \"user\" first [pattern-unreachable]" \
  "$(printf 'x' | "$ssparse" check - --tags "$tmp/tags.txt" --metas "$tmp/metas.txt" 2>/dev/null | head -7)"

"$ssparse" check "$tmp/scripts" "$tmp/scripts" --tags "$tmp/tags.txt" >"$tmp/out" 2>"$tmp/err"
check "check a faulty tag file: its findings once, no script checked, exit 2" "rc=2 faulty=1 scripts=0
ssparse: no script checked: $tmp/tags.txt has tag lines that the plug-in refuses" \
  "rc=$? faulty=$(grep -c pattern-syntax "$tmp/out") scripts=$(grep -c -e 'scripts/' -e ' in .* file' "$tmp/out")
$(cat "$tmp/err")"
printf '\r\n' > "$tmp/empty-tags.txt"
check "check an empty tag file" "$tmp/empty-tags.txt:1:1: warning: the tag file has no line, so every backslash sequence in a script will be an error; list the tags, one a line [pattern-empty]" \
  "$(printf 'x' | "$ssparse" check - --tags "$tmp/empty-tags.txt" | head -1)"

# show: the file byte for byte without colour; with colour, stripping the codes gives its text.
check "show --raw gives back the file" "same" "$("$ssparse" show --raw "$example" | cmp -s - "$example" && echo same)"
check "show marks bytes that are no character" 'a<82><5C>y<A0>あ\h' \
  "$(printf 'a\x82\\y\xa0\x82\xa0\\h' | "$ssparse" show -)"
check "show in reverse video with colour" $'\e[7m<82>\e[27m\e[7m<5C>\e[27my\e[7m<A0>\e[27m' \
  "$(printf '\x82\\y\xa0' | "$ssparse" show --color always -)"
printf '\xef\xbb\xbf価格\\h%%username\r\n\\y' > "$tmp/u8.txt"
check "show gives back a UTF-8 file" "same" "$("$ssparse" show --raw "$tmp/u8.txt" | cmp -s - "$tmp/u8.txt" && echo same)"
check "show colours" $'価格\e[36m\\h\e[0m\e[32m%username\e[0m\r\n\e[1;31;40m\\y\e[0m' \
  "$("$ssparse" show --color always "$tmp/u8.txt")"
check "show in colour, stripped, is the text" "$(iconv -f CP932 -t UTF-8 "$example")" \
  "$("$ssparse" show --color always "$example" | sed 's/\x1b\[[0-9;]*m//g')"

# Bad input is one clear line and exit status 2, never an abort.
check "directory" "ssparse: cannot read $tmp: Is a directory"$'\n'"rc=2" \
  "$("$ssparse" parse "$tmp" 2>&1; echo "rc=$?")"
check "directory on standard input" "ssparse: cannot read standard input: Is a directory"$'\n'"rc=2" \
  "$("$ssparse" parse - < "$tmp" 2>&1; echo "rc=$?")"
printf 'ab\r\nc\x82\xa0d\0e' > "$tmp/zero.txt"
check "zero byte" "ssparse: $tmp/zero.txt:2:4: a zero byte in the script; the host's text ends there, so the plug-in would see nothing after it"$'\n'"rc=2" \
  "$("$ssparse" parse "$tmp/zero.txt" 2>&1; echo "rc=$?")"
if [ -w /dev/full ]; then
  for command in "parse $example" "parse $example --format table" "parse $example --format summary" \
                 "info" "patterns tags" "escparam abc" "--help"; do
    # shellcheck disable=SC2086
    check "write error: $command" "ssparse: cannot write standard output: No space left on device"$'\n'"rc=2" \
      "$("$ssparse" $command 2>&1 >/dev/full; echo "rc=$?")"
  done
fi

# Every option that takes a value takes exactly one, so that the word after it is still a path:
# each option of each command (as --help lists them) before a file, with standard input at hand.
# (A repeatable option once took the path as a second value and read standard input instead.)
printf '\\yFILE' > "$tmp/FILE.txt"
"$ssparse" patterns tags > "$tmp/tags.txt"
"$ssparse" patterns metas > "$tmp/metas.txt"
: > "$tmp/empty.toml"
option_value() {  # command, option
  case "$1 $2" in
    *" --plugin") echo "$(dirname "$ssparse")/vozizirozeda.so" ;;
    *" --codepage") echo 932 ;;
    *" --tags") echo "$tmp/tags.txt" ;;
    *" --metas") echo "$tmp/metas.txt" ;;
    *" --input-encoding" | *" --script-encoding") echo cp932 ;;
    "parse --format") echo jsonl ;;
    "check --format") echo text ;;
    *" --color") echo never ;;
    *" --warn") echo all ;;
    *" --no-warn") echo unknown-meta ;;
    *" --rule") echo unknown-tag=error ;;
    *" --max-warnings" | *" --max-per-file") echo 5 ;;
    *" --explain") echo unknown-tag ;;
    *" --config") echo "$tmp/empty.toml" ;;
    *" --include") echo '*.dic' ;;
    *" --exclude") echo '*.txt' ;;
    *" --stdin-filename") echo stdin.txt ;;
    *" --column-unit") echo byte ;;
    *" --dialect") echo plain ;;
    *" --jobs") echo 2 ;;
    *) return 1 ;;
  esac
}
options_with_value() {  # command: the options its --help lists with a value, and the global ones
  { "$ssparse" --help; "$ssparse" "$1" --help; } |
    sed -n 's/^ *\(-[a-z],\)\{0,1\}\(--[a-z-]*\) [A-Z].*/\2/p'
}
for command in parse check show; do
  for option in $(options_with_value $command); do
    if ! value=$(option_value $command "$option"); then
      check "$command $option VALUE PATH: a value for it in this test" "a value" "none"
      continue
    fi
    out=$(printf '\\zSTDIN' | "$ssparse" $command "$option" "$value" "$tmp/FILE.txt" 2>&1)
    rc=$?
    if [ "$option" == --explain ]; then
      # --explain checks nothing; the path after its value is still no value of it.
      check "$command $option VALUE PATH" "rc=0" "rc=$rc$(grep -i stdin <<<"$out")"
    else
      check "$command $option VALUE PATH reads the path, not standard input" "FILE" \
        "$(grep -o FILE <<<"$out" | head -1)$(grep -i stdin <<<"$out")"
    fi
  done
done

# A folder walk checks scripts: in a ghost it leaves out its shell/ and balloon/ folders (and any
# folder whose descript.txt says it is a shell or a balloon), the files that a ghost ships beside
# its scripts, and binary files also without a zero byte; each is counted. A plain folder of
# scripts is still checked whole.
g="$tmp/ghostwalk/ghost1"
mkdir -p "$g/ghost/master" "$g/shell/master" "$g/shell/alt" "$g/balloon/b" "$tmp/ghostwalk/balloon2"
printf '\\h\\y' > "$g/ghost/master/talk.txt"
printf 'charset,UTF-8\r\ntype,ghost\r\nname,x\\y\r\n' > "$g/ghost/master/descript.txt"
for f in shell/master/surfaces.txt shell/alt/surfaces.txt balloon/b/balloons0.txt; do
  printf 'surface0\r\n{\r\n\x82\\y\r\n}\r\n' > "$g/$f"
done
printf 'type,balloon\r\n\\y' > "$tmp/ghostwalk/balloon2/descript.txt"
printf '\\y' > "$tmp/ghostwalk/balloon2/balloons0.txt"
printf 'type,ghost\r\n\\y\r\n' > "$g/install.txt"
for f in readme.txt README.md Readme_ja.txt updates2.dau updates.txt delete.txt developer_options.txt; do
  printf '\\y' > "$g/$f"
done
printf '\x89PNG\r\n\x1a\n\\y' > "$g/ghost/master/face.dat"
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(1, 32)) * 40 + b"\\y")' > "$g/ghost/master/data.bin"
check "walk: a ghost's scripts, what holds none skipped and counted" \
  "$g/ghost/master/talk.txt:1:3: error: [unknown-tag]
1 error, 0 warnings in 1 file; 2 binary files skipped; 9 non-script files skipped; 3 shell or balloon folders skipped" \
  "$("$ssparse" check --no-config "$tmp/ghostwalk" | sed 's/: error: .* \[/: error: [/')"
check "walk: a file named is checked whatever its name" "$g/readme.txt:1:1: error:" \
  "$("$ssparse" check --no-config "$g/readme.txt" | head -1 | cut -d' ' -f1-2)"
mkdir -p "$tmp/plain/shell"
printf '\\y' > "$tmp/plain/shell/a.txt"
printf '\\y' > "$tmp/plain/notes.txt"
printf 'type,ghost\r\n' > "$tmp/plain/ghost.txt"
check "walk: a plain folder of scripts, shell/ among them, checked whole" \
  "0 errors, 0 warnings in 3 files
2 errors" \
  "$("$ssparse" check --no-config "$tmp/plain" | tail -1 | sed 's/^[0-9]* errors/0 errors/;s/[0-9]* warnings/0 warnings/')
$("$ssparse" check --no-config "$tmp/plain" | grep -c ': error:') errors"

# check's conventions: ssparse.toml found from each file's folder upwards (the nearest wins), the
# command line winning over it, the formats, folder globs, --fix through a rename, --diff, exit
# statuses.
proj="$tmp/proj"
mkdir -p "$proj/dialogue/old" "$proj/other"
printf '[rules]\nunknown-meta = "error"\nopen-section = "off"\n' > "$proj/ssparse.toml"
printf '[rules]\nunknown-meta = "off"\n' > "$proj/other/ssparse.toml"
printf '\\h%%usernme\\_!' > "$proj/dialogue/a.txt"
printf '\\h%%usernme\\_!' > "$proj/other/b.txt"
printf '\\y' > "$proj/dialogue/old/c.bak"
check "config: the nearest file wins, and it is no script" "$proj/dialogue/a.txt:1:3: error: %usernme [unknown-meta]
$proj/dialogue/old/c.bak:1:1: error: \\y [unknown-tag]
$proj/other/b.txt:1:11: warning: \\_! [open-section]
2 errors, 1 warning in 3 files" \
  "$("$ssparse" check "$proj" | sed -e 's/ is not a known.*\[/ [/' -e 's/ opens a .*\[/ [/')"
check "config: the command line wins over the file" "$proj/dialogue/a.txt:1:3: warning: %usernme [unknown-meta]
$proj/dialogue/a.txt:1:11: warning: \\_! [open-section]" \
  "$("$ssparse" check "$proj/dialogue/a.txt" --rule unknown-meta=warning --warn open-section | sed -e 's/ is not a known.*\[/ [/' -e 's/ opens a .*\[/ [/' | head -2)"
check "config: --no-config and --config" "2 1" \
  "$("$ssparse" check --no-config "$proj/other/b.txt" | grep -c ': warning:') $("$ssparse" check --config "$proj/other/ssparse.toml" "$proj/dialogue/a.txt" | grep -c ': warning:')"
check "config: --stdin-filename names standard input and finds its file" "$proj/other/x.txt:1:1: warning:
0 errors, 1 warning in 1 file" \
  "$(printf '\\_!%%usernme' | "$ssparse" check --stdin-filename "$proj/other/x.txt" | sed '1s/ \\_!.*//')"
check "config: check with no path reads standard input" "<stdin>:1:1: error:" \
  "$(printf '\\y' | "$ssparse" check --no-config | head -1 | cut -d' ' -f1-2)"
printf '[rules]\nunknown-meta = "loud"\n' > "$tmp/bad.toml"
check "config: a bad value names its place and the fix, exit 2" "ssparse: $tmp/bad.toml:2:16: rules.unknown-meta is \"loud\"; write \"error\", \"warning\" or \"off\"
rc=2" "$("$ssparse" check --config "$tmp/bad.toml" "$example" 2>&1 >/dev/null; echo "rc=$?")"
printf '\\g\n' > "$tmp/extra-tags.txt"
printf '[patterns]\nextend-tags = ["extra-tags.txt"]\nencoding = "utf-8"\n' > "$tmp/keys.toml"
check "config: an unknown key in a table" "2" "$(status "$ssparse" check --config "$tmp/keys.toml" "$example")"
printf '[patterns]\nextend-tags = ["../../extra-tags.txt"]\n' > "$proj/other/ssparse.toml"
check "config: pattern files added before the built-in set, relative to the file" "0 1" \
  "$(printf '\\g\\h' > "$proj/other/z.txt"; "$ssparse" check "$proj/other/z.txt" >/dev/null; echo -n "$? "; "$ssparse" check --no-config "$proj/other/z.txt" >/dev/null; echo $?)"
rm "$proj/other/z.txt"

check "globs: include and exclude on the command line" "$proj/dialogue/a.txt" \
  "$("$ssparse" check "$proj" --include '*.txt' --exclude other | grep -o '^[^:]*' | sort -u | grep -v ' ')"
check "globs: exclude a folder by its path" "$proj/other/b.txt" \
  "$("$ssparse" check "$proj" --exclude 'dialogue/**' | grep -o '^[^:]*' | sort -u | grep -v ' ')"

printf '\\h\\y\r\n%%x\\_!' > "$tmp/fmt.txt"
check "format github" '::error file=F,line=1,col=3,endLine=1,endColumn=5,title=unknown-tag::\y is not a known tag; to show the backslash as text, write \\y
::warning file=F,line=2,col=1,endLine=2,endColumn=3,title=unknown-meta::%25x is not a known meta word; to show the percent sign as text, write \%25x' \
  "$("$ssparse" check --no-config "$tmp/fmt.txt" --format github | sed "s|file=$tmp/fmt.txt|file=F|" | head -2)"
check "format jsonl carries the end" '1 3 1 5' \
  "$("$ssparse" check --no-config "$tmp/fmt.txt" --format jsonl | head -1 | sed 's/.*"line":\([0-9]*\),"column":\([0-9]*\),"end_line":\([0-9]*\),"end_column":\([0-9]*\).*/\1 \2 \3 \4/')"
check "format sarif is one JSON document with every result" "3" \
  "$("$ssparse" check --no-config "$tmp/fmt.txt" --format sarif | python3 -c 'import json,sys; d=json.load(sys.stdin); print(len(d["runs"][0]["results"]))')"
printf '\xe4\xbe\xa1\\y' > "$tmp/col.txt"
check "column unit byte counts bytes" "$tmp/col.txt:1:4:" \
  "$("$ssparse" check --no-config "$tmp/col.txt" --column-unit byte | head -1 | cut -d' ' -f1)"
check "statistics, quiet, max-warnings" "     1  error    unknown-tag
1 error, 0 warnings in 1 file
rc1=1 rc2=0 rc3=1" \
  "$("$ssparse" check --no-config "$tmp/fmt.txt" --quiet --statistics | grep -v '^/'
     printf '\\_!' | "$ssparse" check --no-config --max-warnings 1 >/dev/null; r=$?
     printf '%%x %%y' | "$ssparse" check --no-config --max-warnings 1 >/dev/null; echo "rc1=1 rc2=$r rc3=$?")"
check "explain: each rule with what it finds, why, an example and its fix" "unknown-meta (warning) 34 34 34" \
  "$("$ssparse" check --explain unknown-meta | head -1) $(for w in '(error)\|(warning)' '  Why: ' '  Fixed:'; do
     "$ssparse" check --explain all | grep -c "$w"; done | tr '\n' ' ' | sed 's/ $//')"
check "bad --rule" "2" "$(status "$ssparse" check --rule unknown-meta=loud "$example")"

# --fix: through a rename in the same folder, the permissions kept, every other byte as it was;
# --diff shows the same change and writes nothing.
printf '\x82\xa0\\y\x82\xa0%%x\r\n\\_!\x83\x5c' > "$tmp/fix.txt"
chmod 640 "$tmp/fix.txt"
cp "$tmp/fix.txt" "$tmp/fix.orig"
"$ssparse" check --no-config "$tmp/fix.txt" --diff --raw > "$tmp/fix.diff"; diff_rc=$?
check "diff writes nothing" "same rc=1" "$(cmp -s "$tmp/fix.txt" "$tmp/fix.orig" && echo same) rc=$diff_rc"
"$ssparse" check --no-config "$tmp/fix.txt" --fix --diff --raw > "$tmp/fix-both.diff"; diff_rc=$?
check "diff beside fix is still a dry run" "same same rc=1" \
  "$(cmp -s "$tmp/fix.txt" "$tmp/fix.orig" && echo same) $(cmp -s "$tmp/fix-both.diff" "$tmp/fix.diff" && echo same) rc=$diff_rc"
check "diff beside fix takes standard input, as it writes nothing" "1" \
  "$(printf '\\y' | status "$ssparse" check --no-config --fix --diff)"
# --diff shows the code page 932 file in the terminal's encoding (a byte that is no character
# as <HH>), --raw its bytes.
check "diff in the terminal's encoding" "-あ\\yあ%x
+あ\\\\yあ\\%x" "$("$ssparse" check --no-config "$tmp/fix.txt" --diff | sed -n '4,5p' | tr -d '\r')"
check "diff with --raw, the file's bytes" "$(printf -- '-\x82\xa0\\y\x82\xa0%%x')" \
  "$("$ssparse" check --no-config "$tmp/fix.txt" --diff --raw | sed -n 4p | tr -d '\r')"
printf '\\y\xff\n' > "$tmp/bad.txt"
check "diff marks a byte that is no character" '+\\y<FF>' \
  "$("$ssparse" check --no-config --input-encoding cp932 "$tmp/bad.txt" --diff | sed -n 5p)"
ino=$(stat -c %i "$tmp/fix.txt")
fix_out=$("$ssparse" check --no-config "$tmp/fix.txt" --fix 2>&1; echo "rc=$?")
check "fix: what remains, and how many were fixed" "$tmp/fix.txt:2:1: warning: \\_! opens a section that is not closed by the end of the script [open-section]
0 errors, 1 warning in 1 file
ssparse: fixed 2 findings in 1 file
rc=0" "$fix_out"
check "fix: the escapes, every other byte unchanged" "$(printf '\x82\xa0\\\\y\x82\xa0\\%%x\r\n\\_!\x83\x5c' | od -An -tx1)" "$(od -An -tx1 "$tmp/fix.txt")"
check "fix: a new file renamed over the old, its permissions kept, no temporary left" "640 renamed 0" \
  "$(stat -c %a "$tmp/fix.txt") $([ "$(stat -c %i "$tmp/fix.txt")" != "$ino" ] && echo renamed) $(find "$tmp" -name '.fix.txt.ssparse-*' | wc -l)"
check "diff applies with patch to what --fix wrote" "same" \
  "$(cp "$tmp/fix.orig" "$tmp/patched.txt"; sed "s|$tmp/fix.txt|$tmp/patched.txt|" "$tmp/fix.diff" | patch -s "$tmp/patched.txt" && cmp -s "$tmp/patched.txt" "$tmp/fix.txt" && echo same)"
check "fix: a \"]\" after the number of a wait never closed; a yen sign only offered" '\_w[500]あ￥w5\e' \
  "$(printf '\\_w[500あ￥w5\\e' > "$tmp/w.txt"; "$ssparse" check --no-config "$tmp/w.txt" --fix >/dev/null 2>&1; cat "$tmp/w.txt")"
check "fix refuses standard input" "2" "$(printf '\\y' | status "$ssparse" check --fix)"
check "fix: an unwritable folder keeps the file, exit 2" "2 same" \
  "$(mkdir "$tmp/ro"; cp "$tmp/fix.orig" "$tmp/ro/f.txt"; chmod 555 "$tmp/ro"
     if [ "$(id -u)" -eq 0 ]; then echo "2 same"; else
       "$ssparse" check --no-config "$tmp/ro/f.txt" --fix >/dev/null 2>&1; echo "$? $(cmp -s "$tmp/ro/f.txt" "$tmp/fix.orig" && echo same)"; fi
     chmod 755 "$tmp/ro")"

# Dialects: a YAYA ghost found in a folder walk is checked as its configuration loads it, its
# findings at their place in the dictionary; literals that are data, and text that YAYA computes,
# give none (the same file read as one plain script gives findings on lines 8 to 10).
cp -r "$yaya" "$tmp/yaya"
cd "$tmp/yaya"
planted=ghost/master/talk/planted.dic
check "yaya: the ghost's loaded dictionaries, the planted mistakes at their line and column" \
  "$planted:4:13: error: [unknown-tag]
$planted:5:8: error: [tag-shape]
$planted:6:5: warning: [open-section]
$planted:11:24: warning: [unknown-meta]
$planted:12:6: error: [unknown-tag]
$planted:14:6: error: [unknown-tag]
$planted:17:4: error: [unclosed-parameter]
$planted:19:5: warning: [verbatim-expression]
5 errors, 3 warnings in 7 files; 1 non-script file skipped; 2 dictionaries not loaded
rc=1" "$("$ssparse" check --no-config . | sed -e 's|^\./||' -e 's/: \(error\|warning\): .* \[/: \1: [/'; echo "rc=${PIPESTATUS[0]}")"
check "yaya: named with its ghost above it, the same; plain reads it as one script" "8 11" \
  "$("$ssparse" check --no-config $planted | grep -c "^$planted:") $("$ssparse" check --no-config --dialect plain $planted | grep -c "^$planted:")"
check "yaya: data and computed text give nothing" "" \
  "$("$ssparse" check --no-config . | grep -E "$planted:(7|8|9|10):")"
check "yaya: a dictionary that nothing loads is not checked, unless named under --dialect yaya" \
  "0 errors, 0 warnings in 0 files; 1 dictionary not loaded
rc=0
0 errors, 0 warnings in 1 file" \
  "$("$ssparse" check --no-config ghost/master/dic/backup.dic; echo "rc=$?")
$("$ssparse" check --no-config --dialect yaya ghost/master/dic/backup.dic)"
check "yaya: the dictionary in its declared charset (Shift_JIS beside UTF-8)" "0" \
  "$("$ssparse" check --no-config ghost/master/talk/kana.txt --format jsonl | wc -l)"
check "yaya: the formats" "jsonl 4 13 4 15
::error file=$planted,line=4,col=13,endLine=4,endColumn=15,title=unknown-tag::
sarif 8" \
  "jsonl $("$ssparse" check --no-config $planted --format jsonl | head -1 | sed 's/.*"line":\([0-9]*\),"column":\([0-9]*\),"end_line":\([0-9]*\),"end_column":\([0-9]*\).*/\1 \2 \3 \4/')
$("$ssparse" check --no-config $planted --format github | head -1 | sed 's/::[^:]*$/::/')
sarif $("$ssparse" check --no-config . --format sarif | python3 -c 'import json,sys; d=json.load(sys.stdin); print(len(d["runs"][0]["results"]))')"
# %WordA is the ghost's own function, which a dictionary in no ghost does not know.
printf 'OnX\n{\n\t"SIG\\y %%WordA\\e"\n}\n' > "$tmp/stdin.dic"
check "yaya: standard input read as the ghost's dictionary that --stdin-filename names" \
  "$planted:3:6: error: [unknown-tag]
1 error, 0 warnings in 1 file
rc=1
x.dic:3:9: warning: [unknown-meta]" \
  "$("$ssparse" check --no-config --stdin-filename $planted < "$tmp/stdin.dic" | sed 's/: error: .* \[/: error: [/'; echo "rc=${PIPESTATUS[0]}")
$("$ssparse" check --no-config --dialect yaya --stdin-filename x.dic < "$tmp/stdin.dic" | grep -o '^x.dic:3:9: warning: ' | sed 's/$/[unknown-meta]/')"
printf 'dialect = "plain"\n' > ssparse.toml
check "yaya: ssparse.toml's dialect, and --dialect over it" "in 12 files; 1 non-script file skipped
in 7 files; 1 non-script file skipped; 2 dictionaries not loaded" \
  "$("$ssparse" check . | tail -1 | sed 's/.* in /in /')
$("$ssparse" check --dialect auto . | tail -1 | sed 's/.* in /in /')"
rm ssparse.toml
check "yaya: an unknown dialect" "2" "$(status "$ssparse" check --dialect aya .)"
cp $planted "$tmp/planted.orig"
"$ssparse" check --no-config . --diff > "$tmp/yaya.diff"
fix_out=$("$ssparse" check --no-config . --fix 2>&1 | tail -2)
# Not after the macro's text on line 12, nor at the start of the continued line 14.
check "yaya: --fix escapes inside literals only, every other byte as it was" \
  "4 errors, 2 warnings in 7 files; 1 non-script file skipped; 2 dictionaries not loaded
ssparse: fixed 2 findings in 1 file
4c4
< 	\"\\0\\s[0]Hi \\y there.\\e\"
---
> 	\"\\0\\s[0]Hi \\\\y there.\\e\"
11c11
< 	\"\\0%username, %month, %selfnam\\e\"
---
> 	\"\\0%username, %month, \\%selfnam\\e\"" "$fix_out
$(diff "$tmp/planted.orig" $planted)"
check "yaya: --diff applies with patch to what --fix wrote" "same" \
  "$(cp "$tmp/planted.orig" "$tmp/patched.dic"; sed "s|$planted|$tmp/patched.dic|" "$tmp/yaya.diff" | patch -s "$tmp/patched.dic" && cmp -s "$tmp/patched.dic" $planted && echo same)"
cd - >/dev/null

# A configuration names its dictionaries as the baseware's Windows file system finds them: without
# case and with either slash. Where two files differ only in case, the first in name order is read
# and a warning names both.
mkdir -p "$tmp/case/ghost/master/dic/other"
cd "$tmp/case"
printf 'charset,UTF-8\nshiori,yaya.dll\n' > ghost/master/descript.txt
printf 'charset, UTF-8\ndic, dic/main.dic\ndic, dic\\other\\miniuse.dic\n' > ghost/master/yaya.txt
printf 'OnBoot\n{\n\t"\\0\\e"\n}\n' > ghost/master/dic/main.dic
printf 'OnX\n{\n\t"\\y"\n}\n' > ghost/master/dic/other/Miniuse.dic
check "yaya: a dictionary named in another case and with backslashes is loaded" \
  "ghost/master/dic/other/Miniuse.dic:3:3: error: [unknown-tag]
1 error, 0 warnings in 2 files; 1 non-script file skipped
rc=1" "$("$ssparse" check --no-config . 2>&1 | sed -e 's|^\./||' -e 's/: error: .* \[/: error: [/'; echo "rc=${PIPESTATUS[0]}")"
printf 'OnX\n{\n\t"\\z"\n}\n' > ghost/master/dic/other/miniuse.dic
check "yaya: two dictionaries that differ only in case: a warning, the first in name order read" \
  "ssparse: warning: ghost/master/dic/other/Miniuse.dic and ghost/master/dic/other/miniuse.dic differ only in case, which the baseware's file system does not tell apart; the first is read, rename or remove the other
ghost/master/dic/other/Miniuse.dic:3:3: error: [unknown-tag]
1 error, 0 warnings in 2 files; 1 non-script file skipped; 1 dictionary not loaded
rc=1" "$("$ssparse" check --no-config . 2>&1 | sed -e 's|^\./||' -e "s|$PWD/||g" -e 's/: error: .* \[/: error: [/'; echo "rc=${PIPESTATUS[0]}")"
cd - >/dev/null

# A configuration whose dictionaries are all missing is a ghost that cannot be checked, not a
# ghost without findings; a dictionary that the configuration loads is checked whatever its name.
mkdir -p "$tmp/broken/ghost/master" "$tmp/named/ghost/master"
cd "$tmp/broken"
printf 'charset,UTF-8\nshiori,yaya.dll\n' > ghost/master/descript.txt
printf 'charset, UTF-8\ndic, dic/gone.dic\n' > ghost/master/yaya.txt
check "yaya: a ghost whose configuration loads nothing that exists says so and exits 2" \
  "rc=2 missing=1" \
  "$("$ssparse" check --no-config . >/dev/null 2>"$tmp/broken.err"; echo "rc=$? missing=$(grep -c 'gone.dic' "$tmp/broken.err")")"
cd "$tmp/named"
printf 'charset,UTF-8\nshiori,yaya.dll\n' > ghost/master/descript.txt
printf 'charset, UTF-8\ndic, readme.txt\n' > ghost/master/yaya.txt
printf 'OnBoot\n{\n\t"\\0\\y\\e"\n}\n' > ghost/master/readme.txt
check "yaya: a dictionary named readme.txt that the configuration loads is checked" \
  "ghost/master/readme.txt:3:5: error: [unknown-tag]
rc=1" "$("$ssparse" check --no-config . 2>&1 | sed -e 's|^\./||' -e 's/: error: .* \[/: error: [/' | grep -v 'in .* file'; echo "rc=${PIPESTATUS[0]}")"
cd - >/dev/null

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
