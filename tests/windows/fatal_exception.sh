#!/usr/bin/env bash
# A crash never waits for a dialog or a debugger: the process set-up that
# plexar.exe runs before main ends a crashed program at once, with status 70
# and the exception's code on standard error.
#
#   fatal_exception.sh HOLD [EMULATOR...]
set -u
. "$(dirname "$0")/../lib.sh"
hold=$1
shift
"$@" "$hold" crash >"$work/out" 2>"$work/err" </dev/null
status=$?
if [ "$status" -eq 70 ]; then pass; else fail "a crash ended with status $status, expected 70"; fi
printf 'plexar: fatal exception 0xC0000005\n' >"$work/want"
if cmp -s "$work/want" "$work/err"; then pass; else fail "stderr: $(od -c "$work/err" | head -5)"; fi
if [ ! -s "$work/out" ]; then pass; else fail "unexpected stdout: $(head -c 200 "$work/out")"; fi
summary
