#!/usr/bin/env bash
# Truncation sweep: the sample exchange file cut at every byte length, each
# cut run with the sample's arguments. Every run ends with status 0, 1 or
# 255, never a crash, with nothing on standard error but a floating-point
# message; status 1 leaves the host's file as it was, and status 0 leaves a
# complete result: the full result's header and closing lines, and between
# them copies that agree with the full result's up to the last record, the
# one the cut may have shortened.
#
#   truncation.sh EXAMPLE_DIR PLEXAR
set -u
. "$(dirname "$0")/lib.sh"
example=$(abspath "$1")
cmd=(timeout 20 "$(abspath "$2")")
mapfile -t args <"$example/args"
full=$example/expect.jwc_temp.txt
size=$(wc -c <"$example/jwc_temp.txt")

# The full result: header up to its "#" line, body, four closing lines.
head_lines=$(grep -n -m1 -x $'#\r' "$full" | cut -d: -f1)
total=$(wc -l <"$full")
head -n "$head_lines" "$full" >"$work/full.head"
tail -n 4 "$full" >"$work/full.tail"
sed -n "$((head_lines + 1)),$((total - 4))p" "$full" >"$work/full.body"
# The most lines one record becomes: one copy per cell but the origin.
m=0 nn=0
for a in "${args[@]}"; do
  case $a in /m*) m=${a#/m} ;; /n*) nn=${a#/n} ;; esac
done
copies=$(((m + 1) * (nn + 1) - 1))

d=$work/run
declare -A seen
for ((n = 0; n <= size; n++)); do
  rm -rf "$d"
  mkdir "$d"
  head -c "$n" "$example/jwc_temp.txt" >"$d/jwc_temp.txt"
  cp "$d/jwc_temp.txt" "$work/host"
  run_in "$d" "${args[@]}"
  seen[$status]=$((${seen[$status]:-0} + 1))
  why=
  case $status in
    0 | 1 | 255) ;;
    *) why="status $status" ;;
  esac
  if [ -s "$d.err" ] && ! grep -q '^Floating point error: [A-Za-z 0-9]*\.$' "$d.err"; then
    why="$why; stderr: $(head -c 300 "$d.err")"
  fi
  if [ "$status" -eq 1 ] && [ ! -s "$d.err" ] &&
     ! grep -qE '(No separator line|File not read|Out of memory)$' "$d.out"; then
    why="$why; status 1 without a message"
  fi
  if [ "$status" -ne 0 ]; then
    cmp -s "$d/jwc_temp.txt" "$work/host" || why="$why; jwc_temp.txt is not the host's"
    if [ -e "$d/temp.txt" ] && [ "$status" -eq 1 ] && [ ! -s "$d.err" ]; then
      why="$why; temp.txt left behind"
    fi
  fi
  if [ "$status" -eq 0 ]; then
    r=$d/jwc_temp.txt
    lines=$(wc -l <"$r")
    [ -e "$d/temp.txt" ] && why="$why; temp.txt left behind"
    [ "$(tail -c 2 "$r" | od -An -c | tr -d ' ')" = '\r\n' ] || why="$why; no CR LF at the end"
    cmp -s <(head -n "$head_lines" "$r") "$work/full.head" || why="$why; not the full result's header"
    cmp -s <(tail -n 4 "$r") "$work/full.tail" || why="$why; not the full result's closing lines"
    body=$((lines - head_lines - 4))
    keep=$((body > copies ? body - copies : 0))
    cmp -s <(head -n "$((head_lines + keep))" "$r" | tail -n +"$((head_lines + 1))") \
           <(head -n "$keep" "$work/full.body") || why="$why; the copies disagree with the full result's"
    [ "$n" -eq "$size" ] && ! cmp -s "$r" "$full" && why="$why; the whole file does not give the full result"
  fi
  verdict "cut at $n bytes" "$why"
done
for s in "${!seen[@]}"; do echo "status $s: ${seen[$s]} cuts"; done

summary
