#!/usr/bin/env bash
# Hostile input: empty, white space only, all header, NUL bytes, every byte
# value, stray Shift-JIS lead bytes, a 10 MB line, a 1 MB token, 10 MB of
# digits, and a line too long for the memory there is. None hangs or
# crashes plexar; each ends with the status and output it calls for, and
# the host's file is only ever replaced by a complete result.
#
#   hostile_input.sh PLEXAR
set -u
. "$(dirname "$0")/lib.sh"
plexar=$(abspath "$1")
cmd=(timeout 120 "$plexar")
args=(/x10 /m1)
d=$work/run
header='plexar hostile fixture\r\nhs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0 ly1 lt1 lc2\r\n#\r\n'
closing='lg0\r\nly1\r\nlt1\r\nlc2\r\n'
segment='1.000000e+01 0.000000e+00 1.000000e+01 0.000000e+00\r\n'

# hostile NAME STATUS MESSAGE EXPECT: the host file is $d/jwc_temp.txt,
# made by the caller. MESSAGE ends standard output (status 1) or standard
# error (a floating-point fault). EXPECT is a file the result must equal, or
# "-" for a result checked only for its closing lines.
hostile() {
  local name=$1 want=$2 msg=$3 expect=$4 why=
  cp "$d/jwc_temp.txt" "$work/host"
  run_in "$d" "${args[@]}"
  # The address sanitizer says so when it lets an allocation fail.
  sed -i '/^==[0-9]*==WARNING: AddressSanitizer failed to allocate/d' "$d.err"
  [ "$status" -eq "$want" ] || why="status $status, expected $want"
  case $msg in
    "Floating point error"*)
      cmp -s "$d.err" <(printf '%s\n' "$msg") || why="$why; stderr is not \"$msg\"" ;;
    ?*)
      ends_with "$d.out" "$msg"$'\n' || why="$why; stdout does not end with \"$msg\""
      [ -s "$d.err" ] && why="$why; stderr: $(head -c 200 "$d.err")" ;;
    *)
      [ -s "$d.err" ] && why="$why; stderr: $(head -c 200 "$d.err")" ;;
  esac
  if [ "$status" -eq 0 ]; then
    [ -e "$d/temp.txt" ] && why="$why; temp.txt left behind"
    if [ "$expect" = - ]; then
      cmp -s <(tail -c 20 "$d/jwc_temp.txt") <(printf "$closing") || why="$why; no closing lines"
    else
      cmp -s "$d/jwc_temp.txt" "$expect" || why="$why; not the expected result"
    fi
  else
    cmp -s "$d/jwc_temp.txt" "$work/host" || why="$why; jwc_temp.txt is not the host's"
    if [ -e "$d/temp.txt" ] && [ "${msg#Floating}" = "$msg" ]; then
      why="$why; temp.txt left behind"
    fi
  fi
  verdict "$name" "$why"
  rm -rf "$d" "$work/host" "$work/expect"
  mkdir "$d"
}
mkdir "$d"

# ones N BYTE: N copies of one byte.
ones() { head -c "$1" /dev/zero | tr '\0' "$2"; }

: >"$d/jwc_temp.txt"
hostile "empty file" 1 "No separator line" -

printf ' \t\r\n\v\f' >"$work/ws"
for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14; do cat "$work/ws" "$work/ws" >"$work/ws2" && mv "$work/ws2" "$work/ws"; done
cp "$work/ws" "$d/jwc_temp.txt"
hostile "white space only" 1 "No separator line" -

for i in $(seq 1 20000); do printf 'hs 1 2 3 lg0 # x\r\n'; done >"$d/jwc_temp.txt"
hostile "all header, no separator line" 1 "No separator line" -

printf "$header" >"$d/jwc_temp.txt"
hostile "header and separator only" 0 "" -

# NUL bytes and every other byte value in the body, once with the Ctrl-Z that
# ends the data and once without it.
for b in $(seq 0 255); do printf "\\$(printf %o "$b")"; done >"$work/all"
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do cat "$work/all" "$work/all" >"$work/all2" && mv "$work/all2" "$work/all"; done
{ printf "$header"; cat "$work/all"; } >"$d/jwc_temp.txt"
hostile "every byte value, up to the first Ctrl-Z" 0 "" -
{ printf "$header"; tr -d '\032' <"$work/all"; } >"$d/jwc_temp.txt"
hostile "every byte value but Ctrl-Z, 1 MB" 0 "" -
{ printf "$header"; tr -d '\032' <"$work/all" | tr '\0-\377' '\0\0\0\0 \0\0\0\0 \0\0\0\0 \0\0\0\0 1\0\0\0\0 \0\0\0\0\0\0\0\0 \0\0\0'; } >"$d/jwc_temp.txt"
hostile "NUL bytes between numbers" 0 "" -

# Lead bytes of Shift-JIS with no trail byte, at line ends and at the end.
printf "plexar\x81\r\nhs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\x9f\r\nlg0 ly1 lt1 lc2\r\n#\r\nch 0 0 \xe0\r\nci 0 0 \xfc" >"$d/jwc_temp.txt"
printf "#plexar\x81\r\nhs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\x9f\r\nlg0 ly1 lt1 lc2\r\n#\r\nch 1.000000e+01 0.000000e+00  \xe0\r\nci 1.000000e+01 0.000000e+00  \xfc\r\n$closing" >"$work/expect"
hostile "stray Shift-JIS lead bytes" 0 "" "$work/expect"

# A positioned record's rest of line of 10 MB is kept whole.
{ printf "${header}ch 0 0 "; ones 10000000 A; printf '\r\n'; } >"$d/jwc_temp.txt"
{ printf "#${header}ch 1.000000e+01 0.000000e+00  "; ones 10000000 A; printf "\r\n$closing"; } >"$work/expect"
hostile "a line of 10 MB" 0 "" "$work/expect"

# A token of 1 MB is cut into tokens of 256 bytes, each a line segment.
{ printf "$header"; ones 1048576 x; printf '\r\n'; } >"$d/jwc_temp.txt"
{ printf "#$header"; for i in $(seq 1 4096); do printf "$segment"; done; printf "$closing"; } >"$work/expect"
hostile "a token of 1 MB" 0 "" "$work/expect"

# Digits without end: every token a number far too large for a float.
{ printf "$header"; ones 10000000 7; } >"$d/jwc_temp.txt"
hostile "10 MB of digits" 1 "Floating point error: Overflow." -

# A line longer than the memory there is: a message and status 1, no abort.
{ printf "${header}ch 0 0 "; ones 64000000 A; printf '\r\n'; } >"$d/jwc_temp.txt"
if sanitized "$plexar"; then
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_may_return_null=1:max_allocation_size_mb=32" \
    hostile "a line of 64 MB in 32 MB" 1 "Out of memory" -
else
  (ulimit -v 48000 && hostile "a line of 64 MB in 48 MB" 1 "Out of memory" - && exit "$failed")
  [ $? -eq 0 ] && pass || fail "out of memory (see above)"
fi

summary
