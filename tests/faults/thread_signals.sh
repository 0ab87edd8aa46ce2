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

summary
