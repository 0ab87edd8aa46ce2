# shellcheck shell=bash
# The case directories of the Windows tests that run plexar.exe, on the
# typical run of tests/e2e or a host's file of their own, with the hold
# helper beside it. Source it after tests/lib.sh, with the script's
# arguments E2E_DIR HOLD PLEXAR [EMULATOR...]; it gives:
#   fixture, hold, plexar, emu   the case, the programs, the emulator
#   args, host          the case's options and host's file, which a script
#                       may set to others
#   cmd                 plexar.exe under the emulator, for run_in
#   records_host FILE BYTES
#                       a host's file of about BYTES bytes: a header, then
#                       segments, positioned records and group tokens
#   fresh NAME          a directory of its own for the case, in dir, holding
#                       a copy of host
#   run                 plexar.exe with args in dir: run_in, and took set
#                       (milliseconds)
#   held MODE FILE [MS] starts the helper holding FILE in dir (for MS ms,
#                       or until FILE.release appears) and waits until it
#                       holds it; sets holder. MODE exchange takes plexar's
#                       own lock, its second argument the MS.
#   released FILE       lets the helper go and waits for its end, whose
#                       status it returns (FILE exchange: the lock)

fixture=$(abspath "$1")/typical_run
hold=$(abspath "$2")
plexar=$(abspath "$3")
shift 3
emu=("$@")
cmd=("${emu[@]}" "$plexar")
mapfile -t args <"$fixture/args"
host=$fixture/jwc_temp.txt

records_host() {  # records_host FILE BYTES
  host_file "$1" "$2" \
    $'plexar Windows fixture\r\nhs 1 1 2 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0 ly1 lt1 lc2\r\nhp1 0 0\r\nhp2 100 0\r\n#\r\n' \
    $'10 10 20 10\r\nci 5 5 2.5\r\nlg2\r\n0 0 0 5\r\n'
}

fresh() {
  dir=$work/$1
  fresh_dir "$dir" "$host"
}

run() {
  local t0
  t0=$(now_us)
  run_in "$dir" "${args[@]}"
  took=$((($(now_us) - t0) / 1000))
}

held() {
  local marker=$2
  [ "$1" = exchange ] && marker=exchange
  (cd "$dir" && exec "${emu[@]}" "$hold" "$@" >.hold.out 2>&1 </dev/null) &
  holder=$!
  local i
  for i in $(seq 3000); do  # 30 s at most
    [ -e "$dir/$marker.held" ] && return 0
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
