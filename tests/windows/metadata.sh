#!/usr/bin/env bash
# What the result takes over from the host's file on Windows: its
# attributes (hidden, system, archive, read-only) and its security
# descriptor, read back by the helper as SDDL (owner, group, access list).
# Under Wine a file's access list is made from its Unix permission bits, so
# hosts of different bits give different descriptors; the result must have
# the host's. (Wine's way back, from an access list to bits, is its own: a
# descriptor read from bits 600 and given to a new file makes bits 750.
# What Windows programs see is the same descriptor.) The list that plexar
# gives at the creation is the host's, protected from the folder's
# inheritable entries, which Windows would otherwise add to it; Wine has no
# inheritance and no protection to show on the file itself (it rebuilds
# both lists from the bits), so the helper prints the list as plexar makes
# it.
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
  # The list given at the creation: the host's entries, protected, with no
  # entry marked as inherited.
  given=$(helper access jwc_temp.txt)
  [ "$given" = "D:P${want#*D:}" ] || why="$why; the list given at the creation is $given, not D:P${want#*D:}"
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

summary
