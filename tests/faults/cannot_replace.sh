#!/usr/bin/env bash
# Cannot create, cannot replace (as root, whom permission bits do not stop):
# an immutable or append-only directory, an immutable jwc_temp.txt, a
# read-only bind mount, a device node named jwc_temp.txt. Each run keeps the
# promise with the status it calls for, and the run after the obstacle is
# gone succeeds over whatever was left.
#
#   cannot_replace.sh PLEXAR
set -u
. "$(dirname "$0")/lib.sh"
need_root
need_tool chattr lsattr unshare mount mknod
plexar=$(abspath "$1")
cmd=(timeout 20 "$plexar")
use_sample
d=$work/run

# Every attribute set here is taken off again, however the script ends.
at_exit 'chattr -R -i -a "$work" 2>/dev/null'
touch "$work/probe"
chattr +i "$work/probe" 2>/dev/null || skip "chattr +i does not work on the file system of $work"
chattr -i "$work/probe"
unshare -m --propagation private true 2>/dev/null || skip "unshare -m is not permitted here"

fresh() {
  chattr -R -i -a "$d" 2>/dev/null
  fresh_dir "$d" "$host"
}

# expect NAME STATUS MESSAGE CAUSE [STALE]: the run's status, message and
# cause (ended_with), then the promise; given STALE, a temp.txt that the run
# could not remove must still hold exactly that.
expect() {
  local name=$1 stale=${5:-} why
  why=$(ended_with "$d" "$2" "$3" "$4")
  if [ -n "$stale" ]; then
    cmp -s "$d/jwc_temp.txt" "$host" || why="$why; jwc_temp.txt is not the host's"
    cmp -s "$d/temp.txt" "$stale" || why="$why; the stale temp.txt was changed"
  else
    promise_holds "$name" "$d" "$host" "$result" || why="$why; the promise is broken"
  fi
  verdict "$name" "$why"
}

# The next run, once the obstacle is gone, succeeds over the leftovers.
then_succeeds() {  # then_succeeds NAME
  chattr -R -i -a "$d"
  run_in "$d" "${args[@]}"
  expect "$1, then freed" 0 "" ""
}

fresh
chattr +i "$d"
run_in "$d" "${args[@]}"
expect "immutable directory" 1 "File not open" "plexar: temp.txt: cannot create: Operation not permitted"
then_succeeds "immutable directory"

fresh
printf 'left by a killed run' >"$work/stale"
cp "$work/stale" "$d/temp.txt"
chattr +i "$d"
run_in "$d" "${args[@]}"
expect "immutable directory holding a stale temp.txt" 1 "File not open" \
  "plexar: temp.txt: cannot remove: Operation not permitted" "$work/stale"
then_succeeds "immutable directory holding a stale temp.txt"

# The result is complete, but it cannot take jwc_temp.txt's place.
fresh
chattr +i "$d/jwc_temp.txt"
run_in "$d" "${args[@]}"
expect "immutable jwc_temp.txt" 255 "" \
  "plexar: cannot replace jwc_temp.txt with temp.txt: Operation not permitted; the result is in temp.txt"
cmp -s "$d/temp.txt" "$result" && pass || fail "immutable jwc_temp.txt: temp.txt is not the complete result"
then_succeeds "immutable jwc_temp.txt"

# New names can be made, none removed: temp.txt is written, the rename fails.
fresh
chattr +a "$d"
run_in "$d" "${args[@]}"
expect "append-only directory" 255 "" \
  "plexar: cannot replace jwc_temp.txt with temp.txt: Operation not permitted; the result is in temp.txt"
# Now the stale temp.txt cannot be removed, so the next run cannot start.
run_in "$d" "${args[@]}"
expect "append-only directory, run again" 1 "File not open" \
  "plexar: temp.txt: cannot remove: Operation not permitted" "$result"
then_succeeds "append-only directory"

# A read-only bind mount over the directory, seen only by this run. With no
# temp.txt there, what fails is its creation; a stale one cannot be removed.
read_only_run() {
  (cd "$d" && exec unshare -m --propagation private bash -c \
    'mount --bind . . && mount -o remount,bind,ro . && cd . && exec "$@"' _ \
    "${cmd[@]}" "${args[@]}" >"$d.out" 2>"$d.err" </dev/null)
  status=$?
}
fresh
read_only_run
expect "read-only bind mount" 1 "File not open" "plexar: temp.txt: cannot create: Read-only file system"
then_succeeds "read-only bind mount"
fresh
cp "$work/stale" "$d/temp.txt"
read_only_run
expect "read-only bind mount holding a stale temp.txt" 1 "File not open" \
  "plexar: temp.txt: cannot remove: Read-only file system" "$work/stale"
then_succeeds "read-only bind mount holding a stale temp.txt"

# Device nodes: refused before a byte is read (reading /dev/zero never ends).
for dev in "1 3 null" "1 5 zero"; do
  set -- $dev
  rm -rf "$d"
  mkdir "$d"
  mknod "$d/jwc_temp.txt" c "$1" "$2"
  run_in "$d" "${args[@]}"
  why=$(ended_with "$d" 1 "File not open" "plexar: jwc_temp.txt: cannot open: not a regular file")
  [ -c "$d/jwc_temp.txt" ] || why="$why; the device node is gone"
  [ -e "$d/temp.txt" ] && why="$why; temp.txt made"
  verdict "device /dev/$3 as jwc_temp.txt" "$why"
done

summary
