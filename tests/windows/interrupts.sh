#!/usr/bin/env bash
# Interrupts on Windows. Once temp.txt holds several MB: Ctrl-C (which Wine
# makes of SIGINT, and of the key in a tmux terminal) ends plexar.exe with
# status 130; Ctrl-Break with 130 and a closed console window, a logoff or
# a shutdown with 129, handed to plexar's own handler by the helper (Wine
# cannot send those events). Each time temp.txt is removed, jwc_temp.txt is
# the host's, and in the terminal the cursor is shown again; and a batch
# file's `if errorlevel 1` sees the failure.
#
#   interrupts.sh E2E_DIR HOLD PLEXAR [EMULATOR...]
set -u
. "$(dirname "$0")/../lib.sh"
. "$root/tests/windows/fixture.sh"
args=(/x50 /y30 /m9 /n9)  # about 200 MB of result
host=$work/host  # 3.5 MB of records
records_host "$host" 3500000

grown() { wait_until 60 larger_than "$dir/temp.txt" 4000000; }  # waits up to 60 s for 4 MB
cleaned() {  # why the clean-up is not as it should be, if it is not
  [ -e "$dir/temp.txt" ] && echo "; a temp.txt of $(stat -c %s "$dir/temp.txt") bytes left behind"
  cmp -s "$dir/jwc_temp.txt" "$host" || echo "; jwc_temp.txt is not the host's"
}

# Ctrl-C as Wine delivers it for SIGINT.
fresh sigint
(cd "$dir" && exec "${emu[@]}" "$plexar" "${args[@]}" >/dev/null 2>.stderr </dev/null) &
pid=$!
if grown; then
  kill -INT "$pid"
  wait "$pid"
  status=$?
  why=$(cleaned)
  [ "$status" -eq 130 ] || why="$why; status $status, expected 130"
  verdict "Ctrl-C (SIGINT)" "$why"
else
  fail "Ctrl-C (SIGINT): temp.txt did not grow to 4 MB"
  kill -KILL "$pid"
  wait "$pid"
fi

# The console events Wine cannot send, through plexar's own handler.
for ev in "break 130" "close 129" "logoff 129" "shutdown 129" "c 130"; do
  set -- $ev
  fresh "event_$1"
  (cd "$dir" && "${emu[@]}" "$hold" event "$1" temp.txt 4000000 "${args[@]}" >/dev/null 2>.stderr </dev/null)
  status=$?
  why=$(cleaned)
  [ "$status" -eq "$2" ] || why="$why; status $status, expected $2"
  verdict "console event $1" "$why"
done

# What a batch file sees.
fresh batch
printf '@echo off\r\n"%s" event close temp.txt 4000000 %s\r\nif errorlevel 1 (echo failed) else (echo succeeded)\r\n' \
  "$(basename "$hold")" "${args[*]}" >"$dir/run.bat"
cp "$hold" "$dir/"
(cd "$dir" && "${emu[@]}" cmd /c run.bat >.batch 2>&1 </dev/null)
if tr -d '\r' <"$dir/.batch" | grep -aq 'failed$' && ! grep -aq succeeded "$dir/.batch"; then pass; else
  fail "a batch file: if errorlevel 1 did not see the failure: $(head -c 200 "$dir/.batch")"; fi

# Ctrl-C typed in a terminal, with the status line up.
if command -v tmux >/dev/null 2>&1; then
  . "$root/tests/terminal/tmux.sh"
  fresh terminal
  cat >"$work/pane.sh" <<'EOF'
cd "$1" || exit 1
shift
trap 'true' INT
"$@"
echo $? >.status
exec sleep 3600
EOF
  t new-session -d -s run -x 80 -y 25 "bash '$work/pane.sh' '$dir' ${emu[*]} '$plexar' ${args[*]}"
  if grown; then
    cursor_is run 0 || fail "Ctrl-C in a terminal: the cursor is not hidden while plexar runs"
    t send-keys -t run C-c
    wait_until 30 test -s "$dir/.status"
    why=$(cleaned)
    [ "$(cat "$dir/.status" 2>/dev/null)" = 130 ] || why="$why; status $(cat "$dir/.status" 2>/dev/null), expected 130"
    cursor_is run 1 || why="$why; the cursor is hidden after Ctrl-C"
    verdict "Ctrl-C in a terminal" "$why"
  else
    fail "Ctrl-C in a terminal: temp.txt did not grow to 4 MB: $(t capture-pane -p -t run | head -3)"
  fi
  t kill-server >/dev/null 2>&1
else
  # The checks above count: a skip must not hide their failures.
  [ "$failed" -eq 0 ] || summary
  skip "tmux is not installed"
fi

summary
