#!/usr/bin/env bash
# The status line in a Windows console whose window is narrower than its
# buffer, scrolled sideways or down, or narrower than the status line: the
# fields start at the columns of the buffer's row, on the window's top row,
# are clipped to what the window shows, and nothing is written into the
# next row. plexar.exe runs in Wine's console inside a tmux pane, through
# plexar_console_frame, which sets the buffer and the window up and reads
# every cell back afterwards.
#
#   console_window.sh FRAME_EXE PLEXAR_EXE [EMULATOR...]
#
# Wine's console gives every character one cell, double-width ones too (a
# Windows console gives those two); the expected rows below are the cells
# as Wine has them, while plexar counts two columns for each such character
# whatever the console does.
set -u
. "$(dirname "$0")/../lib.sh"
here=$root/tests/windows
frame=$(abspath "$1")
exe=$(abspath "$2")
shift 2
emu=("$@")
. "$root/tests/terminal/tmux.sh"
title="       $star$star$star  Plexar  $star$star$star"  # 23 cells in Wine
label=$(printf '\343\203\225\343\202\241\343\202\244\343\203\253\350\250\230\351\214\262 ')
label5=$(printf '\343\203\225\343\202\241\343\202\244\343\203\253\350\250\230')
label6=$(printf '\343\203\225\343\202\241\343\202\244\343\203\253\350\250\230\351\214\262')
before_label="$title$(dots 26)"  # the label starts in column 50
before_counter="$before_label$label$(dots 13)"  # the counter in column 70

mapfile -t example_args <"$root/examples/args"
{
  printf 'hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\nlg0\n#\n'
  yes ly1 | head -n 10001
} >"$work/five_digits.txt"

# run_case NAME INPUT "COLS ROWS LEFT TOP WIDTH HEIGHT" TOP_ROW STATUS CURSOR WINDOW ROW
# ARG...: plexar.exe on INPUT in a buffer of COLS x ROWS dots seen through
# the window given; afterwards the exit status is STATUS, the cursor is
# shown at CURSOR ("X Y"), the window is at WINDOW ("LEFT TOP RIGHT
# BOTTOM"), buffer row TOP_ROW (0-based) holds ROW and every other row is
# dots.
run_case() {
  local name=$1 input=$2 geometry=$3 top_row=$4 status=$5 cursor=$6 window=$7 row=$8
  shift 8
  local dir=$work/$name cols rows
  read -r cols rows _ <<<"$geometry"
  mkdir -p "$dir"
  cp "$input" "$dir/jwc_temp.txt"
  {
    echo "status $status"
    echo "cursor $cursor shown"
    echo "window $window"
    local y
    for ((y = 0; y < rows; y++)); do
      if [ "$y" = "$top_row" ]; then echo "$row"; else dots "$cols"; echo; fi
    done
  } >"$work/$name.want"
  t new-session -d -s "$name" -x 80 -y 25 \
    "cd '$dir' && ${emu[*]} '$frame' result $geometry '$exe' $*; sleep 3600"
  local n
  for n in $(seq 600); do
    [ -f "$dir/result" ] && break
    sleep 0.1
  done
  if [ ! -f "$dir/result" ]; then
    fail "$name: no result from the console (screen: $(t capture-pane -p -t "$name" | head -3))"
  elif diff "$work/$name.want" "$dir/result" >"$work/diff"; then
    pass
  else
    fail "$name: the console differs (< expected, > found):"
    cat "$work/diff"
  fi
  t kill-session -t "$name" >/dev/null 2>&1
}

example=$root/examples/jwc_temp.txt

# Window and buffer of 80 columns: every field whole.
run_case full "$example" "80 25 0 0 80 25" 0 0 "73 0" "0 0 79 24" \
  "$before_counter   4$(dots 7)" "${example_args[@]}"

# 60 columns of an 80-column buffer, scrolled 20 to the right: the title
# starts at the buffer's column 1 (the window follows it back), the label
# is cut behind its fifth character, the counter is not shown; the window
# is never pushed sideways again, and row 2 stays as it was.
run_case scrolled "$example" "80 25 20 0 60 25" 0 0 "54 0" "0 0 59 24" \
  "$before_label$label5$(dots 26)" "${example_args[@]}"

# 62 of 80 columns: one column fewer than the window, so that writing the
# last visible cell does not scroll it; the label loses its space.
run_case window_62 "$example" "80 25 0 0 62 25" 0 0 "55 0" "0 0 61 24" \
  "$before_label$label6$(dots 25)" "${example_args[@]}"

# 45 of 80 columns, as Wine's own console window opens for Japanese: the
# title alone.
run_case window_45 "$example" "80 25 0 0 45 25" 0 0 "23 0" "0 0 44 24" \
  "$title$(dots 57)" "${example_args[@]}"

# The window further down the buffer: the status line is on its top row,
# not on the buffer's first.
run_case lower "$example" "80 60 0 30 80 25" 30 0 "73 30" "0 30 79 54" \
  "$before_counter   4$(dots 7)" "${example_args[@]}"

# Buffer and window of 73 and 72 columns: the five-digit counter 10000
# does not fit whole, so its field is blanked rather than cut to a number it
# is not; the counter of the example keeps its three leading spaces.
run_case five_digits_73 "$work/five_digits.txt" "73 25 0 0 73 25" 0 0 "0 1" "0 0 72 24" \
  "${before_counter}    "
run_case counter_72 "$example" "72 25 0 0 72 25" 0 0 "0 1" "0 0 71 24" \
  "$before_counter   " "${example_args[@]}"

summary
