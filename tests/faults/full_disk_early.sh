#!/usr/bin/env bash
# A disk that fills long before a huge array is written: /m32767 /n32767
# on a small host file asks for tens of GB, and a 64 MiB tmpfs, mounted in
# a private mount namespace, takes a few MB of them. The first failed write
# ends the run: "File not written", status 1, the cause on standard error,
# temp.txt removed and the host's file untouched. Once with line segments, once with a positioned
# record whose rest of line is long, so that every copy is large. The
# timeout only guards against a hang.
#
#   full_disk_early.sh PLEXAR
set -u
. "$(dirname "$0")/private_mounts.sh"
. "$(dirname "$0")/lib.sh"
cmd=(timeout 60 "$(abspath "$1")")
mnt=$work/mnt
mkdir "$mnt"

# early NAME BODY_FILE: the header, then the body from BODY_FILE.
early() {
  local name=$1 why
  printf 'hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0\r\nhp1 0 0\r\nhp2 100 0\r\n#\r\n' >"$work/host"
  cat "$2" >>"$work/host"
  mount -t tmpfs -o size=64m plexar-full "$mnt" || { fail "$name: cannot mount a tmpfs"; return; }
  cp "$work/host" "$mnt/jwc_temp.txt"
  run_in "$mnt" /x1 /y1 /m32767 /n32767
  why=$(ended_with "$mnt" 1 "File not written" "plexar: temp.txt: cannot write: No space left on device")
  # status 1: the host's file as it was and no temp.txt. The result is
  # never made, so there is none to compare with.
  promise_holds "$name" "$mnt" "$work/host" /dev/null || why="$why; the promise is broken"
  verdict "$name" "$why"
  umount "$mnt"
}

printf '10 10 20 10\r\n0 0 0 5\r\n' >"$work/segments"
early "line segments" "$work/segments"

{ printf 'ch 5 5 '; head -c 200000 /dev/zero | tr '\0' 'x'; printf '\r\n'; } >"$work/positioned"
early "a positioned record with a long rest of line" "$work/positioned"

summary
