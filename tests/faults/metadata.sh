#!/usr/bin/env bash
# What the result takes over from the host's file. temp.txt is created open
# to nobody (strace shows the creating call's mode), and then gets the
# host's permission bits, never setuid, setgid or sticky; run by root, the
# result keeps the host's owner and group; it keeps the host's extended
# attributes, a POSIX ACL that narrows the group among them, but no file
# capability. In a directory whose default ACL grants another user read and
# write, the result's access is still never wider than the host's: no ACL
# when the host has none, exactly the host's when it has one, and that
# user cannot open temp.txt even while plexar sets it up; nor can a user
# of the group temp.txt is created with, or of the host's group that the
# host's ACL refuses, while plexar gives it the host's owner, group and
# ACL. Run by an ordinary user, who may not give the file away, the run
# goes on and the result is the user's, with the host's group where the
# user belongs to it.
#
#   metadata.sh PLEXAR
set -u
. "$(dirname "$0")/lib.sh"
need_root
need_tool strace setfattr getfattr setfacl getfacl setpriv
plexar=$(abspath "$1")
cmd=("$plexar")
strace -o /dev/null true 2>/dev/null || skip "strace cannot trace here"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
use_sample
d=$work/run

touch "$work/probe"
setfattr -n user.plexar -v probe "$work/probe" 2>/dev/null ||
  skip "the file system of $work has no user extended attributes"
setfacl -m u:nobody:r "$work/probe" 2>/dev/null || skip "the file system of $work has no ACLs"

# The creating call's mode and the result's, for plain and special bits.
for m in 600 640 644 444 4640 2750 1644 6777; do
  fresh_dir "$d" "$host"
  chmod "$m" "$d/jwc_temp.txt"
  (cd "$d" && exec strace -qq -o "$work/trace" -e trace=open,openat "$plexar" "${args[@]}" \
    >"$d.out" 2>"$d.err" </dev/null)
  status=$?
  want=$(printf '%04o' $((8#$m & 8#777)))
  created=$(sed -n 's/^open.*"temp\.txt", .*O_CREAT.*, \(0[0-7]*\)) = [0-9]*$/\1/p' "$work/trace")
  why=$(succeeded "$d" "$result")
  [ "$created" = 000 ] || why="$why; temp.txt created with mode ${created:-?}, not 000"
  [ "$(stat -c %04a "$d/jwc_temp.txt")" = "$want" ] ||
    why="$why; the result has mode $(stat -c %04a "$d/jwc_temp.txt"), not $want"
  verdict "host mode $m" "$why"
done

# Owner and group, run by root.
fresh_dir "$d" "$host"
chown 1234:5678 "$d/jwc_temp.txt"
chmod 640 "$d/jwc_temp.txt"
run_in "$d" "${args[@]}"
why=$(succeeded "$d" "$result")
[ "$(stat -c %u:%g "$d/jwc_temp.txt")" = 1234:5678 ] ||
  why="$why; owned by $(stat -c %u:%g "$d/jwc_temp.txt"), not 1234:5678"
verdict "owner and group kept" "$why"

# Extended attributes: a user one, and an ACL whose mask takes read from the
# group that the plain bits would give it; a file capability is dropped.
fresh_dir "$d" "$host"
chmod 640 "$d/jwc_temp.txt"
setfattr -n user.plexar.note -v "drawn by hand" "$d/jwc_temp.txt"
setfattr -n user.plexar.empty "$d/jwc_temp.txt"
setfacl -m u:nobody:r,g::-,m::r "$d/jwc_temp.txt"
setfattr -n security.capability -v 0sAQAAAgAgAAAAAAAAAAAAAAAAAAA= "$d/jwc_temp.txt"
getfattr -d -m '^user\.' --absolute-names "$d/jwc_temp.txt" | tail -n +2 >"$work/xattrs"
getfacl -cp "$d/jwc_temp.txt" >"$work/acl" 2>/dev/null
run_in "$d" "${args[@]}"
why=$(succeeded "$d" "$result")
cmp -s <(getfattr -d -m '^user\.' --absolute-names "$d/jwc_temp.txt" | tail -n +2) "$work/xattrs" ||
  why="$why; user attributes: $(getfattr -d -m '^user\.' "$d/jwc_temp.txt" 2>&1 | tr '\n' ' ')"
cmp -s <(getfacl -cp "$d/jwc_temp.txt" 2>/dev/null) "$work/acl" ||
  why="$why; the ACL is $(getfacl -cp "$d/jwc_temp.txt" 2>/dev/null | tr '\n' ' '), not $(tr '\n' ' ' <"$work/acl")"
getfattr -n security.capability "$d/jwc_temp.txt" >/dev/null 2>&1 && why="$why; the file capability was carried over"
verdict "extended attributes and ACL kept" "$why"

# A directory whose default ACL gives nobody read and write. The user
# nobody must be able to reach the directory, and a file made there the
# ordinary way is indeed open to it, or the checks below would show
# nothing.
nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
chmod 755 "$work"
acl_dir() {
  fresh_dir "$d" "$host"
  chmod 755 "$d"
  setfacl -d -m u:nobody:rw,u:daemon:rw "$d"
}
opens() { "${nobody[@]}" cat "$1" >/dev/null 2>&1; }
acl_dir
(umask 027 && printf 'x' >"$d/probe")
opens "$d/probe" || skip "the default ACL of $d does not open a new file to nobody"
rm -f "$d/probe"

# The host has no ACL of its own: neither has the result, and nobody cannot
# read it.
acl_dir
chmod 640 "$d/jwc_temp.txt"
run_in "$d" "${args[@]}"
why=$(succeeded "$d" "$result")
[ -z "$(getfacl -cps "$d/jwc_temp.txt" 2>/dev/null)" ] ||
  why="$why; the result has the ACL $(getfacl -cp "$d/jwc_temp.txt" 2>/dev/null | tr '\n' ' ')"
[ "$(stat -c %a "$d/jwc_temp.txt")" = 640 ] || why="$why; mode $(stat -c %a "$d/jwc_temp.txt"), not 640"
opens "$d/jwc_temp.txt" && why="$why; nobody can read the result"
verdict "a default ACL on the directory, none on the host" "$why"

# The host has an ACL of its own: the result has exactly that one, not the
# directory's entries beside it.
acl_dir
chmod 640 "$d/jwc_temp.txt"
setfacl -m u:bin:r "$d/jwc_temp.txt"
getfacl -cp "$d/jwc_temp.txt" >"$work/acl" 2>/dev/null
run_in "$d" "${args[@]}"
why=$(succeeded "$d" "$result")
cmp -s <(getfacl -cp "$d/jwc_temp.txt" 2>/dev/null) "$work/acl" ||
  why="$why; the ACL is $(getfacl -cp "$d/jwc_temp.txt" 2>/dev/null | tr '\n' ' '), not $(tr '\n' ' ' <"$work/acl")"
opens "$d/jwc_temp.txt" && why="$why; nobody can read the result"
verdict "a default ACL on the directory, another on the host" "$why"

# While plexar sets temp.txt up (held at its first fchmod, which comes
# right after the creation), nobody cannot open it either: an open file
# would stay readable whatever the bits become.
acl_dir
chmod 640 "$d/jwc_temp.txt"
(cd "$d" && exec strace -qq -o /dev/null -e trace=fchmod -e inject=fchmod:delay_enter=1000000:when=1 \
  "$plexar" "${args[@]}" >"$d.out" 2>"$d.err" </dev/null) &
pid=$!
for i in $(seq 500); do
  [ -e "$d/temp.txt" ] && break
  sleep 0.002
done
why=
[ -e "$d/temp.txt" ] || why="no temp.txt while plexar was held"
opens "$d/temp.txt" && why="$why; nobody could open temp.txt as it was made"
wait "$pid"
status=$?
why="$why$(succeeded "$d" "$result")"
verdict "a default ACL on the directory, temp.txt as it is made" "$why"

# While plexar gives temp.txt the host's owner and group (held at its
# first fchown) and then the host's ACL (held at its first fsetxattr),
# temp.txt is still open to nobody. The host is root's, of group 5678, mode
# 640; once with no ACL, where the group temp.txt is created with must not
# get the read that the host gives group 5678, once with an ACL that gives
# group 5678 nothing, which the bits 640 alone would give read. Each reader
# is one the host's file refuses; one that opened temp.txt meanwhile would
# read the drawing through it once it is written.
as_user() {  # as_user UID GID COMMAND...
  local u=$1 g=$2
  shift 2
  setpriv --reuid="$u" --regid="$g" --clear-groups "$@"
}
reader_gid=
reader_opens() {  # whether the reader can open temp.txt now
  local g=${reader_gid:-$(stat -c %g "$d/temp.txt" 2>/dev/null)}
  [ -e "$d/temp.txt" ] || { held_why="no temp.txt while plexar was held"; return; }
  as_user 65534 "$g" cat "$d/temp.txt" >/dev/null 2>&1 &&
    held_why="a user of group $g could open temp.txt ($(stat -c '%a %u:%g' "$d/temp.txt"))"
}
# Each row: the call plexar is held at, the host's ACL, the reader's group
# ("created": the group temp.txt is created with).
while read -r held_at host_acl reader_group; do
  fresh_dir "$d" "$host"
  chmod 755 "$d"
  chown 0:5678 "$d/jwc_temp.txt"
  chmod 640 "$d/jwc_temp.txt"
  [ "$host_acl" = - ] || setfacl -m "$host_acl" "$d/jwc_temp.txt"
  reader_gid=
  [ "$reader_group" = created ] || reader_gid=$reader_group
  label="temp.txt held at its first $held_at, host ACL $host_acl, a reader of group $reader_group"
  # The group temp.txt is created with is root's here, as the run is.
  if as_user 65534 "${reader_gid:-0}" cat "$d/jwc_temp.txt" >/dev/null 2>&1; then
    fail "$label: the reader can open the host's file, so the check shows nothing"
    continue
  fi
  held_why=
  traced "$held_at:1" reader_opens
  verdict "$label" "$held_why$(succeeded "$d" "$result")"
done <<'ROWS'
fchown - created
fsetxattr u:bin:r,g::-,m::r 5678
ROWS

# An ordinary user: the result is the user's, with the host's group only
# where the user is in it; the ACL and the attributes still come along.
fresh_dir "$d" "$host"
chmod 777 "$d"
chown 0:65534 "$d/jwc_temp.txt"
chmod 664 "$d/jwc_temp.txt"
setfattr -n user.plexar.note -v "kept" "$d/jwc_temp.txt"
(cd "$d" && exec setpriv --reuid=65534 --regid=65534 --clear-groups "$plexar" "${args[@]}" \
  >"$d.out" 2>"$d.err" </dev/null)
status=$?
why=$(succeeded "$d" "$result")
[ "$(stat -c %u:%g "$d/jwc_temp.txt")" = 65534:65534 ] ||
  why="$why; owned by $(stat -c %u:%g "$d/jwc_temp.txt"), not 65534:65534"
[ "$(stat -c %a "$d/jwc_temp.txt")" = 664 ] || why="$why; mode $(stat -c %a "$d/jwc_temp.txt")"
[ "$(getfattr --only-values -n user.plexar.note "$d/jwc_temp.txt" 2>/dev/null)" = kept ] ||
  why="$why; the user attribute is gone"
verdict "an ordinary user's run" "$why"

summary
