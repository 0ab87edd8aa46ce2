#!/usr/bin/env bash
# Power cut: plexar on a loop-mounted ext4 image whose journal is committed
# only every 600 s, so that nothing reaches the image unless it is synced.
# The moment plexar exits 0 the image is copied, as a power cut would leave
# the disk; the copy is checked with e2fsck and mounted read-only, and must
# hold the complete result in jwc_temp.txt, with the host file's permission
# bits. A run whose syncs are made to report success without syncing must
# be caught by the same check, which shows that the check can fail; that
# run is of PRELOADABLE, the program linked so that the fault injector can
# reach it.
#
#   power_cut.sh FAULTSHIM PRELOADABLE PLEXAR
set -u
. "$(dirname "$0")/private_mounts.sh"
. "$(dirname "$0")/lib.sh"
need_tool mkfs.ext4 e2fsck losetup
shim=$(abspath "$1")
preloadable=$(abspath "$2")
cmd=("$(abspath "$3")")
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
img=$work/disk.img
snap=$work/snap.img
mnt=$work/mnt
view=$work/view
mkdir "$mnt" "$view"
at_exit 'umount "$view" 2>/dev/null; umount "$mnt" 2>/dev/null'

# cut NAME HOST EXPECT PRELOAD ARGS...: one run on a fresh image, then the
# power cut. EXPECT is "result" or "lost" (the result must not be there);
# PRELOAD is "-" or a fault for the shim.
cut() {
  local name=$1 host=$2 expect=$3 fault=$4 why=
  shift 4
  reference "$host" "$work/result" "$@"
  rm -f "$img" "$snap"
  truncate -s 64M "$img"
  mkfs.ext4 -q -F "$img" || { fail "$name: mkfs.ext4 failed"; return; }
  mount -o loop,commit=600 "$img" "$mnt" || { fail "$name: cannot mount the image"; return; }
  mkdir "$mnt/job"
  cp "$host" "$mnt/job/jwc_temp.txt"
  chmod 640 "$mnt/job/jwc_temp.txt"
  # The host's file is on the disk before the run, as the host left it.
  sync -f "$mnt/job/jwc_temp.txt"
  if [ "$fault" = - ]; then
    run_in "$mnt/job" "$@"
  else
    local shipped=("${cmd[@]}")
    cmd=("$preloadable")
    LD_PRELOAD=$shim PLEXAR_FAULT=$fault run_in "$mnt/job" "$@"
    cmd=("${shipped[@]}")
  fi
  [ "$status" -eq 0 ] && cp --sparse=always "$img" "$snap"
  umount "$mnt"
  if [ "$status" -ne 0 ]; then
    fail "$name: status $status: $(tail -c 200 "$mnt/job.out" "$mnt/job.err")"
    return
  fi
  # Replaying the journal corrects the free counts, so 1 is fine here; the
  # second check must find nothing at all.
  e2fsck -fy "$snap" >"$work/fsck.log" 2>&1
  local fsck=$?
  [ "$fsck" -le 1 ] || why="e2fsck -fy: status $fsck: $(tail -n 5 "$work/fsck.log")"
  e2fsck -fn "$snap" >"$work/fsck.log" 2>&1 || why="$why; e2fsck -fn: $(tail -n 5 "$work/fsck.log")"
  if mount -o ro,loop "$snap" "$view"; then
    case $expect in
      result)
        cmp -s "$view/job/jwc_temp.txt" "$work/result" || why="$why; the result is not on the disk"
        [ -e "$view/job/temp.txt" ] && why="$why; temp.txt is on the disk"
        [ "$(file_mode "$view/job/jwc_temp.txt")" = 640 ] || why="$why; mode $(file_mode "$view/job/jwc_temp.txt")"
        ;;
      lost)
        cmp -s "$view/job/jwc_temp.txt" "$work/result" && why="$why; the result survived without a sync"
        cmp -s "$view/job/jwc_temp.txt" "$host" || why="$why; the host's file did not survive"
        ;;
    esac
    umount "$view"
  else
    why="$why; cannot mount the copy"
  fi
  verdict "$name" "$why"
}

mapfile -t sample_args <"$root/examples/args"
cut "sample" "$root/examples/jwc_temp.txt" result - "${sample_args[@]}"
make_host "$work/host" 300000
cut "300 kB" "$work/host" result - /x50 /y30 /m1
make_host "$work/host" 2000000
cut "2 MB" "$work/host" result - /x50 /y30 /m1
cut "2 MB, syncs that do nothing" "$work/host" lost fsync:1:EIO:lie /x50 /y30 /m1

summary
