#!/usr/bin/env bash
# Signals. plexar runs on a real terminal (a tmux pane) with the status line
# up and its cursor hidden, writing a large result; once temp.txt holds
# several MB, each signal whose default action ends a process is sent to
# it, the C library's own 32 and 33 among them. Each must end it by that
# signal (status 128 + the signal's number), with temp.txt removed,
# jwc_temp.txt the host's and the cursor shown again. SIGPIPE and SIGXFSZ,
# which plexar ignores so that the write that would raise them fails
# instead, change nothing when another program sends them: the run ends
# with its result.
# A stop (SIGTSTP) shows the cursor while plexar is stopped; SIGCONT hides
# it again and draws the status line anew over what was written on it
# meanwhile.
#
# plexar runs with every signal at its default action
# (plexar_default_signals): a caller such as GNU make hands 32 and 33 down
# ignored, and plexar leaves a signal ignored that its caller ignores.
#
#   signals.sh DEFAULT_SIGNALS PLEXAR
set -u
. "$(dirname "$0")/lib.sh"
. "$root/tests/terminal/tmux.sh"
defaults=$(abspath "$1")
plexar=$(abspath "$2")
cmd=("$plexar")
host=$work/host
make_host "$host" 2000000
args=(/x50 /y30 /m9 /n9)  # about 200 MB of result
d=$work/run

# The server stays up between the sessions, one for each signal: a server
# that ends with its last session races the next session's start.
printf 'set -s exit-empty off\n' >>"$work/tmux.conf"
t new-session -d -s probe -x 80 -y 25 "exec sleep 3600" 2>/dev/null || skip "tmux cannot start a session"
t kill-session -t probe

# The pane's program: plexar as a job of its own (job control on), so that
# a stop is not discarded as it is for an orphaned process group, with its
# pid and, once it has ended, its exit status noted. A job under job
# control keeps SIGINT and SIGQUIT at their defaults.
cat >"$work/pane.sh" <<'EOF'
cd "$1" || exit 1
shift
ulimit -c 0
set -m
"$@" &
pid=$!
echo "$pid" >../pid
wait "$pid"
s=$?
# A stop ends the wait too; wait again until the end.
while kill -0 "$pid" 2>/dev/null; do
  wait "$pid"
  s=$?
done
echo "$s" >../status
exec sleep 3600
EOF

# Starts plexar in a fresh pane over the host's file, and waits (up to
# 30 s) until temp.txt has grown past 4 MB. Sets pid.
start() {
  rm -rf "$work/pid" "$work/status"
  fresh_dir "$d" "$host"
  t kill-session -t run >/dev/null 2>&1
  t new-session -d -s run -x 80 -y 25 "bash '$work/pane.sh' '$d' ${start_defaults:-$defaults} '$plexar' ${args[*]}"
  local i
  for i in $(seq 3000); do
    [ -s "$work/pid" ] && larger_than "$d/temp.txt" 4000000 && break
    sleep 0.01
  done
  pid=$(cat "$work/pid" 2>/dev/null)
  larger_than "$d/temp.txt" 4000000
}

# signal_number SIG: the number of a signal given by name or number (32
# and 33 have no names).
signal_number() {
  case $1 in
    [0-9]*) echo "$1" ;;
    *) kill -l "$1" ;;
  esac
}
ended() { wait_until 20 test -s "$work/status"; }  # waits up to 20 s for the status

# 32 and 33 are the C library's own (thread cancellation, set*id across
# threads), below what it calls SIGRTMIN; they have no names here.
signals=(HUP INT QUIT ILL TRAP ABRT BUS FPE USR1 SEGV USR2 ALRM TERM STKFLT XCPU VTALRM PROF IO
  PWR SYS 32 33 RTMIN RTMIN+1 RTMAX-1 RTMAX)
if sanitized "$plexar"; then
  # The sanitizer keeps these for its own reports.
  signals=(HUP INT QUIT ILL TRAP ABRT USR1 USR2 ALRM TERM STKFLT XCPU VTALRM PROF IO PWR SYS 32 33
    RTMIN RTMAX)
fi
for sig in "${signals[@]}"; do
  if ! start; then
    fail "SIG$sig: plexar did not get to write 4 MB: $(t capture-pane -p -t run | head -3)"
    continue
  fi
  cursor_is run 0 || fail "SIG$sig: the cursor is not hidden while plexar runs"
  number=$(signal_number "$sig")
  # What the process has done with its signals, to tell a failure's cause.
  dispositions=$(grep -E '^Sig(Blk|Ign|Cgt)' "/proc/$pid/status" 2>/dev/null | tr '\t\n' '  ')
  kill -n "$number" "$pid"
  why=
  if ! ended; then
    why="plexar did not end"
    kill -KILL "$pid" 2>/dev/null
  else
    want=$((128 + number))
    [ "$(cat "$work/status")" = "$want" ] ||
      why="status $(cat "$work/status"), expected $want (before the signal: $dispositions)"
    cursor_is run 1 || why="$why; the cursor is hidden after the signal"
    [ -e "$d/temp.txt" ] && why="$why; a temp.txt of $(stat -c %s "$d/temp.txt") bytes left behind"
    cmp -s "$d/jwc_temp.txt" "$host" || why="$why; jwc_temp.txt is not the host's"
  fi
  verdict "SIG$sig" "$why"
done

# Ignored on purpose, or ignored by the caller (as GNU make ignores 32),
# which plexar leaves as it is: the run goes on to its result.
for sig in PIPE XFSZ 32; do
  if [ "$sig" = 32 ]; then start_defaults="$defaults -i 32"; else start_defaults=$defaults; fi
  if ! start; then
    fail "SIG$sig: plexar did not get to write 4 MB"
    continue
  fi
  number=$(signal_number "$sig")
  kill -n "$number" "$pid"
  why=
  if ! ended; then
    why="plexar did not end"
    kill -KILL "$pid" 2>/dev/null
  else
    [ "$(cat "$work/status")" = 0 ] || why="status $(cat "$work/status"), expected 0"
    [ -e "$d/temp.txt" ] && why="$why; temp.txt left behind"
    [ "$(stat -c %s "$d/jwc_temp.txt")" -gt 100000000 ] || why="$why; jwc_temp.txt is not the result"
  fi
  verdict "SIG$sig ignored" "$why"
done
start_defaults=$defaults

# Stopped and continued: the cursor is shown while stopped; the status line,
# written over meanwhile, is drawn again, the cursor hidden; then SIGTERM
# ends the run as before.
title=$(printf '       \342\230\206\342\230\206\342\230\206  Plexar  \342\230\206\342\230\206\342\230\206')
label=$(printf '\343\203\225\343\202\241\343\202\244\343\203\253\350\250\230\351\214\262 ')
if start; then
  why=
  kill -TSTP "$pid"
  for i in $(seq 200); do
    [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" = T ] && break
    sleep 0.01
  done
  [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" = T ] || why="SIGTSTP did not stop plexar"
  cursor_is run 1 || why="$why; the cursor is hidden while plexar is stopped"
  # What a shell would do meanwhile: write over the first row.
  printf '\033[1;1H\033[2K%s' "stopped" >"$(t display -p -t run '#{pane_tty}')"
  sleep 0.2
  [[ $(t capture-pane -p -t run -S 0 -E 0) == stopped* ]] || why="$why; the first row could not be written over"
  size=$(stat -c %s "$d/temp.txt")
  kill -CONT "$pid"
  for i in $(seq 200); do
    [[ $(t capture-pane -p -t run -S 0 -E 0) == "$title"* ]] && break
    sleep 0.01
  done
  row=$(t capture-pane -p -t run -S 0 -E 0)
  [[ $row == "$title"* ]] || why="$why; after SIGCONT the first row is \"$row\""
  [[ $row == "$title"*"$label"*[0-9] ]] || why="$why; no label and counter after SIGCONT: \"$row\""
  cursor_is run 0 || why="$why; the cursor is still shown after SIGCONT"
  sleep 0.1
  [ "$(stat -c %s "$d/temp.txt")" -gt "$size" ] || why="$why; plexar did not go on writing"
  kill -TERM "$pid"
  if ended; then
    [ "$(cat "$work/status")" = 143 ] || why="$why; status $(cat "$work/status") after SIGTERM"
    [ -e "$d/temp.txt" ] && why="$why; temp.txt left behind"
  else
    why="$why; plexar did not end on SIGTERM"
    kill -KILL "$pid" 2>/dev/null
  fi
  verdict "stopped and continued" "$why"
else
  fail "stopped and continued: plexar did not get to write 4 MB"
fi

summary
