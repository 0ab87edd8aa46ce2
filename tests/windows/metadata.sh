#!/usr/bin/env bash
# What the result takes over from the host's file on Windows: its
# attributes (hidden, system, archive, read-only) and its security
# descriptor, read back by the helper as SDDL (owner, group, access list).
# Under Wine a file's access list is made from its Unix permission bits, so
# hosts of different bits give different descriptors; the result must have
# the host's. (Wine's way back, from an access list to bits, is its own: a
# descriptor read from bits 600 and given to a new file makes bits 750.
# What Windows programs see is the same descriptor.) The list that plexar
# gives the complete result is the host's, protected from the folder's
# inheritable entries, which Windows would otherwise add to it; Wine has no
# inheritance and no protection to show on the file itself (it rebuilds
# both lists from the bits), so the helper prints the list as plexar makes
# it. temp.txt is open to the user alone while it is written.
#
#   metadata.sh E2E_DIR HOLD PLEXAR [EMULATOR...]
set -u
. "$(dirname "$0")/../lib.sh"
. "$root/tests/windows/fixture.sh"
result=$fixture/expect.jwc_temp.txt

helper() { (cd "$dir" && "${emu[@]}" "$hold" "$@" </dev/null); }

# Attributes, with and without read-only.
for attrs in 0x20 0x22 0x24 0x26 0x21 0x27; do
  fresh "attrs$attrs"
  helper attrs jwc_temp.txt "${attrs#0x}" || fail "attributes $attrs: the helper cannot set them"
  want=$(helper attrs jwc_temp.txt)
  run
  why=$(succeeded "$dir" "$result")
  got=$(helper attrs jwc_temp.txt)
  [ "$got" = "$want" ] || why="$why; attributes $got, the host's were $want"
  verdict "attributes $want" "$why"
done

# Security descriptors: from the host's permission bits, and one set as an
# access list through the system.
for bits in 600 640 604 644 660; do
  fresh "bits$bits"
  chmod "$bits" "$dir/jwc_temp.txt"
  want=$(helper sd jwc_temp.txt)
  run
  why=$(succeeded "$dir" "$result")
  got=$(helper sd jwc_temp.txt)
  [ "$got" = "$want" ] || why="$why; security descriptor $got, the host's was $want"
  # The list given to the result: the host's entries, protected, with no
  # entry marked as inherited.
  given=$(helper access jwc_temp.txt)
  [ "$given" = "D:P${want#*D:}" ] || why="$why; the list given to the result is $given, not D:P${want#*D:}"
  verdict "security descriptor of a host with bits $bits" "$why"
done
fresh sddl
helper sd jwc_temp.txt "D:(A;;FA;;;OW)(A;;FR;;;BU)" || fail "the helper cannot set an access list"
want=$(helper sd jwc_temp.txt)
run
why=$(succeeded "$dir" "$result")
got=$(helper sd jwc_temp.txt)
[ "$got" = "$want" ] || why="$why; security descriptor $got, the host's was $want"
verdict "a security descriptor set as an access list" "$why"

# temp.txt while it is written is open to the user alone, whatever the
# host's list gives others: the host's list comes after its last write,
# just before the replacement. The list that plexar gives it at the
# creation names the user alone (the owner of the host's file here), with
# all access, protected. Under Wine a file's list shows in its Unix
# permission bits, and Wine gives a list of the user's own the bits of the
# user's group as well, so only others can be looked at there: a temp.txt
# still short of the result's size must give them nothing, for a host
# whose bits give them read and write.
fresh writing
owner=$(helper sd jwc_temp.txt | sed -n 's/^O:\([^G]*\)G:.*/\1/p')
given=$(helper writing)
why=
[ -n "$owner" ] && [ "$given" = "D:P(A;;FA;;;$owner)" ] || why="it is $given, not the user's ($owner) alone"
verdict "the list temp.txt is created with" "$why"
records_host "$work/big_host" 3000000
host=$work/big_host
args=(/x50 /y30 /m4 /n4)
fresh big-reference
run
whole=$(stat -c %s "$dir/jwc_temp.txt")
fresh big
chmod 666 "$dir/jwc_temp.txt"
(cd "$dir" && exec "${cmd[@]}" "${args[@]}" >"$dir.out" 2>"$dir.err" </dev/null) &
pid=$!
seen=0 open=
while running "$pid"; do
  read -r bits size < <(stat -c '%a %s' "$dir/temp.txt" 2>/dev/null) || continue
  [ "$size" -lt "$whole" ] || continue
  seen=$((seen + 1))
  [ $((8#$bits & 8#007)) -eq 0 ] || open="$open $bits"
done
wait "$pid"
status=$?
why=
[ "$status" -eq 0 ] || why="status $status"
[ "$seen" -gt 0 ] || why="$why; temp.txt was never seen while it was written"
[ -z "$open" ] || why="$why; temp.txt, while written, had the bits$(tr ' ' '\n' <<<"$open" | sort -u | tr '\n' ' ')"
verdict "temp.txt closed to others while it is written ($seen looks)" "$why"

summary
