#!/usr/bin/env bash
# Hostile files: a jwc_temp.txt that is no regular file (FIFO, directory,
# device, links to them) is refused at once with "File not open" and left as
# it is; a symbolic link to a regular file is followed for reading and then
# replaced, itself, by the result; whatever stands in the place of temp.txt
# from an earlier run is removed, except a directory, which is refused; the
# result keeps the host file's permission bits.
#
#   hostile_files.sh PLEXAR
set -u
. "$(dirname "$0")/lib.sh"
cmd=(timeout 20 "$(abspath "$1")")
use_sample
d=$work/run
outside=$work/outside
mkdir "$outside"

# try NAME STATUS MESSAGE SETUP CHECK: SETUP prepares $d, CHECK tests what
# the run left there beyond the status and the message (empty: nothing).
try() {
  local name=$1 want=$2 msg=$3 setup=$4 check=$5 why=
  rm -rf "$d" "$outside"/*
  mkdir "$d"
  $setup
  run_in "$d" "${args[@]}"
  umask 022
  [ "$status" -eq "$want" ] || why="status $status, expected $want"
  if [ -n "$msg" ]; then
    ends_with "$d.out" "$msg"$'\n' || why="$why; stdout does not end with \"$msg\""
  fi
  [ -s "$d.err" ] && why="$why; stderr: $(head -c 200 "$d.err")"
  if [ -n "$check" ]; then
    local c
    c=$($check) || why="$why; $c"
  fi
  verdict "$name" "$why"
}

is_result() { cmp -s "$1" "$result" || echo "$1 is not the result"; }
is_host() { cmp -s "$1" "$host" || echo "$1 is not the host's file"; }
no_temp() { [ ! -e "$d/temp.txt" ] && [ ! -L "$d/temp.txt" ] || echo "temp.txt left behind"; }

# jwc_temp.txt that is no regular file: refused, left alone, no temp.txt.
fifo() { mkfifo "$d/jwc_temp.txt"; }
still_fifo() { [ -p "$d/jwc_temp.txt" ] || echo "the FIFO is gone"; no_temp; }
try "FIFO with no writer" 1 "File not open" fifo still_fifo

fifo_writer() {
  mkfifo "$d/jwc_temp.txt"
  exec 7<>"$d/jwc_temp.txt"  # a writer that never writes
}
try "FIFO held open by a writer" 1 "File not open" fifo_writer still_fifo
exec 7>&-

dir() { mkdir "$d/jwc_temp.txt"; }
still_dir() { [ -d "$d/jwc_temp.txt" ] && [ ! -L "$d/jwc_temp.txt" ] || echo "the directory is gone"; no_temp; }
try "a directory" 1 "File not open" dir still_dir

link_to() { ln -s "$1" "$d/jwc_temp.txt"; }
still_link() {
  [ "$(readlink "$d/jwc_temp.txt")" = "$1" ] || echo "the link was changed"
  no_temp
}
for target in /dev/zero /dev/null "$outside/missing" "$outside"; do
  try "a link to $target" 1 "File not open" "link_to $target" "still_link $target"
done

# A link to a regular file: read through, then the link itself is replaced
# by the result, and the file it pointed to keeps the host's content.
link_file() {
  cp "$host" "$1"
  chmod 604 "$1"
  ln -s "$1" "$d/jwc_temp.txt"
}
link_replaced() {
  [ -L "$d/jwc_temp.txt" ] && echo "jwc_temp.txt is still a link"
  is_result "$d/jwc_temp.txt"
  is_host "$1"
  [ "$(file_mode "$d/jwc_temp.txt")" = 604 ] || echo "mode $(file_mode "$d/jwc_temp.txt"), not the target's 604"
  no_temp
}
try "a link to a file beside it" 0 "" "link_file $d/host.txt" "link_replaced $d/host.txt"
try "a link to a file elsewhere" 0 "" "link_file $outside/host.txt" "link_replaced $outside/host.txt"

# Whatever an earlier run left as temp.txt goes, without being written
# through; only a directory stops the run.
host_and() {
  cp "$host" "$d/jwc_temp.txt"
  "$@"
}
replaced() { is_result "$d/jwc_temp.txt"; no_temp; }
stale_file() { printf 'half a result' >"$d/temp.txt" && chmod 400 "$d/temp.txt"; }
try "a stale read-only temp.txt" 0 "" "host_and stale_file" replaced
stale_link() {
  printf 'keep me' >"$outside/victim"
  ln -s "$outside/victim" "$d/temp.txt"
}
victim_kept() {
  replaced
  [ "$(cat "$outside/victim")" = "keep me" ] || echo "the file temp.txt pointed to was written"
}
try "a temp.txt linked to a file elsewhere" 0 "" "host_and stale_link" victim_kept
try "a dangling temp.txt link" 0 "" "host_and ln -s $outside/missing $d/temp.txt" replaced
try "a temp.txt FIFO" 0 "" "host_and mkfifo $d/temp.txt" replaced
dir_kept() { is_host "$d/jwc_temp.txt"; [ -d "$d/temp.txt" ] || echo "the directory temp.txt is gone"; }
try "a directory temp.txt" 1 "File not open" "host_and mkdir $d/temp.txt" dir_kept
full_dir() { mkdir "$d/temp.txt" && printf x >"$d/temp.txt/inside"; }
dir_kept_full() { dir_kept; [ -f "$d/temp.txt/inside" ] || echo "the directory's content is gone"; }
try "a directory temp.txt with a file in it" 1 "File not open" "host_and full_dir" dir_kept_full

# The result keeps the host file's permission bits, whatever the umask.
for m in 600 640 604 644 444 755; do
  for u in 000 022 077; do
    mode_host() { cp "$host" "$d/jwc_temp.txt" && chmod "$m" "$d/jwc_temp.txt" && umask "$u"; }
    mode_kept() {
      replaced
      [ "$(file_mode "$d/jwc_temp.txt")" = "$m" ] || echo "mode $(file_mode "$d/jwc_temp.txt")"
    }
    try "mode $m under umask $u" 0 "" mode_host mode_kept
  done
done

summary
