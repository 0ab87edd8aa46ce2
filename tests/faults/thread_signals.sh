#!/usr/bin/env bash
# The threads of the body leave every signal to the main thread. While
# plexar rewrites a large body with 2, 4 and 8 workers, a signal aimed at
# each of its threads but the main one alone (tgkill), as a program that
# reads their ids from /proc can send it, waits there unhandled: the C
# library's own 32 (which it unblocks in every thread it starts) and 33,
# and SIGTERM. The run goes on to its result, status 0, as if nothing had
# been sent.
#
#   thread_signals.sh THREAD_KILL PLEXAR
set -u
. "$(dirname "$0")/lib.sh"
thread_kill=$(abspath "$1")
plexar=$(abspath "$2")
cmd=("$plexar")
host=$work/host
make_host "$host" 2000000
args=(/x50 /y30 /m9 /n9)  # about 200 MB of result
result=$work/result
reference "$host" "$result" "${args[@]}"
d=$work/run

for t in 2 4 8; do
  for sig in 32 33 15; do
    fresh_dir "$d" "$host"
    (cd "$d" && PLEXAR_THREADS=$t exec "$plexar" "${args[@]}" >"$d.out" 2>"$d.err" </dev/null) &
    pid=$!
    why=
    if wait_until 30 larger_than "$d/temp.txt" 4000000; then
      reached=$("$thread_kill" "$pid" "$sig") || why="no thread but the main one to send $sig to"
    else
      why="temp.txt did not grow"
    fi
    { wait "$pid"; } 2>/dev/null
    status=$?
    why="$why$(succeeded "$d" "$result")"
    verdict "signal $sig aimed at each of the ${reached:-0} other threads, $t workers" "$why"
  done
done

# The readers of the reading again: the host's file of 2 MB makes 16
# ranges, which six readers share, the main thread one of them. Little
# output, so that the tracer, which stops every thread at every call, lets
# the run reach them soon. Every positioned read is held for 2 s, so that
# the readers stay alive for three rounds of reads, however slowly a
# loaded machine starts them and the poll below sees them.
need_tool strace pgrep
args=(/x50 /y30 /m1)
reference "$host" "$result" "${args[@]}"
strace -o /dev/null -e inject=getpid:delay_enter=1 true 2>/dev/null ||
  skip "this strace cannot delay a system call"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
held=$work/held
readers_held() { [ "$(awk '/^[0-9]+ +pread64\(/ { print $1 }' "$held" 2>/dev/null | sort -u | wc -l)" -ge 3 ]; }
for sig in 32 33 15; do
  fresh_dir "$d" "$host"
  rm -f "$held"
  (cd "$d" && PLEXAR_THREADS=1 exec strace -f -qq -o "$held" -e trace=pread64 \
    -e inject=pread64:delay_enter=2000000 "$plexar" "${args[@]}" >"$d.out" 2>"$d.err" </dev/null) &
  tracer=$!
  why= reached=
  if wait_until 60 readers_held; then
    pid=$(pgrep -P "$tracer")
    reached=$("$thread_kill" "$pid" "$sig") || why="no thread but the main one to send $sig to"
    [ "${reached:-0}" -ge 2 ] || why="$why; only ${reached:-0} readers besides the main thread"
  else
    why="the readers did not reach their positioned reads"
  fi
  { wait "$tracer"; } 2>/dev/null
  status=$?
  why="$why$(succeeded "$d" "$result")"
  verdict "signal $sig aimed at each of the ${reached:-0} readers of the reading again" "$why"
done

summary
