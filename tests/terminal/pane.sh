#!/usr/bin/env bash
# Runs inside a tmux pane (80x25 cells unless the terminal says otherwise):
# fills the screen with dots, runs plexar in DIR, then writes "DONE <exit
# status>" at the start of the last row without moving the cursor, and
# waits to be killed.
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
rows=25 cols=80
read -r rows cols < <(stty size 2>/dev/null) || true
dots=$(printf '%*s' "$cols" '' | tr ' ' .)
for _ in $(seq $((rows - 1))); do printf '%s\n' "$dots"; done
printf '%s' "$dots"
[ -n "${PANE_GATE:-}" ] && tmux -S "$PANE_GATE" wait-for go
if [ "$out" = - ]; then
  "$@"
else
  "$@" >"$out"
fi
status=$?
printf '\0337\033[%d;1HDONE %d\0338' "$rows" "$status"
exec sleep 3600
