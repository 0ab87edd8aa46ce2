#!/usr/bin/env bash
# Runs inside a tmux pane of 80x25 cells: fills the screen with dots, runs
# plexar in DIR, then writes "DONE <exit status>" at the start of the last
# row without moving the cursor, and waits to be killed.
#
#   pane.sh DIR OUT PLEXAR [ARG...]
#
# OUT is "-" for standard output on the terminal, or a file to redirect it
# to. An interrupt ends plexar, not this script. With PANE_GATE set to a
# tmux socket, plexar starts only when the channel "go" is signalled there.
dir=$1 out=$2
shift 2
cd "$dir" || exit 1
trap 'true' INT
dots=$(printf '%80s' '' | tr ' ' .)
for _ in $(seq 24); do printf '%s\n' "$dots"; done
printf '%s' "$dots"
[ -n "${PANE_GATE:-}" ] && tmux -S "$PANE_GATE" wait-for go
if [ "$out" = - ]; then
  "$@"
else
  "$@" >"$out"
fi
status=$?
printf '\0337\033[25;1HDONE %d\0338' "$status"
exec sleep 3600
