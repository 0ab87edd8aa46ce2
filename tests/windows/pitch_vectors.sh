#!/usr/bin/env bash
# The pitch vectors, the angle and the sines and cosines behind them are the
# same bits in the Windows build as in the Linux build, over the sweep of
# reference-point pairs that plexar_pitches prints.
#
#   pitch_vectors.sh LINUX_BUILD PITCHES_EXE [EMULATOR...]
set -u
. "$(dirname "$0")/../lib.sh"
linux=$1/tests/windows/plexar_pitches
exe=$2
shift 2
[ -x "$linux" ] || skip "no Linux build to compare with (tests/windows/run.sh sets it)"
pairs=100000

"$linux" $pairs >"$work/linux" || fail "Linux plexar_pitches failed"
"$@" "$exe" $pairs >"$work/windows" </dev/null || fail "Windows plexar_pitches failed"
lines=$(wc -l <"$work/linux")
if [ "$lines" -lt $pairs ]; then fail "only $lines lines from the Linux build"; fi
if cmp -s "$work/linux" "$work/windows"; then
  pass
else
  differing=$(diff "$work/linux" "$work/windows" | grep -c '^<')
  fail "$differing of $lines pairs differ; the first ones, Linux then Windows:"
  diff "$work/linux" "$work/windows" | head -8
fi
echo "$lines reference-point pairs compared"
summary
