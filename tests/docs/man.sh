#!/usr/bin/env bash
# The manual page cannot drift from the README: docs/plexar.1 must be byte
# for byte what docs/man.sh makes of docs/plexar.1.in and README.md today
# (make man writes it), groff must format it without a single warning, and
# it must have the sections a manual page of a command has.
#
#   man.sh SOURCE_DIR
set -u
. "$(dirname "$0")/../lib.sh"
src=$(cd "$1" && pwd)
need_tool groff

if ! sh "$src/docs/man.sh" "$src" >"$work/plexar.1"; then
  fail "docs/man.sh cannot make the manual page"
  summary
fi
if cmp -s "$src/docs/plexar.1" "$work/plexar.1"; then
  pass
else
  fail "docs/plexar.1 is not what docs/man.sh makes of docs/plexar.1.in and README.md (make man writes it):"
  diff "$src/docs/plexar.1" "$work/plexar.1" | head -20
fi

groff -man -ww -z "$src/docs/plexar.1" >"$work/warnings" 2>&1
if [ -s "$work/warnings" ]; then
  fail "groff -man -ww warns: $(head -5 "$work/warnings")"
else
  pass
fi

for s in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
  if grep -qx "\.SH \"\?$s\"\?" "$src/docs/plexar.1"; then pass; else fail "no section $s"; fi
done
# Every option and every exit status of the README's tables, each under a
# tag of its own.
for o in x y m n; do
  grep -qx "\\\\fB/$o\\\\fI[A-Z]*\\\\fR" "$src/docs/plexar.1" || fail "OPTIONS has no /$o"
done
for st in 0 1 2 70 "128 + N" 129 130 255; do
  grep -qx ".B \"$st\"" "$src/docs/plexar.1" || fail "EXIT STATUS has no $st"
done
grep -q PLEXAR_THREADS "$src/docs/plexar.1" || fail "ENVIRONMENT has no PLEXAR_THREADS"
for f in jwc_temp.txt temp.txt; do
  grep -qx ".B $f" "$src/docs/plexar.1" || fail "FILES has no $f"
done
summary
