#!/usr/bin/env bash
# The release zip as a Windows user gets it: exactly plexar.exe, README.txt
# and LICENSE.txt in one folder; the guide and the licence with CR LF line
# ends, the guide in UTF-8 with a byte-order mark, Japanese first and
# English after it, both naming every exit status that plexar.exe /? lists,
# every message of those statuses and plexar --ask, and the Japanese part
# wrapped by the rule below; and the program in it runs.
#
# How the guide's lines are broken. Notepad wraps no line unless asked, so
# every line break shows where it is. In the Japanese part a sentence goes
# on to the next line only after one of 、。，）」』】：？！, never inside a
# word, and never between a Latin word, a number or a closing bracket and
# the particle that follows it; a line that starts an item (・) or
# underlines a heading starts anew. Every line of the guide fits in 80
# columns (40 full-width characters), but for a quoted line of plexar's own
# ("plexar: ..."), which is shown whole.
#
#   package.sh CMAKE BUILD_DIR SOURCE_DIR [EMULATOR...]
set -u
. "$(dirname "$0")/../lib.sh"
cmake=$1 build=$(cd "$2" && pwd) src=$(cd "$3" && pwd)
shift 3
emu=("$@")
need_tool zip
utf=$(utf8_locale)
[ -n "$utf" ] || skip "no UTF-8 locale to read the guide in"

"$cmake" --build "$build" --target package >"$work/log" 2>&1 || {
  fail "the package target failed:"
  tail -20 "$work/log"
  summary
}
zips=("$build"/plexar-*-win64.zip)
zip=${zips[0]}
name=$(basename "$zip" .zip)
listing=$("$cmake" -E tar tf "$zip")
want=$(printf '%s\n' "$name/plexar.exe" "$name/README.txt" "$name/LICENSE.txt")
if [ "$listing" = "$want" ]; then pass; else fail "$name.zip holds:"$'\n'"$listing"; fi
(cd "$work" && "$cmake" -E tar xf "$zip") || fail "$name.zip cannot be unpacked"
dir=$work/$name
guide=$dir/README.txt

# crlf_only FILE: every line ends with CR LF, and no CR stands alone.
crlf_only() {
  local lf cr crlf last
  lf=$(tr -cd '\n' <"$1" | wc -c)
  cr=$(tr -cd '\r' <"$1" | wc -c)
  crlf=$(LC_ALL=C grep -c $'\r$' "$1")
  last=$(tail -c 2 "$1" | od -An -tx1 | tr -d ' ')
  if [ "$lf" -gt 0 ] && [ "$lf" = "$cr" ] && [ "$lf" = "$crlf" ] && [ "$last" = 0d0a ]; then
    pass
  else
    fail "$(basename "$1"): $lf LF, $cr CR, $crlf lines ending in CR LF, last bytes $last"
  fi
}
crlf_only "$guide"
crlf_only "$dir/LICENSE.txt"
if tr -d '\r' <"$dir/LICENSE.txt" | cmp -s - "$src/LICENSE"; then pass; else fail "LICENSE.txt is not LICENSE"; fi

bom=$(head -c 3 "$guide" | od -An -tx1 | tr -d ' ')
if [ "$bom" = efbbbf ]; then pass; else fail "README.txt starts with $bom, not the byte-order mark"; fi
if iconv -f UTF-8 -t UTF-8 "$guide" >/dev/null 2>&1; then pass; else fail "README.txt is not valid UTF-8"; fi

# The two parts: Japanese from the first line on, English from its title
# on, after the last line with hiragana in it.
export LC_ALL=$utf
tr -d '\r' <"$guide" | tail -c +4 >"$work/guide"
english_at=$(grep -n -m1 '^plexar user guide$' "$work/guide" | cut -d: -f1)
last_kana=$(grep -nP '[\x{3041}-\x{309F}]' "$work/guide" | tail -n 1 | cut -d: -f1)
if [ -z "$english_at" ]; then
  fail "README.txt has no English part (the line \"plexar user guide\")"
  english_at=$(($(wc -l <"$work/guide") + 1))
elif [ -z "$last_kana" ] || [ "$last_kana" -gt "$english_at" ]; then
  fail "README.txt: Japanese after the English title (line $last_kana, title on line $english_at)"
else
  pass
fi
if head -n 1 "$work/guide" | grep -qP '[\x{3041}-\x{30FF}\x{4E00}-\x{9FFF}]'; then
  pass
else
  fail "README.txt does not begin in Japanese: $(head -n 1 "$work/guide")"
fi
head -n $((english_at - 1)) "$work/guide" >"$work/ja"
tail -n +"$english_at" "$work/guide" >"$work/en"

# The line breaks of the Japanese part (the rule in the header), checked on
# each pair of lines A, B where B goes on from A: A must not end in Japanese
# text other than the marks after which a line may break, and B must not
# start with hiragana when A ends in a Latin letter, a digit or a closing
# bracket.
code_of() { printf -v "$1" '%d' "'$2"; }
japanese() {  # japanese CHAR: kana, kanji, Japanese punctuation, full-width forms
  local c
  code_of c "$1"
  (((c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF)))
}
hiragana() {
  local c
  code_of c "$1"
  ((c >= 0x3041 && c <= 0x309F))
}
breaks_ok=、。，）」』】：？！
n=0 prev= bad=0
while IFS= read -r line; do
  n=$((n + 1))
  this=${line#"${line%%[! ]*}"}
  this=${this%"${this##*[! ]}"}
  if [ -n "$prev" ] && [ -n "$this" ] && [[ $this != ・* ]] && [[ ! $this =~ ^[-=]+$ ]]; then
    last=${prev: -1} first=${this:0:1} why=
    if japanese "$last" && [[ $breaks_ok != *"$last"* ]]; then
      why="the line ends inside a sentence, after \"$last\""
    elif [[ $last == [A-Za-z0-9）」』】] ]] && hiragana "$first"; then
      why="\"$first\" is cut off from the word before it"
    fi
    if [ -n "$why" ]; then
      fail "README.txt lines $((n - 1))-$n: $why (the rule is in tests/windows/package.sh):"$'\n'"    $prev"$'\n'"    $this"
      bad=1
    fi
  fi
  prev=$this
done <"$work/ja"
[ "$bad" = 0 ] && pass
n=0 bad=0
while IFS= read -r line; do
  n=$((n + 1))
  [[ $line =~ ^\ *plexar: ]] && continue
  if [ "${#line}" -gt 40 ] && [ "$(printf '%s' "$line" | wc -L)" -gt 80 ]; then
    fail "README.txt line $n is wider than 80 columns: $line"
    bad=1
  fi
done <"$work/guide"
[ "$bad" = 0 ] && pass
for part in ja en; do
  if grep -qF -- '--ask' "$work/$part"; then pass; else fail "the $part part of README.txt does not explain plexar --ask"; fi
done

# The statuses plexar.exe /? lists: those of Windows, with no 2 (there is
# no directory to sync) and with the crash and the two interrupts.
exe=$dir/plexar.exe
usage=$(cd "$work" && "${emu[@]}" "$exe" '/?' </dev/null 2>&1) || fail "plexar.exe /? ended with status $?"
statuses=$(sed -n '/^Exit codes:/,$p' <<<"$usage" | sed -n 's/^ *\([0-9][0-9]*\)  .*/\1/p' | sort -n | tr '\n' ' ')
if [ "$statuses" = "0 1 70 129 130 255 " ]; then
  pass
else
  fail "plexar.exe /? lists the exit statuses $statuses, expected 0 1 70 129 130 255"
fi
version=$(cd "$work" && "${emu[@]}" "$exe" --version </dev/null 2>/dev/null)
if [[ $name == "${version/ /-}-win64" ]]; then pass; else fail "the zip's program says \"$version\""; fi

# Every status in both parts, at the start of a line; every message of
# those statuses (the program's table of outcomes) in both parts.
messages=()
while IFS='|' read -r status msg; do
  [[ " $statuses" == *" $status "* ]] && messages+=("$msg")
done < <(sed -n 's/^ *{st_[a-z0-9_]*, "\(.*\)\\n", to_std[a-z]*, \([0-9]*\), .*/\2|\1/p' "$src/src/run/run.cc")
[ ${#messages[@]} -ge 5 ] || fail "only ${#messages[@]} messages found in src/run/run.cc"
messages+=("plexar: fatal exception 0x")
for part in ja en; do
  for s in $statuses; do
    if grep -qE "^$s +[^ ]" "$work/$part"; then pass; else fail "the $part part of README.txt does not explain exit status $s"; fi
  done
  for m in "${messages[@]}"; do
    if grep -qF -- "$m" "$work/$part"; then pass; else fail "the $part part of README.txt does not explain \"$m\""; fi
  done
done
echo "$name.zip: $(echo $listing); statuses $statuses; ${#messages[@]} messages"
summary
