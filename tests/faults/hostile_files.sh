#!/usr/bin/env bash
# Hostile files: a jwc_temp.txt that is no regular file (FIFO, directory,
# device, links to them) is refused at once with "File not open" and left as
# it is; a symbolic link to a regular file is followed for reading and then
# replaced, itself, by the result; whatever stands in the place of temp.txt
# from an earlier run is removed, except a directory, which is refused, and
# except the host's file itself (jwc_temp.txt a link to temp.txt); the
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

# try NAME STATUS MESSAGE SETUP CHECK [CAUSE]: SETUP prepares $d; the run
# must end with STATUS, MESSAGE and CAUSE (ended_with; no CAUSE: nothing on
# standard error), and CHECK tests what it left there beyond that (empty:
# nothing more).
try() {
  local name=$1 setup=$4 check=$5 why
  rm -rf "$d" "$outside"/*
  mkdir "$d"
  $setup
  run_in "$d" "${args[@]}"
  umask 022
  why=$(ended_with "$d" "$2" "$3" "${6:-}")
  if [ -n "$check" ]; then
    local c
    c=$($check 2>&1)
    [ -n "$c" ] && why="$why; $c"
  fi
  verdict "$name" "$why"
}

is_result() { cmp -s "$1" "$result" || echo "$1 is not the result"; }
is_host() { cmp -s "$1" "$host" || echo "$1 is not the host's file"; }
no_temp() { [ ! -e "$d/temp.txt" ] && [ ! -L "$d/temp.txt" ] || echo "temp.txt left behind"; }

# jwc_temp.txt that is no regular file: refused, left alone, no temp.txt.
fifo() { mkfifo "$d/jwc_temp.txt"; }
still_fifo() { [ -p "$d/jwc_temp.txt" ] || echo "the FIFO is gone"; no_temp; }
not_regular="plexar: jwc_temp.txt: cannot open: not a regular file"
try "FIFO with no writer" 1 "File not open" fifo still_fifo "$not_regular"

fifo_writer() {
  mkfifo "$d/jwc_temp.txt"
  exec 7<>"$d/jwc_temp.txt"  # a writer that never writes
}
try "FIFO held open by a writer" 1 "File not open" fifo_writer still_fifo "$not_regular"
exec 7>&-

dir() { mkdir "$d/jwc_temp.txt"; }
still_dir() { [ -d "$d/jwc_temp.txt" ] && [ ! -L "$d/jwc_temp.txt" ] || echo "the directory is gone"; no_temp; }
try "a directory" 1 "File not open" dir still_dir "$not_regular"

link_to() { ln -s "$1" "$d/jwc_temp.txt"; }
still_link() {
  [ "$(readlink "$d/jwc_temp.txt")" = "$1" ] || echo "the link was changed"
  no_temp
}
for target in /dev/zero /dev/null "$outside"; do
  try "a link to $target" 1 "File not open" "link_to $target" "still_link $target" "$not_regular"
done
try "a dangling link" 1 "File not open" "link_to $outside/missing" "still_link $outside/missing" \
  "plexar: jwc_temp.txt: cannot open: No such file or directory"

# A link to a regular file: read through, then the link itself is replaced
# by the result, and the file it pointed to keeps the host's content. The
# result has the target's mode when the target is beside it, and its
# owner's part alone when it is elsewhere (metadata.sh tries who can read
# it).
link_file() {
  cp "$host" "$1"
  chmod 604 "$1"
  ln -s "$1" "$d/jwc_temp.txt"
}
link_replaced() {  # link_replaced TARGET MODE
  [ -L "$d/jwc_temp.txt" ] && echo "jwc_temp.txt is still a link"
  is_result "$d/jwc_temp.txt"
  is_host "$1"
  [ "$(file_mode "$d/jwc_temp.txt")" = "$2" ] || echo "mode $(file_mode "$d/jwc_temp.txt"), not $2"
  no_temp
}
try "a link to a file beside it" 0 "" "link_file $d/host.txt" "link_replaced $d/host.txt 604"
try "a link to a file elsewhere" 0 "" "link_file $outside/host.txt" "link_replaced $outside/host.txt 600"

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
try "a directory temp.txt" 1 "File not open" "host_and mkdir $d/temp.txt" dir_kept \
  "plexar: temp.txt: cannot remove: Is a directory"
full_dir() { mkdir "$d/temp.txt" && printf x >"$d/temp.txt/inside"; }
dir_kept_full() { dir_kept; [ -f "$d/temp.txt/inside" ] || echo "the directory's content is gone"; }
try "a directory temp.txt with a file in it" 1 "File not open" "host_and full_dir" dir_kept_full \
  "plexar: temp.txt: cannot remove: Is a directory"

# jwc_temp.txt and temp.txt one file, by a link from jwc_temp.txt to
# temp.txt or by two hard links: temp.txt holds the host's drawing, and
# making temp.txt afresh would lose it. The run refuses before it removes
# anything, whether it would have succeeded or failed, and leaves both
# names as they were.
printf 'plexar fixture without a separator\r\n10 10 20 10\r\n' >"$work/no_separator"
same_file="plexar: temp.txt: cannot create: it is jwc_temp.txt itself, under another name"
for kind in "would succeed" "finds no separator" "divides by 0"; do
  case $kind in
    would*) drawing=$host ;;
    finds*) drawing=$work/no_separator ;;
    divides*) drawing=$root/tests/e2e/reference_scale_zero/jwc_temp.txt ;;
  esac
  symlinked() { cp "$drawing" "$d/temp.txt" && ln -s temp.txt "$d/jwc_temp.txt"; }
  still_symlinked() {
    cmp -s "$d/temp.txt" "$drawing" || echo "temp.txt no longer holds the drawing"
    [ "$(readlink "$d/jwc_temp.txt")" = temp.txt ] || echo "the link jwc_temp.txt is gone"
  }
  try "jwc_temp.txt a link to temp.txt (a run that $kind)" 1 "File not open" \
    symlinked still_symlinked "$same_file"
  hard_linked() { cp "$drawing" "$d/temp.txt" && ln "$d/temp.txt" "$d/jwc_temp.txt"; }
  still_hard_linked() {
    cmp -s "$d/temp.txt" "$drawing" || echo "temp.txt no longer holds the drawing"
    [ "$(stat -c %h:%i "$d/temp.txt")" = "$(stat -c %h:%i "$d/jwc_temp.txt")" ] &&
      [ "$(stat -c %h "$d/temp.txt")" = 2 ] || echo "the two names are no longer one file"
  }
  try "jwc_temp.txt a hard link of temp.txt (a run that $kind)" 1 "File not open" \
    hard_linked still_hard_linked "$same_file"
done
# The other way round, a link named temp.txt to the host's file loses
# nothing when it is removed: the run goes on.
try "temp.txt a link to jwc_temp.txt" 0 "" "host_and ln -s jwc_temp.txt $d/temp.txt" replaced

# jwc_temp.txt reaches the drawing only by way of the name temp.txt: a link
# of that name on the way, or a directory reached by it. Removing temp.txt
# would leave jwc_temp.txt dangling and the drawing out of the host's
# reach, so the run refuses, with both names as they were. Each chain
# would succeed otherwise. The way is followed as the open follows it: in
# each link's own directory, through "..", and back into the current
# directory by another path, which is told by its identity.
leads_through="plexar: temp.txt: cannot create: jwc_temp.txt is a link that leads through it"
# chain LINK=TARGET...: the links, made in this order in $d (or, where
# LINK begins with /, at that path), and the drawing in $outside/X.
chain() {
  cp "$host" "$outside/X"
  local l
  for l in "$@"; do
    case ${l%%=*} in
      /*) ln -s "${l#*=}" "${l%%=*}" ;;
      *) ln -s "${l#*=}" "$d/${l%%=*}" ;;
    esac
  done
}
# chain_kept LINK=TARGET...: every link still as made, the drawing as it
# was, and no other temp.txt.
chain_kept() {
  local l at
  for l in "$@"; do
    at=${l%%=*}
    [ "${at#/}" = "$at" ] && at=$d/$at
    [ "$(readlink "$at")" = "${l#*=}" ] || echo "the link ${l%%=*} was changed or removed"
  done
  is_host "$outside/X"
}
with_sub() { mkdir "$d/sub" && chain "$@"; }
for links in "jwc_temp.txt=temp.txt temp.txt=$outside/X" \
  "jwc_temp.txt=temp.txt temp.txt=../outside/X" \
  "jwc_temp.txt=./temp.txt temp.txt=$outside/X" \
  "jwc_temp.txt=next next=temp.txt temp.txt=$outside/X" \
  "jwc_temp.txt=temp.txt/X temp.txt=$outside" \
  "jwc_temp.txt=temp.txt/./X temp.txt=../outside" \
  "jwc_temp.txt=$d/temp.txt/X temp.txt=$outside" \
  "jwc_temp.txt=$outside/back/temp.txt $outside/back=$d temp.txt=$outside/X"; do
  # shellcheck disable=SC2086
  try "jwc_temp.txt by way of temp.txt: ${links//$work\//}" 1 "File not open" \
    "chain $links" "chain_kept $links" "$leads_through"
done
# ".." after a link is the parent of the link's target: $outside/sub/..
# here is $d, though the text says $outside.
for links in "jwc_temp.txt=sub/../temp.txt temp.txt=$outside/X" \
  "jwc_temp.txt=$outside/sub/../temp.txt $outside/sub=$d/sub temp.txt=$outside/X"; do
  # shellcheck disable=SC2086
  try "jwc_temp.txt by way of temp.txt: ${links//$work\//}" 1 "File not open" \
    "with_sub $links" "chain_kept $links" "$leads_through"
done
# And the other way: link/../temp.txt, where the link leads to a directory
# elsewhere, is that directory's parent's temp.txt, not this one's, which
# is a stale file of an earlier run and goes.
elsewhere_up() {
  mkdir "$outside/deep"
  cp "$host" "$outside/temp.txt"
  ln -s "$outside/deep" "$d/link"
  ln -s link/../temp.txt "$d/jwc_temp.txt"
  printf 'stale' >"$d/temp.txt"
}
elsewhere_up_kept() { is_result "$d/jwc_temp.txt"; is_host "$outside/temp.txt"; no_temp; }
try "jwc_temp.txt a link to link/../temp.txt, which is elsewhere" 0 "" elsewhere_up elsewhere_up_kept
# A file named temp.txt elsewhere on the way is not this directory's.
elsewhere() { cp "$host" "$outside/temp.txt" && ln -s "$outside/temp.txt" "$d/jwc_temp.txt"; }
elsewhere_kept() { is_result "$d/jwc_temp.txt"; is_host "$outside/temp.txt"; no_temp; }
try "jwc_temp.txt a link to a temp.txt elsewhere" 0 "" elsewhere elsewhere_kept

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
