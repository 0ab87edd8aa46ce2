#!/usr/bin/env bash
# Who may read the drawing: never anyone who could not read the host's
# file, neither through the result nor through temp.txt, during the run or
# after it, whether the run succeeds, ends with a floating-point fault
# (temp.txt left as far as it was written) or cannot replace (status 255,
# the result left in temp.txt). Users are uid and gid numbers (setpriv).
# The cases:
#   - an ordinary user who is not in the host's group, which cannot be
#     given: the result is of the user's group, or of a setgid directory's
#     group, and that group gets nothing, neither by the bits nor by the
#     host's ACL; a host that gives others more than its group gives them
#     no more than its group had, since its group now counts among them;
#   - jwc_temp.txt a link to a file in a directory that others cannot
#     enter: root running in a user's directory, and a user in a sticky
#     directory; the result is open to the one who ran plexar alone.
# Each user that cannot read the host's file polls temp.txt and
# jwc_temp.txt for reading throughout the run, which strace holds for a
# moment while temp.txt is written, at its sync and at the rename; no open
# may succeed, and the file left must be closed to them too. Users who
# could read the host's file through its ACL, or through the group when it
# is given, still read the result.
# And temp.txt is written by its owner alone until it is complete and
# synced: with a host of mode 666, or 660 and its group given, another user
# cannot open temp.txt for writing while plexar is held at its sync.
#
#   readers.sh PLEXAR
set -u
. "$(dirname "$0")/lib.sh"
need_root
need_tool strace setpriv setfacl getfacl chattr
plexar=$(abspath "$1")
strace -o /dev/null true 2>/dev/null || skip "strace cannot trace here"
strace -o /dev/null -e inject=getpid:delay_enter=1 true 2>/dev/null ||
  skip "this strace cannot delay a system call"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
chmod 755 "$work"
touch "$work/probe"
setfacl -m u:4500:r "$work/probe" 2>/dev/null || skip "the file system of $work has no ACLs"
chattr +i "$work/probe" 2>/dev/null || skip "chattr +i does not work on the file system of $work"
chattr -i "$work/probe"
at_exit 'chattr -R -i "$work" 2>/dev/null'

# The user who runs plexar, of its own group alone; the host's group,
# which that user is not in; a setgid directory's group.
runner=4100:4100
host_group=4200
sgid_group=4300
# Every other user tried: the runner's group, the setgid directory's, the
# host's, a stranger, and one that the host's ACL names.
users=(4101:4100 4301:4300 4201:4200 4400:4400 4500:4500)
as() {  # as UID:GID COMMAND...
  local u=$1
  shift
  setpriv --reuid="${u%%:*}" --regid="${u#*:}" --clear-groups "$@"
}
can_read() { as "$1" cat "$2" >/dev/null 2>&1; }

host=$work/host
make_host "$host" 3000000
late_fault=$work/late_fault
{ cat "$host"; printf '1e39 2 3 4\r\n'; } >"$late_fault"
args=(/x50 /y30 /m1)
cmd=("$plexar")
result=$work/result
reference "$host" "$result" "${args[@]}"
d=$work/run
counts=$work/counts

# poll UID:GID: opens temp.txt and jwc_temp.txt in $d for reading as that
# user, over and over, until $work/stop appears; then writes the number of
# opens that succeeded into $counts/UID:GID.
poll() {
  as "$1" bash -c 'n=0
    cd "$1" || exit 1
    while [ ! -e "$2" ]; do
      { : <temp.txt; } 2>/dev/null && n=$((n + 1))
      { : <jwc_temp.txt; } 2>/dev/null && n=$((n + 1))
    done
    echo "$n" >"$3"' _ "$d" "$work/stop" "$counts/$1" &
}

# held RUNNER: plexar run in $d by RUNNER (root: as it is), held by strace
# for 0.7 s at its 20th write, its first fsync (temp.txt's) and its first
# rename; status is then the run's.
held() {
  local as_runner=()
  [ "$1" = root ] || as_runner=(setpriv --reuid="${1%%:*}" --regid="${1#*:}" --clear-groups)
  local hold=delay_enter=700000:when
  (cd "$d" && exec strace -qq -o /dev/null -e trace=write,fsync,rename \
    -e inject=write:$hold=20 -e inject=fsync:$hold=1 -e inject=rename:$hold=1 \
    "${as_runner[@]}" "$plexar" "${args[@]}" >"$d.out" 2>"$d.err" </dev/null)
  status=$?
}

# case_run NAME RUNNER STATUS LEFT MODE: the directory $d is set up; each
# user who cannot read $d/jwc_temp.txt now polls during the run by RUNNER,
# which must end with STATUS, and then cannot read the file LEFT (in $d)
# either, whose mode must be MODE ("-": not looked at); the others must
# still be able to read it where they could read the host's file through
# the ACL (the user that it names) or through its group (given).
case_run() {
  local name=$1 runner=$2 want=$3 left=$4 mode=$5 u why= outsiders=() insiders=() named=
  getfacl -cp "$d/jwc_temp.txt" 2>/dev/null | grep -q '^user:4500:' && named=1
  for u in "${users[@]}"; do
    if can_read "$u" "$d/jwc_temp.txt"; then insiders+=("$u"); else outsiders+=("$u"); fi
  done
  rm -rf "$counts" "$work/stop"
  mkdir "$counts"
  chmod 777 "$counts"
  for u in "${outsiders[@]}"; do poll "$u"; done
  held "$runner"
  touch "$work/stop"
  wait
  [ "$status" -eq "$want" ] || why="status $status, expected $want: $(head -c 200 "$d.err")"
  for u in "${outsiders[@]}"; do
    local n
    n=$(cat "$counts/$u" 2>/dev/null) || n=?
    [ "$n" = 0 ] || why="$why; user $u, who could not read the host's file, opened temp.txt or jwc_temp.txt $n times during the run"
    can_read "$u" "$d/$left" && why="$why; user $u can read $left"
  done
  for u in "${insiders[@]}"; do
    case $u in
      4500:*) [ -n "$named" ] && ! can_read "$u" "$d/$left" &&
        why="$why; user $u, whom the host's ACL names, cannot read $left" ;;
      *:$host_group) [ "$(stat -c %g "$d/$left")" = "$host_group" ] && ! can_read "$u" "$d/$left" &&
        why="$why; user $u of the host's group, which $left has, cannot read it" ;;
    esac
  done
  [ "$mode" = - ] || [ "$(stat -c %a "$d/$left")" = "$mode" ] ||
    why="$why; $left has mode $(stat -c %a "$d/$left"), not $mode"
  [ "$left" = temp.txt ] && ! cmp -s "$d/jwc_temp.txt" "$d.host" && why="$why; jwc_temp.txt is not the host's"
  [ "$want" -eq 0 ] && ! cmp -s "$d/jwc_temp.txt" "$result" && why="$why; jwc_temp.txt is not the result"
  [ "$want" -eq 255 ] && ! cmp -s "$d/temp.txt" "$result" && why="$why; temp.txt is not the result"
  verdict "$name (readers who cannot read the host's file: ${outsiders[*]})" "$why"
}

# A directory of the runner's, and the host's file in it: FILE, of
# OWNER:GROUP and MODE.
dir_of() {  # dir_of OWNER:GROUP MODE FILE HOST_OWNER:GROUP HOST_MODE
  chattr -R -i "$d" 2>/dev/null
  rm -rf "$d" "$d.out" "$d.err" "$work/private"
  mkdir "$d"
  chown "$1" "$d"
  chmod "$2" "$d"
  cp "$3" "$d/jwc_temp.txt"
  cp "$3" "$d.host"
  chown "$4" "$d/jwc_temp.txt"
  chmod "$5" "$d/jwc_temp.txt"
}

# The host's group given: the result keeps it, and the host's group still
# reads it (a check that the cases below would otherwise pass by closing
# everything).
dir_of "$runner" 755 "$host" "4100:$host_group" 640
(cd "$d" && exec setpriv --reuid=4100 --regid=4100 --groups="$host_group" "$plexar" "${args[@]}" \
  >"$d.out" 2>"$d.err" </dev/null)
status=$?
why=$(succeeded "$d" "$result")
[ "$(stat -c '%a %g' "$d/jwc_temp.txt")" = "640 $host_group" ] ||
  why="$why; the result is $(stat -c '%a %g' "$d/jwc_temp.txt")"
can_read "4201:$host_group" "$d/jwc_temp.txt" || why="$why; the host's group cannot read the result"
verdict "the host's group given, to a user in it" "$why"

# The host's group cannot be given.
dir_of "$runner" 755 "$host" "4100:$host_group" 640
case_run "the user's own group in place of the host's" "$runner" 0 jwc_temp.txt 600
dir_of "0:$sgid_group" 2777 "$host" "4100:$host_group" 640
case_run "a setgid directory's group in place of the host's" "$runner" 0 jwc_temp.txt 600
dir_of "$runner" 755 "$host" "4100:$host_group" 640
setfacl -m u:4500:r,g::r,m::r "$d/jwc_temp.txt"
case_run "a host ACL, the user's own group in place of the host's" "$runner" 0 jwc_temp.txt -
getfacl -cp "$d/jwc_temp.txt" 2>/dev/null | grep -qx 'group::---' ||
  fail "the result's ACL gives its group something: $(getfacl -cp "$d/jwc_temp.txt" 2>/dev/null | tr '\n' ' ')"
dir_of "0:$sgid_group" 2777 "$host" "4100:$host_group" 640
setfacl -m u:4500:r,g::r,m::r "$d/jwc_temp.txt"
case_run "a host ACL, a setgid directory's group in place of the host's" "$runner" 0 jwc_temp.txt -
dir_of "$runner" 755 "$host" "4100:$host_group" 604
case_run "a host that gives its group less than others" "$runner" 0 jwc_temp.txt 600
dir_of "0:$sgid_group" 2777 "$late_fault" "4100:$host_group" 640
case_run "a setgid directory, a floating-point fault" "$runner" 1 temp.txt 600
dir_of "$runner" 755 "$host" "4100:$host_group" 640
chattr +i "$d/jwc_temp.txt"
case_run "the user's own group, status 255" "$runner" 255 temp.txt 600
chattr -i "$d/jwc_temp.txt"

# jwc_temp.txt a link to a file in a directory that others cannot enter.
link_out() {  # link_out PRIVATE_OWNER HOST LINK_OWNER
  mkdir "$work/private"
  chown "$1" "$work/private"
  chmod 700 "$work/private"
  cp "$2" "$work/private/drawing"
  cp "$2" "$d.host"
  chown "$1" "$work/private/drawing"
  chmod 644 "$work/private/drawing"
  rm -f "$d/jwc_temp.txt"
  ln -s "$work/private/drawing" "$d/jwc_temp.txt"
  chown -h "$3" "$d/jwc_temp.txt"
}
dir_of "$runner" 755 "$host" "$runner" 644
link_out 0:0 "$host" "$runner"
case_run "root in a user's directory, a link to a file of its own elsewhere" root 0 jwc_temp.txt 600
dir_of "$runner" 755 "$host" "$runner" 644
link_out 0:0 "$late_fault" "$runner"
case_run "root in a user's directory, a link elsewhere, a floating-point fault" root 1 temp.txt 600
dir_of 0:0 1777 "$host" "$runner" 644
link_out "$runner" "$host" "$runner"
case_run "a user in a sticky directory, a link to a file of the user's elsewhere" "$runner" 0 \
  jwc_temp.txt 600
# A link of root's, which the user may follow (the directory is root's
# too) but not replace in a sticky directory.
dir_of 0:0 1777 "$host" "$runner" 644
link_out "$runner" "$host" 0:0
case_run "a user in a sticky directory, a link of root's elsewhere, status 255" "$runner" 255 \
  temp.txt 600

# Written by its owner alone: another user who may write the host's file
# cannot open temp.txt for writing while plexar is held at its sync.
writes() {  # writes UID:GID: whether that user could write into temp.txt
  as "$1" bash -c 'printf FOREIGN 1<>"$1"' _ "$d/temp.txt" 2>/dev/null && wrote="$wrote $1"
}
while read -r mode group writer; do
  dir_of 0:0 777 "$host" "4100:$group" "$mode"
  can_read "$writer" "$d/jwc_temp.txt" && as "$writer" test -w "$d/jwc_temp.txt" ||
    fail "host mode $mode: user $writer cannot write the host's file, so the check shows nothing"
  wrote=
  (
    args=(--reuid=4100 --regid=4100 --groups="$group" "$plexar" "${args[@]}")
    plexar=setpriv
    try_writes() { writes "$writer"; echo "$wrote" >"$work/wrote"; }
    traced fsync:1 try_writes
    echo "$status" >"$work/status"
  )
  status=$(cat "$work/status")
  why=$(succeeded "$d" "$result")
  [ -z "$(cat "$work/wrote")" ] || why="$why; user$(cat "$work/wrote") opened temp.txt for writing and wrote"
  verdict "host mode $mode, another user held off temp.txt at its sync" "$why"
done <<ROWS
666 4100 4400:4400
660 $host_group 4201:$host_group
ROWS

summary
