#!/usr/bin/env bash
# Fault sweep: for each kind of call (open, read, short read, seek, lock,
# write, short write, fsync, close, rename, fchmod, fchown, setting an
# extended attribute), each error it can have (ENOSPC and EIO for most) and each
# mode (the Nth call fails once, or from the Nth on), runs plexar with
# N = 1, 2, 3, ... until a run completes without the fault firing. After
# every run the promise must hold, and the exit status, the message and the
# line on standard error that names the cause must be the ones the first
# fault that matters calls for.
#
#   fault_sweep.sh FAULTSHIM PLEXAR
set -u
. "$(dirname "$0")/lib.sh"
shim=$(abspath "$1")
cmd=("$(abspath "$2")")

need_tool setfattr
if ! ldd "${cmd[0]}" >/dev/null 2>&1; then
  skip "plexar is not dynamically linked, so LD_PRELOAD cannot reach it"
fi
# Under the address sanitizer the shim is loaded ahead of its runtime.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

# The shim must reach the binary: a first open that fails shows it does.
probe=$work/probe
mkdir "$probe"
cp "$root/examples/jwc_temp.txt" "$probe/"
LD_PRELOAD=$shim PLEXAR_FAULT=open:1:EIO:once PLEXAR_FAULT_LOG=$work/probe.log run_in "$probe"
if [ ! -s "$work/probe.log" ] || [ "$status" -ne 1 ]; then
  echo "FAIL: the fault injector did not reach plexar (status $status): $(head -c 300 "$probe.err")"
  exit 1
fi
rm -rf "$probe" "$work/probe.log"

# What a fault at one call must lead to: "STATUS|MESSAGE|CAUSE", CAUSE being
# the line on standard error without the system's reason, which follows
# it. A file that is only read loses nothing when its close fails; an owner
# or an extended attribute that the system refuses is done without; a
# directory that cannot be locked at all stops the run before it touches
# anything. temp.txt, written by its owner alone, is opened again for
# reading once it is complete and synced, to be given its final access
# just before the rename: a fault there leaves the complete result in
# temp.txt, open to its owner alone.
outcome() {  # outcome KIND NAME ACCESS
  case "$1 $2 $3" in
    "open temp.txt read" | "fchmod temp.txt read")
      echo "255||plexar: temp.txt: cannot set permissions: "
      return
      ;;
    "close temp.txt read")
      echo "0||"
      return
      ;;
  esac
  case "$1 $2" in
    "open .") echo "1|File not open|plexar: .: cannot open: " ;;
    "flock .") echo "1|File not open|plexar: .: cannot lock: " ;;
    "fsync .") echo "2|File not synced|plexar: .: cannot sync: " ;;
    "open jwc_temp.txt") echo "1|File not open|plexar: jwc_temp.txt: cannot open: " ;;
    "read "*) echo "1|File not read|plexar: jwc_temp.txt: cannot read: " ;;
    "lseek "*) echo "1|File not read|plexar: jwc_temp.txt: cannot seek: " ;;
    "open temp.txt") echo "1|File not open|plexar: temp.txt: cannot create: " ;;
    "fchmod "*) echo "1|File not open|plexar: temp.txt: cannot set permissions: " ;;
    "write "*) echo "1|File not written|plexar: temp.txt: cannot write: " ;;
    "fsync temp.txt") echo "1|File not written|plexar: temp.txt: cannot sync: " ;;
    "close temp.txt") echo "1|File not written|plexar: temp.txt: cannot close: " ;;
    "rename "*) echo "255||plexar: cannot replace jwc_temp.txt with temp.txt: " ;;
    *) echo "0||" ;;  # a short write that is completed, a short read, a close of the input, ...
  esac
}

# The outcome of a run from its fault log: the first fault that matters.
expected() {  # expected LOG
  local kind name access o
  while read -r kind name access; do
    o=$(outcome "$kind" "$name" "$access")
    if [ "${o%%|*}" != 0 ]; then
      echo "$o"
      return
    fi
  done <"$1"
  echo "0||"
}

reason() {  # reason ERRNO: the C library's text for it
  case $1 in
    ENOSPC) echo "No space left on device" ;;
    EIO) echo "Input/output error" ;;
    ENOLCK) echo "No locks available" ;;
    EOPNOTSUPP) echo "Operation not supported" ;;
    EPERM) echo "Operation not permitted" ;;
  esac
}

# The errors each kind of call is made to fail with.
errors_of() {
  case $1 in
    flock) echo ENOLCK EOPNOTSUPP ;;
    fchown) echo EPERM ;;
    xattr) echo EOPNOTSUPP EPERM ENOSPC ;;
    shortread) echo EIO ;;  # not an error: half the bytes, which the reader reads on from
    *) echo ENOSPC EIO ;;
  esac
}

sweep() {  # sweep LABEL HOST ARGS...
  local label=$1 host=$2
  shift 2
  local result=$work/result
  reference "$host" "$result" "$@"
  local kind err mode n d=$work/run log=$work/fault.log
  for kind in open read shortread lseek flock write short fsync close rename fchmod fchown xattr; do
    for err in $(errors_of "$kind"); do
      for mode in once always; do
        local what="$label $kind:N:$err:$mode"
        for ((n = 1; ; n++)); do
          if [ "$n" -gt 5000 ]; then
            fail "$what: still firing at N = $n"
            break
          fi
          rm -f "$log"
          fresh_dir "$d" "$host"
          chmod 640 "$d/jwc_temp.txt"
          # An extended attribute, so that the result's copy of it can fail.
          setfattr -n user.plexar.sweep -v kept "$d/jwc_temp.txt"
          LD_PRELOAD=$shim PLEXAR_FAULT=$kind:$n:$err:$mode PLEXAR_FAULT_LOG=$log run_in "$d" "$@"
          if [ ! -e "$log" ]; then  # ran to the end with no fault: done
            if [ "$status" -eq 0 ] && [ ! -s "$d.err" ] &&
               promise_holds "$what N=$n (no fault)" "$d" "$host" "$result" 640; then
              pass
            else
              fail "$what N=$n: no fault fired, yet status $status $(head -c 200 "$d.err")"
            fi
            echo "$what: $((n - 1)) faulted runs"
            break
          fi
          local want msg cause
          want=$(expected "$log")
          cause=${want#*|*|}
          msg=${want#*|}
          msg=${msg%%|*}
          want=${want%%|*}
          [ -n "$cause" ] && cause="$cause$(reason "$err")"
          [ "$want" -eq 255 ] && cause="$cause; the result is in temp.txt"
          local why
          why=$(ended_with "$d" "$want" "$msg" "$cause")
          if [ "$want" -eq 255 ] && ! cmp -s "$d/temp.txt" "$result"; then
            why="$why; after a failed rename temp.txt is not the complete result"
          fi
          if [ -z "$why" ] && promise_holds "$what N=$n" "$d" "$host" "$result" 640; then
            pass
          else
            fail "$what N=$n (faults: $(tr '\n' ',' <"$log")): ${why#; }"
          fi
        done
      done
    done
  done
}

# The sample: one read and one write in each pass. A larger file: several
# reads and writes through the stream buffers, and the reading again before
# the replacement in three ranges by two readers, one on a thread of its
# own.
mapfile -t sample_args <"$root/examples/args"
sweep sample "$root/examples/jwc_temp.txt" "${sample_args[@]}"
make_host "$work/host" 600000
sweep large "$work/host" /x50 /y30 /m1

summary
