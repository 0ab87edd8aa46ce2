#!/usr/bin/env bash
# The cause of a failure, named on standard error beside the specified
# message: too few file descriptors at each open, a directory the user may
# not write to, a stale temp.txt of another user's in a sticky directory,
# a jwc_temp.txt the user may not read. Each run keeps the promise, and
# standard error holds exactly the one line that names the file, the
# operation and the system's reason. (The fault sweep, the full disk, the
# lock, the hostile files and the immutable files name theirs in their own
# tests.)
#
#   causes.sh PLEXAR
set -u
. "$(dirname "$0")/lib.sh"
need_root
need_tool setpriv
plexar=$(abspath "$1")
cmd=("$plexar")
use_sample
d=$work/run
nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)

# cause NAME STATUS MESSAGE CAUSE PREFIX...: runs plexar in $d through the
# PREFIX command (none: as it is) and checks the outcome (ended_with); with
# $stale set, a temp.txt that must still hold that.
cause() {
  local name=$1 want=$2 msg=$3 line=$4 why
  shift 4
  local cmd=("$@" "$plexar")
  run_in "$d" "${args[@]}"
  why=$(ended_with "$d" "$want" "$msg" "$line")
  if [ -n "${stale:-}" ]; then
    cmp -s "$d/jwc_temp.txt" "$host" || why="$why; jwc_temp.txt is not the host's"
    [ "$(cat "$d/temp.txt")" = "$stale" ] || why="$why; the stale temp.txt was changed"
  else
    promise_holds "$name" "$d" "$host" "$result" || why="$why; the promise is broken"
  fi
  verdict "$name" "$why"
}

# Standard input, output and error take descriptors 0 to 2, every other
# one inherited is closed; the directory, jwc_temp.txt and temp.txt come
# next, in this order. (With 3, the loader cannot start plexar at all.)
limit=(bash -c 'for fd in $(ls /proc/$$/fd); do [ "$fd" -gt 2 ] && eval "exec $fd>&-"; done
  ulimit -n "$0" && exec "$@"')
fresh_dir "$d" "$host"
cause "4 descriptors" 1 "File not open" "plexar: jwc_temp.txt: cannot open: Too many open files" \
  "${limit[@]}" 4
fresh_dir "$d" "$host"
cause "5 descriptors" 1 "File not open" "plexar: temp.txt: cannot create: Too many open files" \
  "${limit[@]}" 5

# An ordinary user in a directory of root's.
fresh_dir "$d" "$host"
chmod 755 "$d"
chmod 644 "$d/jwc_temp.txt"
cause "a directory the user may not write to" 1 "File not open" \
  "plexar: temp.txt: cannot create: Permission denied" "${nobody[@]}"

# A stale temp.txt of root's in a sticky directory, which another user may
# not remove.
fresh_dir "$d" "$host"
chmod 1777 "$d"
chmod 666 "$d/jwc_temp.txt"
stale="left by an earlier run"
printf '%s' "$stale" >"$d/temp.txt"
cause "a stale temp.txt of another user's" 1 "File not open" \
  "plexar: temp.txt: cannot remove: Operation not permitted" "${nobody[@]}"
stale=

fresh_dir "$d" "$host"
chmod 777 "$d"
chmod 600 "$d/jwc_temp.txt"
cause "a jwc_temp.txt the user may not read" 1 "File not open" \
  "plexar: jwc_temp.txt: cannot open: Permission denied" "${nobody[@]}"

summary
