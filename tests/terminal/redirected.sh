#!/usr/bin/env bash
# The status line when standard output is no terminal: the Shift-JIS texts
# back to back, every counter field, never a control code, whatever the
# locale; and a standard output that is closed or whose reader goes away
# leaves the job's result alone.
#
#   redirected.sh PLEXAR
set -u
. "$(dirname "$0")/../lib.sh"
plexar=$(abspath "$1")

# A UTF-8 locale where there is one: a file must still get Shift-JIS.
utf=$(utf8_locale)
if [ -n "$utf" ]; then export LANG=$utf LC_ALL=$utf; fi

begin() { case_begin "$1"; rm -rf "$work/run"; mkdir "$work/run"; }
no_escape() {  # no_escape FILE
  if LC_ALL=C grep -q $'\x1b' "$1"; then fail "an ESC byte in $(basename "$1")"; fi
}

# Every end-to-end case again, standard output into a pipe: the same
# output, status and files as into a file.
for dir in "$root"/tests/e2e/*/; do
  dir=${dir%/}
  case_begin "pipe $(basename "$dir")"
  if ! out=$(bash "$root/tests/run_case.sh" --pipe "$dir" "$plexar"); then
    fail "run_case.sh --pipe:"
    printf '%s\n' "$out"
  fi
  case_end
done

title=$(printf '       \201\231\201\231\201\231  Plexar  \201\231\201\231\201\231.')
label=$(printf '\203\164\203\100\203\103\203\213\213\114\230\136 .')
body() {  # body N: a header and N attribute tokens
  printf 'hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\nlg0\n#\n'
  yes ly1 | head -n "$1"
}

# 10001 body tokens into a file: every counter, the last ones five digits
# wide, run together with nothing between them.
begin "file five digits"
body 10001 >"$work/run/jwc_temp.txt"
{ printf '%s%s' "${title%.}" "${label%.}"; printf '%4d' $(seq 0 10000); } >"$work/want"
(cd "$work/run" && "$plexar" >"$work/out" 2>&1 </dev/null) || fail "exit status $?"
same "$work/want" "$work/out" stdout
no_escape "$work/out"
case_end

# The result of a run with standard output on /dev/null, to compare with.
body 20000 >"$work/in.txt"
begin reference
cp "$work/in.txt" "$work/run/jwc_temp.txt"
(cd "$work/run" && "$plexar" >/dev/null 2>&1 </dev/null) || fail "exit status $?"
cp "$work/run/jwc_temp.txt" "$work/ref.txt"
case_end

# All three standard streams closed: the files the job opens take the low
# descriptors, and not one status byte may reach them.
begin "closed streams"
cp "$work/in.txt" "$work/run/jwc_temp.txt"
(cd "$work/run" && "$plexar" <&- >&- 2>&-) || fail "exit status $?"
same "$work/ref.txt" "$work/run/jwc_temp.txt" jwc_temp.txt
case_end

# A reader that stops after one byte: the job still ends and replaces the
# file.
begin "reader goes away"
cp "$work/in.txt" "$work/run/jwc_temp.txt"
(cd "$work/run" && "$plexar" 2>/dev/null </dev/null | head -c 1 >/dev/null
 exit "${PIPESTATUS[0]}") || fail "exit status $?"
same "$work/ref.txt" "$work/run/jwc_temp.txt" jwc_temp.txt
case_end

summary
