# shellcheck shell=bash
# The case directories of the Windows tests that run plexar.exe on the
# typical run of tests/e2e with the hold helper beside it. Source it after
# tests/lib.sh, with the script's arguments E2E_DIR HOLD PLEXAR
# [EMULATOR...]; it gives:
#   fixture, hold, plexar, emu, args   the case, the programs, the options
#   fresh NAME          a directory of its own for the case, in dir, holding
#                       the host's file
#   run                 plexar.exe in dir: .stdout and .stderr there, and
#                       status and took (milliseconds) set
#   held MODE FILE [MS] starts the helper holding FILE in dir (for MS ms,
#                       or until FILE.release appears) and waits until it
#                       holds it; sets holder
#   released FILE       lets the helper go and waits for its end, whose
#                       status it returns

fixture=$(abspath "$1")/typical_run
hold=$(abspath "$2")
plexar=$(abspath "$3")
shift 3
emu=("$@")
mapfile -t args <"$fixture/args"

now_ms() { local t; t=$(date +%s%N); echo $((t / 1000000)); }

fresh() {
  dir=$work/$1
  mkdir -p "$dir"
  cp "$fixture/jwc_temp.txt" "$dir/"
}

run() {
  local t0
  t0=$(now_ms)
  (cd "$dir" && "${emu[@]}" "$plexar" "${args[@]}" >.stdout 2>.stderr </dev/null)
  status=$?
  took=$(($(now_ms) - t0))
}

held() {
  (cd "$dir" && exec "${emu[@]}" "$hold" "$@" >.hold.out 2>&1 </dev/null) &
  holder=$!
  local i
  for i in $(seq 3000); do  # 30 s at most
    [ -e "$dir/$2.held" ] && return 0
    kill -0 "$holder" 2>/dev/null || break
    sleep 0.01
  done
  fail "$1 $2: the helper did not get hold of it: $(cat "$dir/.hold.out")"
  return 1
}

released() {
  touch "$dir/$1.release"
  wait "$holder"
}
