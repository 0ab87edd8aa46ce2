#!/usr/bin/env bash
# The order of the system calls that make a status of 0 mean "safe from a
# power cut", as strace sees them: the directory opened and locked before
# jwc_temp.txt is opened, jwc_temp.txt opened once and read in both passes
# (a seek back to its start, no second open by name), temp.txt created
# afresh open to nobody (mode 0 in the creating call), the access list a
# default ACL would give it removed and then its owner's read and write
# alone (0600) set, all before its first write, every write to it (write
# or writev), fsync of it, close, then jwc_temp.txt read again from its
# start (positioned reads, on every thread, all of them done), then
# temp.txt opened again for reading, without following a link, and given
# the host's permission bits, then one rename over jwc_temp.txt, then
# fsync of the locked directory, and the lock let go only after that; on
# one thread and with four workers.
# jwc_temp.txt is only ever opened for reading, and never removed or
# truncated.
#
#   syscall_order.sh PLEXAR
set -u
. "$(dirname "$0")/lib.sh"
need_tool strace
plexar=$(abspath "$1")
strace -o /dev/null true 2>/dev/null || skip "strace cannot trace here"
# The leak checker cannot run under a tracer.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

calls=open,openat,read,pread64,write,writev,fsync,fdatasync,close,rename,renameat,renameat2,unlink,unlinkat,truncate,ftruncate,flock,lseek,fchmod,fremovexattr

# check NAME HOST ARGS...: one traced run, every property reported.
check() {
  local name=$1 host=$2 d=$work/run
  shift 2
  fresh_dir "$d" "$host"
  chmod 640 "$d/jwc_temp.txt"
  # Every thread's calls, in the order they were made, without the ids.
  (cd "$d" && exec strace -f -qq -o "$work/trace.ids" -e trace=$calls "$plexar" "$@" >/dev/null 2>"$work/err" </dev/null)
  local st=$?
  sed -E 's/^[0-9]+ +//' "$work/trace.ids" >"$work/trace"
  if [ "$st" -ne 0 ]; then
    fail "$name: status $st: $(tail -c 200 "$work/err")"
    return
  fi
  local line
  while IFS= read -r line; do
    case $line in
      PASS*) pass ;;
      *) fail "$name: ${line#FAIL }" ;;
    esac
  done < <(awk -f - "$work/trace" <<'AWK'
function ret(s) { sub(/.*= /, "", s); sub(/ .*/, "", s); return s }
function fd(s) { sub(/^[a-z0-9]*\(/, "", s); sub(/[,)].*/, "", s); return s }
function report(name, cond, detail) {
  if (cond) print "PASS " name; else print "FAIL " name ": " detail
}
/^open.*"\."/ && /O_DIRECTORY/ && / = [0-9]+$/ && !dopen { dfd = ret($0); dopen = NR; next }
dfd != "" && /^flock\(/ && fd($0) == dfd && /LOCK_EX/ && / = 0$/ && !locked { locked = NR }
/^open.*"jwc_temp\.txt"/ {
  njwc++
  if (!jopen) jopen = NR
  if ($0 ~ /O_(WRONLY|RDWR|TRUNC|CREAT)/) bad_open = $0
  if ($0 ~ / = [0-9]+$/) jfd = ret($0)
  next
}
jfd != "" && /^lseek\(/ && fd($0) == jfd && /, 0, SEEK_SET\)/ && / = 0$/ && !rewound { rewound = NR }
# A positioned read that another thread's call interrupts in the trace
# ends on a line of its own, without its descriptor.
jfd != "" && /^pread64\(/ && fd($0) == jfd { if (!checked) checked = NR; reread = NR }
checked && /^<\.\.\. pread64 resumed>/ { reread = NR }
checked && /^(pread64\(|<\.\.\. pread64 resumed>).*, 0\) = [0-9]+$/ && !from_start { from_start = NR }
/^(unlink|unlinkat|truncate)\(.*"jwc_temp\.txt"/ { bad_change = $0 }
/^open.*"temp\.txt"/ && /O_CREAT/ && / = [0-9]+$/ {
  if ($0 ~ /O_EXCL/) excl = 1
  cmode = $0; sub(/.*, /, "", cmode); sub(/\).*/, "", cmode)
  tfd = ret($0); topen = NR; next
}
/^open.*"temp\.txt"/ && $0 !~ /O_CREAT/ && / = [0-9]+$/ {
  if ($0 ~ /O_RDONLY/ && $0 ~ /O_NOFOLLOW/) { afd = ret($0); aopen = NR } else bad_reopen = $0
  next
}
tfd != "" && /^fremovexattr\(/ && fd($0) == tfd && /system\.posix_acl_access/ && !dropped { dropped = NR }
tfd != "" && /^fchmod\(/ && fd($0) == tfd && /, 0600\)/ && / = 0$/ && !chmodded { chmodded = NR }
tfd != "" && /^fchmod\(/ && fd($0) == tfd && $0 !~ /, 0600\)/ { bad_chmod = $0 }
afd != "" && /^fchmod\(/ && fd($0) == afd && /, 0640\)/ && / = 0$/ { given = NR }
afd != "" && /^close\(/ && fd($0) == afd { afd = "" }
tfd != "" && /^writev?\(/ && fd($0) == tfd { nwrite++; lastw = NR; if (!firstw) firstw = NR; if (tsync) late = $0 }
tfd != "" && /^f(data)?sync\(/ && fd($0) == tfd && / = 0$/ { tsync = NR }
tfd != "" && /^close\(/ && fd($0) == tfd { tclose = NR; tclose_ok = / = 0$/; tfd = "" }
/^rename.*"temp\.txt".*"jwc_temp\.txt"/ && / = 0$/ { nren++; ren = NR }
dfd != "" && ren && /^f(data)?sync\(/ && fd($0) == dfd && / = 0$/ { dsync = NR }
dfd != "" && /^close\(/ && fd($0) == dfd { dclose = NR; dfd = "" }
END {
  report("the directory opened and locked before jwc_temp.txt is opened", dopen && locked > dopen && jopen > locked, "open of . at line " dopen ", lock at " locked ", jwc_temp.txt at " jopen)
  report("jwc_temp.txt opened once, for reading only", njwc == 1 && bad_open == "", njwc " opens " bad_open)
  report("jwc_temp.txt read again from its start, before temp.txt is made", rewound > jopen && topen > rewound, "seek at line " rewound)
  report("jwc_temp.txt never removed or truncated", bad_change == "", bad_change)
  report("temp.txt created afresh (O_CREAT|O_EXCL)", excl, "no exclusive create")
  report("temp.txt created open to nobody", cmode == "000", "mode " cmode)
  report("jwc_temp.txt read again from its start after temp.txt is closed, before temp.txt is given its access", checked > tclose && from_start > tclose && aopen > reread, "first positioned read at line " checked ", at offset 0 at " from_start ", last at " reread)
  report("the access list a default ACL gives temp.txt removed, then its owner's 0600 alone set, before its first write", dropped > topen && chmodded > dropped && firstw > chmodded, "removal at line " dropped ", fchmod at " chmodded ", first write at " firstw)
  report("no other bits set on temp.txt while it is written", bad_chmod == "", bad_chmod)
  report("temp.txt opened again only for reading, without following a link", bad_reopen == "", bad_reopen)
  report("the host's bits 0640 given to temp.txt after its close, through a descriptor opened again, before the rename", aopen > tclose && given > aopen && ren > given, "open again at line " aopen ", fchmod at " given ", rename at " ren)
  report("temp.txt written", nwrite > 0, "no write to it")
  report("no write to temp.txt after its fsync", late == "", late)
  report("fsync of temp.txt after its last write", tsync > lastw, "no fsync after line " lastw)
  report("close of temp.txt after its fsync, and checked", tclose > tsync && tclose_ok, "close at line " tclose)
  report("one rename of temp.txt over jwc_temp.txt, after the close", nren == 1 && ren > tclose, nren " renames, at line " ren)
  report("fsync of the locked directory after the rename", dsync > ren, "no fsync of the directory")
  report("the lock let go only after that", dclose > dsync, "close of the directory at line " dclose)
}
AWK
)
}

mapfile -t sample_args <"$root/examples/args"
check sample "$root/examples/jwc_temp.txt" "${sample_args[@]}"
make_host "$work/host" 1500000
check "1.5 MB, many writes" "$work/host" /x50 /y30 /m1
# The threads' writer writes the chunks of the workers gathered (writev).
export PLEXAR_THREADS=4
check "1.5 MB, four workers" "$work/host" /x50 /y30 /m1
unset PLEXAR_THREADS

summary
