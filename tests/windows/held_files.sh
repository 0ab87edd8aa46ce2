#!/usr/bin/env bash
# A file held for a moment is waited for, not failed. The helper holds a
# file the way a virus scanner, an indexer or a preview pane does (open for
# reading, sharing only reads) or locks it outright, from the start of the
# run: held for 1.5 s, plexar.exe waits and ends with status 0 and the
# complete result; held for a minute, it gives up after 10 s of waiting,
# within 15 s in all, with the cause on standard error and the host's file
# untouched (255 with the result in temp.txt, or 1 when jwc_temp.txt could
# not even be opened). A stale temp.txt held for 1.5 s is waited for too,
# and so is one held by a program that shares its deletion, whose name
# stays taken after it has been deleted.
#
#   held_files.sh E2E_DIR HOLD PLEXAR [EMULATOR...]
set -u
. "$(dirname "$0")/../lib.sh"
. "$root/tests/windows/fixture.sh"

result=$fixture/expect.jwc_temp.txt

# waited_for MODE FILE LABEL: FILE held in the way MODE for 1.5 s from the
# start of the run is waited for, and the run succeeds.
waited_for() {
  if held "$1" "$2" 1500; then
    run
    echo "$3: status $status after $took ms"
    why=$(succeeded "$dir" "$result")
    [ "$took" -ge 1000 ] || why="$why; done after $took ms, while $2 was still held"
    verdict "$3" "$why"
    wait "$holder"
  fi
}

for mode in scan lock deletable; do
  fresh "$mode-short"
  waited_for "$mode" jwc_temp.txt "$mode, held for 1.5 s"

  # Held for a minute: given up in time, the host's file untouched.
  fresh "$mode-long"
  if held "$mode" jwc_temp.txt 60000; then
    run
    echo "$mode, held for a minute: status $status after $took ms"
    if [ "$mode" != lock ]; then
      # Read alongside the scanner or the program that shares deletion;
      # only the replacement has to wait.
      why=$(ended_with "$dir" 255 "" \
        "plexar: cannot replace jwc_temp.txt with temp.txt: Access denied; the result is in temp.txt")
      cmp -s "$dir/temp.txt" "$result" || why="$why; temp.txt is not the complete result"
    else
      why=$(ended_with "$dir" 1 "File not open" "plexar: jwc_temp.txt: cannot open: Sharing violation")
      [ -e "$dir/temp.txt" ] && why="$why; temp.txt made"
    fi
    cmp -s "$dir/jwc_temp.txt" "$fixture/jwc_temp.txt" || why="$why; jwc_temp.txt changed"
    [ "$took" -ge 9500 ] && [ "$took" -lt 15000 ] || why="$why; gave up after $took ms"
    verdict "$mode, held for a minute" "$why"
    released jwc_temp.txt
  fi
done

# A stale temp.txt held for 1.5 s: its removal waits for a scanner. A
# program that shares the file's deletion lets it be deleted at once, but
# the name stays taken until that program closes the file; the creation
# waits for that. Held for a minute in that way, it is given up after 10 s
# of waiting, with the cause and the host's file untouched.
for mode in scan deletable; do
  fresh "stale-$mode"
  printf 'stale\r\n' >"$dir/temp.txt"
  waited_for "$mode" temp.txt "a stale temp.txt, $mode, held for 1.5 s"
done
fresh deletable-long
printf 'stale\r\n' >"$dir/temp.txt"
if held deletable temp.txt 60000; then
  run
  echo "stale temp.txt held sharing its deletion for a minute: status $status after $took ms"
  why=$(ended_with "$dir" 1 "File not open" "plexar: temp.txt: cannot create: File exists")
  cmp -s "$dir/jwc_temp.txt" "$fixture/jwc_temp.txt" || why="$why; jwc_temp.txt changed"
  [ "$took" -ge 9500 ] && [ "$took" -lt 15000 ] || why="$why; gave up after $took ms"
  verdict "a stale temp.txt held sharing its deletion for a minute" "$why"
  released temp.txt
fi

summary
