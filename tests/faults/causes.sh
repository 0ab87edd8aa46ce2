#!/usr/bin/env bash
# The cause of a failure, named on standard error beside the specified
# message: too few file descriptors at each open, a directory the user may
# not write to, a stale temp.txt of another user's in a sticky directory,
# a jwc_temp.txt the user may not read, a write that takes nothing, a last
# look at temp.txt that fails. Each run keeps the promise, and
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

# Causes that strace makes (where it can): a write to temp.txt that takes
# none of its bytes and gives no error, and a last look at temp.txt before
# the rename that fails, which must not be taken for another program's
# doing. The call is found in a trace of a clean run: its place among the
# calls of its kind.
if strace -o /dev/null -e inject=getpid:error=EIO true 2>/dev/null; then
  # The leak checker cannot run under a tracer.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  fresh_dir "$d" "$host"
  (cd "$d" && exec strace -qq -o "$work/trace" -e trace=write,newfstatat,rename "$plexar" \
    "${args[@]}" >/dev/null 2>&1 </dev/null)
  # The descriptor temp.txt is written through: the one of the largest
  # write.
  nth() {  # nth CALL PATTERN: the place of the last CALL matching PATTERN before the rename
    awk -v call="$1" -v pat="$2" '$0 ~ "^" call "\\(" { n++; if ($0 ~ pat) at = n }
      /^rename\(/ { print at; exit }' "$work/trace"
  }
  temp_fd=$(awk -F'[(,]' '/^write\(/ { split($0, r, "= "); if (r[2] + 0 > most) { most = r[2] + 0; fd = $2 } }
    END { print fd }' "$work/trace")
  write_at=$(nth write "^write\\($temp_fd,")
  look_at=$(nth newfstatat '"temp\\.txt".*AT_SYMLINK_NOFOLLOW')
  while read -r name inject want msg line; do
    fresh_dir "$d" "$host"
    cmd=(strace -qq -o /dev/null -e trace="${inject%%:*}" -e inject="$inject" "$plexar")
    run_in "$d" "${args[@]}"
    cmd=("$plexar")
    [ "$msg" = - ] && msg=
    msg=${msg//_/ }
    why=$(ended_with "$d" "$want" "$msg" "${line//_/ }")
    promise_holds "${name//_/ }" "$d" "$host" "$result" || why="$why; the promise is broken"
    verdict "${name//_/ }" "$why"
  done <<ROWS
a_write_that_takes_nothing write:retval=0:when=$write_at 1 File_not_written plexar:_temp.txt:_cannot_write:_the_system_wrote_nothing
the_last_look_at_temp.txt_failing newfstatat:error=EIO:when=$look_at 255 - plexar:_temp.txt:_cannot_check:_Input/output_error
ROWS
else
  echo "SKIP the causes that strace makes: this strace cannot inject errors"
fi

summary
