#!/usr/bin/env bash
# A real full disk: a 64 KiB tmpfs, mounted in a private mount namespace,
# holding host files whose results fit or do not fit, so that the disk fills
# at different points of the run; a tmpfs with no inode left for temp.txt;
# and a file-size limit. Each run keeps the promise: the result in place
# with status 0, or the host's file untouched, no temp.txt and
# "File not written" (or "File not open" when temp.txt cannot be made),
# with the cause on standard error.
#
#   full_disk.sh PLEXAR
set -u
. "$(dirname "$0")/private_mounts.sh"
. "$(dirname "$0")/lib.sh"
cmd=(timeout 60 "$(abspath "$1")")
mnt=$work/mnt
mkdir "$mnt"
no_space_write="plexar: temp.txt: cannot write: No space left on device"
no_space_create="plexar: temp.txt: cannot create: No space left on device"

# full NAME HOST_BYTES TMPFS_OPTIONS WANT ARGS...: WANT is the status the
# case calls for, or "any" where the sizes sit near the disk's edge.
full() {
  local name=$1 bytes=$2 opts=$3 want=$4 why=
  shift 4
  make_host "$work/host" "$bytes"
  reference "$work/host" "$work/result" "$@"
  mount -t tmpfs -o "$opts" plexar-full "$mnt" || { fail "$name: cannot mount a tmpfs"; return; }
  cp "$work/host" "$mnt/jwc_temp.txt" || { fail "$name: the host file does not fit"; umount "$mnt"; return; }
  run_in "$mnt" "$@"
  case $want in
    any) [ "$status" -eq 0 ] || [ "$status" -eq 1 ] || why="status $status" ;;
    *) [ "$status" -eq "$want" ] || why="status $status, expected $want" ;;
  esac
  # A failure names its cause; a success says nothing.
  if [ "$status" -eq 1 ]; then
    if grep -q 'File not written$' "$mnt.out"; then
      cmp -s "$mnt.err" <(echo "$no_space_write") || why="$why; stderr: \"$(head -c 200 "$mnt.err")\""
    elif grep -q 'File not open$' "$mnt.out"; then
      cmp -s "$mnt.err" <(echo "$no_space_create") || why="$why; stderr: \"$(head -c 200 "$mnt.err")\""
    else
      why="$why; no \"File not written\" or \"File not open\""
    fi
  else
    [ -s "$mnt.err" ] && why="$why; stderr: $(head -c 200 "$mnt.err")"
  fi
  promise_holds "$name" "$mnt" "$work/host" "$work/result" || why="$why; the promise is broken"
  verdict "$name" "$why"
  echo "$name: status $status, $(wc -c <"$work/host") bytes in, $(wc -c <"$work/result") bytes of result"
  umount "$mnt"
}

full "result fits" 2000 size=64k 0 /x50 /m1
full "result far too large" 20000 size=64k 1 /x50 /y30 /m2 /n1
full "result larger than a stream buffer" 40000 size=64k 1 /x50 /y30 /m2 /n1
full "result too large by a little" 18000 size=64k 1 /x50 /m1
for kb in 4 8 12 13 14 15 16 17 20 24 32 40; do
  full "host file of $kb KiB" $((kb * 1024)) size=64k any /x50 /m1
done
# Room for data, but no inode left for temp.txt.
full "no inode for temp.txt" 2000 size=64k,nr_inodes=2 1 /x50 /m1
grep -q 'File not open$' "$mnt.out" && pass || fail "no inode for temp.txt: not \"File not open\""

# A file-size limit fails the write as a full disk does.
d=$work/limited
mkdir "$d"
make_host "$work/host" 20000
reference "$work/host" "$work/result" /x50 /y30 /m2 /n1
cp "$work/host" "$d/jwc_temp.txt"
(ulimit -f 64 && run_in "$d" /x50 /y30 /m2 /n1 && exit "$status")
status=$?
why=$(ended_with "$d" 1 "File not written" "plexar: temp.txt: cannot write: File too large")
promise_holds "file-size limit" "$d" "$work/host" "$work/result" || why="$why; the promise is broken"
verdict "file-size limit" "$why"

summary
