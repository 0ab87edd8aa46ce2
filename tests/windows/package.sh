#!/usr/bin/env bash
# The release zip as a Windows user gets it: exactly plexar.exe, the batch
# files the guide describes, README.txt and LICENSE.txt in one folder; the
# guide, the licence and the batch files with CR LF line ends, the batch
# files in ASCII, the guide in UTF-8 with a byte-order mark, Japanese first
# and English after it, both naming every exit status that plexar.exe /?
# lists, every message of those statuses and plexar --ask, and wrapped by
# the rules below; and the program in it runs. (What the guide's examples
# say is checked by tests/windows/guide_examples.sh.)
#
# How the guide's lines are broken (its layout: tests/windows/guide.sh).
# Notepad wraps no line unless asked, so every line break shows where it
# is. Every line fits in 80 columns (a character other than ASCII takes
# two), but for a quoted line of plexar's own ("plexar: ..."), which is
# shown whole. The English part is broken between words. The Japanese part
# is filled as a Japanese writer fills a text: each line of a paragraph
# takes as much as fits in 76 columns, and breaks only where Japanese
# allows a break:
# - no line starts with 、。，．）」』】〕］：；？！・ー々, a small kana or a
#   closing ], and none ends with （「『【〔［ or an opening [;
# - a katakana word, a word of full-width letters or digits, a [UI label]
#   and a run of Latin words, numbers and signs ("if errorlevel 1 pause")
#   are never cut;
# - a number is not cut from the Japanese word after it ("10 秒") or
#   before it ("ピッチ 50"), nor a one-letter label from the word before it
#   ("付録 B"), nor a Latin word or a closing bracket from the particle
#   after it ("hp1 と");
# - elsewhere a line may break between two Japanese characters, after
#   Japanese punctuation, before an opening bracket, and at a space between
#   Latin and Japanese text, where the space is dropped.
# A line that starts an item (・, - , a number and a point, 付録, an
# option, an exit code's entry, 【) starts anew.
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
want=$(printf "$name/%s\n" plexar.exe plexar_ask.bat plexar_fixed.bat README.txt LICENSE.txt)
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

# The batch files: what cmd.exe reads alike in every code page, plexar.exe
# called from the batch file's own folder, and a pause after a failure.
for bat in "$dir"/*.bat; do
  crlf_only "$bat"
  if LC_ALL=C grep -q '[^ -~'$'\r'']' "$bat"; then fail "$(basename "$bat") is not ASCII"; else pass; fi
  grep -qF '"%~dp0plexar.exe"' "$bat" || fail "$(basename "$bat") does not call \"%~dp0plexar.exe\""
  grep -qx $'if errorlevel 1 pause\r' "$bat" || fail "$(basename "$bat") has no \"if errorlevel 1 pause\""
done

bom=$(head -c 3 "$guide" | od -An -tx1 | tr -d ' ')
if [ "$bom" = efbbbf ]; then pass; else fail "README.txt starts with $bom, not the byte-order mark"; fi
if iconv -f UTF-8 -t UTF-8 "$guide" >/dev/null 2>&1; then pass; else fail "README.txt is not valid UTF-8"; fi

# The two parts: Japanese from the first line on, English from its title
# on, after the last line with hiragana in it.
export LC_ALL=$utf
. "$root/tests/windows/guide.sh"
if guide_parts "$guide" "$work"; then
  last_kana=$(grep -nP '[\x{3041}-\x{309F}]' "$work/guide" | tail -n 1 | cut -d: -f1)
  english_at=$(($(wc -l <"$work/ja") + 1))
  if [ -z "$last_kana" ] || [ "$last_kana" -gt "$english_at" ]; then
    fail "README.txt: Japanese after the English title (line $last_kana, title on line $english_at)"
  else
    pass
  fi
else
  fail "README.txt has no English part (the line \"plexar user guide\")"
  cp "$work/guide" "$work/ja"
  : >"$work/en"
fi
if head -n 1 "$work/guide" | grep -qP '[\x{3041}-\x{30FF}\x{4E00}-\x{9FFF}]'; then
  pass
else
  fail "README.txt does not begin in Japanese: $(head -n 1 "$work/guide")"
fi

# The rules of the Japanese part (the header).
no_start=、。，．）」』】〕］：；？！・ーゝゞ々ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ]
no_end=（「『【〔［[
closing=）」』】〕］]
code_of() { printf -v "$1" '%d' "'$2"; }
jp() { local c; code_of c "$1"; ((c >= 0x80)); }
hira() { local c; code_of c "$1"; ((c >= 0x3041 && c <= 0x309F)); }
word() {  # word A B: both of one katakana word, or of one full-width word
  local a b
  code_of a "$1"
  code_of b "$2"
  { ((a >= 0x30A1 && a <= 0x30FA || a == 0x30FC)) && ((b >= 0x30A1 && b <= 0x30FA || b == 0x30FC)); } ||
    { ((a >= 0xFF10 && a <= 0xFF5A)) && ((b >= 0xFF10 && b <= 0xFF5A)); }
}
in_set() { [ -n "$1" ] && [[ $2 == *"$1"* ]]; }
cols() {  # cols TEXT: its width, two columns for each character other than ASCII
  local ascii=${1//[^ -~]/}
  echo $((${#ascii} + 2 * (${#1} - ${#ascii})))
}
# may_break A B SPACE [C]: a line may end with A and the next begin with B
# (and C after it), a space between them (SPACE 1) or none (0).
may_break() {
  local a=$1 b=$2 c=${4:-}
  if [ "$3" = 1 ] && jp "$a" && { [[ $b == [0-9] ]] || { [[ $b == [A-Z] ]] && [[ $c != [A-Za-z] ]]; }; }; then
    return 1
  fi
  in_set "$b" "$no_start" && return 1
  in_set "$a" "$no_end" && return 1
  if hira "$b" && { ! jp "$a" || in_set "$a" "$closing"; }; then return 1; fi
  [[ $a == [0-9] ]] && jp "$b" && [ "$3" = 1 ] && return 1
  if [ "$3" = 1 ]; then
    jp "$a" || jp "$b"
    return
  fi
  if ! jp "$a"; then
    jp "$b" && in_set "$b" "$no_end"
    return
  fi
  if ! jp "$b"; then
    in_set "$a" "$no_start$closing"
    return
  fi
  ! word "$a" "$b"
}
# space_at A B: the columns of the space that stood at a break between A
# and B: one between Latin and Japanese text, but next to Japanese
# punctuation.
space_at() {
  if jp "$1" && jp "$2"; then echo 0; return; fi
  if jp "$1" && in_set "$1" "$no_start$closing"; then echo 0; return; fi
  if jp "$2" && in_set "$2" "$no_end"; then echo 0; return; fi
  echo 1
}
# first_unit LINE: the start of LINE up to the first place where it may
# break.
first_unit() {
  local s=$1 i depth=0 a
  for ((i = 1; i < ${#s}; i++)); do
    a=${s:i-1:1}
    [ "$a" = '[' ] && depth=$((depth + 1))
    [ "$a" = ']' ] && depth=$((depth - 1))
    [ "$depth" -gt 0 ] && continue
    if [ "${s:i:1}" = ' ' ]; then
      if [ "$a" != ' ' ] && [ -n "${s:i+1:1}" ] && [ "${s:i+1:1}" != ' ' ] &&
        may_break "$a" "${s:i+1:1}" 1 "${s:i+2:1}"; then
        printf '%s' "${s:0:i}"
        return
      fi
    elif [ "$a" != ' ' ] && may_break "$a" "${s:i:1}" 0; then
      printf '%s' "${s:0:i}"
      return
    fi
  done
  printf '%s' "$s"
}
item='^(・|- |[0-9]+\. |[0-9]+  +|付録 |Appendix |/[a-z?]|--[a-z]|【)'
guide_lines "$work/ja" >"$work/ja.lines"
bad=0 prev= prev_kind= prev_block=
while IFS=$'\t' read -r meta line; do
  read -r kind block n <<<"$meta"
  this=${line#"${line%%[! ]*}"}
  why=
  if [ "$kind" = prose ]; then
    first=${this:0:1} last=${line: -1}
    if [[ ! $this =~ ^[-=]+$ ]] && [[ ! $this =~ $item ]] && in_set "$first" "$no_start"; then
      why="it starts with \"$first\""
    elif in_set "$last" "$no_end"; then
      why="it ends with \"$last\""
    elif [ "$(cols "$line")" -gt 76 ]; then
      why="it is wider than 76 columns"
    elif [ "$prev_kind" = prose ] && [ "$prev_block" = "$block" ] &&
      [[ ! $this =~ $item ]] && [[ ! $this =~ ^[-=]+$ ]]; then
      # The line goes on from the one before it.
      a=${prev: -1}
      sp=$(space_at "$a" "$first")
      opened=${prev//[^[]/} shut=${prev//[^]]/}
      if [ ${#opened} -gt ${#shut} ]; then
        why="the line before it ends inside [ ]"
      elif ! may_break "$a" "$first" "$sp" "${this:1:1}"; then
        why="it is cut from the line before it between \"$a\" and \"$first\""
      else
        unit=$(first_unit "$this")
        if [ $(($(cols "$prev") + sp + $(cols "$unit"))) -le 76 ]; then
          why="\"$unit\" would have fitted on the line before it"
        fi
      fi
    fi
  fi
  if [ -n "$why" ]; then
    fail "README.txt line $n: $why (the rules are in tests/windows/package.sh):"$'\n'"    $prev"$'\n'"    $line"
    bad=1
  fi
  prev=$line prev_kind=$kind prev_block=$block
done <"$work/ja.lines"
[ "$bad" = 0 ] && pass
n=0 bad=0
while IFS= read -r line; do
  n=$((n + 1))
  [[ $line =~ ^\ *plexar: ]] && continue
  if [ "${#line}" -gt 40 ] && [ "$(cols "$line")" -gt 80 ]; then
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
