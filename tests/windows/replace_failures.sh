#!/usr/bin/env bash
# What other programs on a Windows machine do to the exchange files, and how
# plexar.exe answers: the host's jwc_temp.txt is never damaged, and the exit
# status says what happened (255: the replacement failed; 1: a file could
# not be opened).
#
#   replace_failures.sh E2E_DIR HOLD PLEXAR [EMULATOR...]
#
# HOLD is the helper that opens, locks or marks jwc_temp.txt from outside.
set -u
. "$(dirname "$0")/../lib.sh"
. "$root/tests/windows/fixture.sh"

title=$(printf '       \x81\x99\x81\x99\x81\x99  Plexar  \x81\x99\x81\x99\x81\x99')
label=$(printf '\x83\x74\x83\x40\x83\x43\x83\x8B\x8B\x4C\x98\x5E ')

# expect CASE STATUS STDOUT_FILE CAUSE: status, output, CAUSE as the whole of
# standard error (the line naming the reason), and the host's file intact
expect() {
  local c=$1
  if [ "$status" -eq "$2" ]; then pass; else fail "$c: exit status $status, expected $2"; fi
  if cmp -s "$3" "$dir.out"; then pass; else fail "$c: stdout: $(od -c "$dir.out" | head -4)"; fi
  if cmp -s "$dir.err" <(printf '%s\n' "$4"); then pass; else fail "$c: stderr: \"$(head -c 200 "$dir.err")\""; fi
  if cmp -s "$fixture/jwc_temp.txt" "$dir/jwc_temp.txt"; then pass; else fail "$c: jwc_temp.txt changed"; fi
}
# held_released CASE: the helper that held jwc_temp.txt is let go, and must
# end well.
held_released() {
  released jwc_temp.txt
  local s=$?
  if [ "$s" -eq 0 ]; then pass; else fail "$1: the helper ended with status $s"; fi
}

printf '%s%s' "$title" "$label" >"$work/not_created.stdout"
printf 'File not open\n' >>"$work/not_created.stdout"
printf '%sFile not open\n' "$title" >"$work/not_opened.stdout"

# A viewer has jwc_temp.txt open: the result cannot take its place. It stays
# whole in temp.txt, after 10 s of waiting for the viewer to let go.
fresh viewer
if held open jwc_temp.txt; then
  run
  expect viewer 255 "$fixture/expect.stdout" \
    "plexar: cannot replace jwc_temp.txt with temp.txt: Access denied; the result is in temp.txt"
  if cmp -s "$fixture/expect.jwc_temp.txt" "$dir/temp.txt"; then pass; else fail "viewer: temp.txt is not the result"; fi
  held_released viewer
fi

# The host's file is read-only: it is replaced as on POSIX, and the result
# is read-only in its turn.
fresh readonly
(cd "$dir" && "${emu[@]}" "$hold" readonly jwc_temp.txt </dev/null) || fail "readonly: the helper failed"
run
if [ "$status" -eq 0 ]; then pass; else fail "readonly: exit status $status, expected 0"; fi
if cmp -s "$fixture/expect.jwc_temp.txt" "$dir/jwc_temp.txt"; then pass; else fail "readonly: jwc_temp.txt is not the result"; fi
if (cd "$dir" && "${emu[@]}" "$hold" isreadonly jwc_temp.txt </dev/null); then pass; else fail "readonly: the result is not read-only"; fi

# Another program holds jwc_temp.txt without sharing it: it cannot be read,
# after 10 s of waiting.
fresh locked
if held lock jwc_temp.txt; then
  run
  expect locked 1 "$work/not_opened.stdout" "plexar: jwc_temp.txt: cannot open: Sharing violation"
  if [ ! -e "$dir/temp.txt" ]; then pass; else fail "locked: temp.txt was made"; fi
  held_released locked
fi

# A directory named temp.txt cannot be replaced by the output file.
fresh temp_dir
mkdir "$dir/temp.txt"
touch "$dir/temp.txt/inside"
run
expect temp_dir 1 "$work/not_created.stdout" "plexar: temp.txt: cannot remove: it is a directory"
if [ -e "$dir/temp.txt/inside" ]; then pass; else fail "temp_dir: the directory was touched"; fi

# jwc_temp.txt is a directory: it is refused at once.
dir=$work/input_dir
mkdir -p "$dir/jwc_temp.txt"
run
if [ "$status" -eq 1 ]; then pass; else fail "input_dir: exit status $status, expected 1"; fi
if cmp -s "$work/not_opened.stdout" "$dir.out"; then pass; else fail "input_dir: stdout: $(od -c "$dir.out" | head -4)"; fi
if [ "$(cat "$dir.err")" = "plexar: jwc_temp.txt: cannot open: not a regular file" ]; then pass; else
  fail "input_dir: stderr: \"$(head -c 200 "$dir.err")\""; fi
if [ ! -e "$dir/temp.txt" ]; then pass; else fail "input_dir: temp.txt was made"; fi

# jwc_temp.txt and temp.txt one file (a link from jwc_temp.txt to temp.txt,
# or two hard links, made on the Unix side): refused before anything is
# removed, the drawing in temp.txt kept.
for link in "ln -s" ln; do
  dir=$work/same_file_${link// /}
  mkdir -p "$dir"
  cp "$fixture/jwc_temp.txt" "$dir/temp.txt"
  (cd "$dir" && $link temp.txt jwc_temp.txt)
  run
  c="one file by $link"
  if [ "$status" -eq 1 ]; then pass; else fail "$c: exit status $status, expected 1"; fi
  if grep -q 'File not open$' "$dir.out"; then pass; else fail "$c: no \"File not open\""; fi
  if [ "$(cat "$dir.err")" = "plexar: temp.txt: cannot create: it is jwc_temp.txt itself, under another name" ]; then
    pass; else fail "$c: stderr: \"$(head -c 200 "$dir.err")\""; fi
  if cmp -s "$fixture/jwc_temp.txt" "$dir/temp.txt"; then pass; else fail "$c: the drawing in temp.txt is gone"; fi
done

# jwc_temp.txt reaching the drawing only by way of the name temp.txt (links
# made on the Unix side): refused before anything is removed, every link
# and the drawing kept. Wine shows a Unix link as the file or folder it
# points to, with no reparse point to follow (FSCTL_GET_REPARSE_POINT says
# there is none), so the Windows side sees temp.txt as the host's file
# itself, or as a folder that cannot be removed; and Wine can make no
# symbolic link or junction of its own (CreateSymbolicLinkW does nothing,
# FSCTL_SET_REPARSE_POINT is not supported). The walk through reparse
# points runs here over plain folders only.
for chain in file folder; do
  dir=$work/chain_$chain
  mkdir -p "$dir" "$work/outside"
  cp "$fixture/jwc_temp.txt" "$work/outside/X"
  case $chain in
    file)
      (cd "$dir" && ln -s temp.txt jwc_temp.txt && ln -s ../outside/X temp.txt)
      want="plexar: temp.txt: cannot create: it is jwc_temp.txt itself, under another name"
      first=temp.txt ;;
    *)
      (cd "$dir" && ln -s temp.txt/X jwc_temp.txt && ln -s ../outside temp.txt)
      want="plexar: temp.txt: cannot remove: it is a directory"
      first=temp.txt/X ;;
  esac
  run
  c="jwc_temp.txt -> $first by way of the link temp.txt"
  if [ "$status" -eq 1 ]; then pass; else fail "$c: exit status $status, expected 1"; fi
  if grep -q 'File not open$' "$dir.out"; then pass; else fail "$c: no \"File not open\""; fi
  if [ "$(cat "$dir.err")" = "$want" ]; then pass; else fail "$c: stderr: \"$(head -c 200 "$dir.err")\""; fi
  if [ "$(readlink "$dir/jwc_temp.txt")" = "$first" ] && [ -L "$dir/temp.txt" ]; then pass; else
    fail "$c: a link was removed"; fi
  if cmp -s "$fixture/jwc_temp.txt" "$work/outside/X"; then pass; else fail "$c: the drawing changed"; fi
  rm -rf "$work/outside"
done

# A read-only temp.txt left by an earlier run is removed, not obeyed.
fresh stale
printf 'stale\r\n' >"$dir/temp.txt"
(cd "$dir" && "${emu[@]}" "$hold" readonly temp.txt </dev/null) || fail "stale: the helper failed"
run
if [ "$status" -eq 0 ]; then pass; else fail "stale: exit status $status, expected 0"; fi
if [ ! -s "$dir.err" ]; then pass; else fail "stale: stderr: $(head -c 200 "$dir.err")"; fi
if cmp -s "$fixture/expect.jwc_temp.txt" "$dir/jwc_temp.txt"; then pass; else fail "stale: jwc_temp.txt is not the result"; fi
if [ ! -e "$dir/temp.txt" ]; then pass; else fail "stale: temp.txt remains"; fi

summary
