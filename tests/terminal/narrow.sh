#!/usr/bin/env bash
# The status line on terminals narrower than it: each field is clipped at
# the right edge, a double-width character that does not fit whole is left
# out, and nothing is ever written into row 2. Each case runs plexar in a
# detached tmux session of W x 25 cells whose screen is full of dots, and
# reads the screen back with capture-pane.
#
#   narrow.sh PLEXAR
set -u
. "$(dirname "$0")/../lib.sh"
here=$root/tests/terminal
plexar=$(abspath "$1")

. "$here/tmux.sh"

# How wide this terminal draws the star (ambiguous width: one column in
# most UTF-8 terminals, two in East Asian ones). plexar counts it as two,
# as Shift-JIS has it, so that it never wraps on either kind.
star_width

# The title and the label, character by character, each behind the number
# of columns plexar gives it (its length in Shift-JIS bytes).
title=('1 ' '1 ' '1 ' '1 ' '1 ' '1 ' '1 ' "2$star" "2$star" "2$star" '1 ' '1 '
  1P 1l 1e 1x 1a 1r '1 ' '1 ' "2$star" "2$star" "2$star")
label=()
for ch in $(printf '\343\203\225 \343\202\241 \343\202\244 \343\203\253 \350\250\230 \351\214\262'); do
  label+=("2$ch")
done
label+=('1 ')

# expect_row1 WIDTH COUNTER: what row 1 shows on a terminal WIDTH columns
# wide after the run, with COUNTER ("%4d") the last count drawn, or "" when
# the body has no token; sets `row` and `cursor` (0-based column behind
# the last character drawn).
expect_row1() {
  local width=$1 counter=$2 c
  local -a cells
  for ((c = 0; c < width; c++)); do cells[c]=.; done
  cursor=
  # field COL UNIT...: plexar's column runs on by its count, the screen's
  # by the terminal's; a character that does not fit whole ends the field.
  field() {
    local col=$1 at=$1 u ch w s
    shift
    for u in "$@"; do
      w=${u:0:1} ch=${u:1}
      ((col + w - 1 <= width)) || break
      s=$w
      [ "$ch" = "$star" ] && s=$sw
      cells[at - 1]=$ch
      ((s == 2)) && cells[at]=
      col=$((col + w)) at=$((at + s))
      cursor=$((at - 1))
    done
  }
  field 1 "${title[@]}"
  field 50 "${label[@]}"
  # A count that does not fit whole is not cut: its field's visible part
  # is blanked.
  local shown=$counter
  if [ -n "$counter" ] && ((69 + ${#counter} > width)) && ((width >= 70)); then
    shown=$(printf '%*s' $((width - 69)) '')
  fi
  local digits=()
  for ((c = 0; c < ${#shown}; c++)); do digits+=("1${shown:c:1}"); done
  [ -n "$shown" ] && field 70 "${digits[@]}"
  row=
  for ((c = 0; c < width; c++)); do row+=${cells[c]}; done
}

# run_case NAME WIDTH INPUT STATUS ROW1 ROW2 ARG...: plexar on INPUT (a
# jwc_temp.txt) in a fresh pane WIDTH columns wide; the run must end with
# STATUS, the screen show ROW1 and ROW2 over rows of dots, and the cursor
# be shown at `cursor` on the row given in `cursor_row` (or in the last
# column, where the terminal keeps it after the last one is written).
run_case() {
  case_begin "$1"
  local name=$1
  local width=$2 input=$3 want_status=$4 want1=$5 want2=$6
  shift 6
  mkdir -p "$work/$name"
  cp "$input" "$work/$name/jwc_temp.txt"
  t new-session -d -s "$name" -x "$width" -y 25 \
    "bash '$here/pane.sh' '$work/$name' - '$plexar' $*"
  ((cursor < width)) || cursor=$((width - 1))
  screen_is "$name" "$want_status" "$cursor,$cursor_row" "$width" "$want1" "$want2"
  t kill-session -t "$case_name" >/dev/null 2>&1
  case_end
}

example=$root/examples/jwc_temp.txt
mapfile -t example_args <"$root/examples/args"
{
  printf 'hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\nlg0\n#\n'
  yes ly1 | head -n 10001
} >"$work/five_digits.txt"

# The README's example (counters 0 to 4) on every width where a field
# starts, ends or is cut: 20 to 25 cut the title before, inside and behind
# a star; 49 to 62 the label; 69 to 73 the counter; 80 shows all of it.
for width in 20 24 25 28 29 40 49 50 51 60 61 62 69 70 72 73 80; do
  expect_row1 "$width" '   4'
  cursor_row=0
  run_case "example_$width" "$width" "$example" 0 "$row" "$(dots "$width")" "${example_args[@]}"
done

# 10001 tokens: the last counter, 10000, takes columns 70 to 74; on 73
# columns it does not fit whole and its field is blanked, on 74 it just fits.
for width in 73 74 75; do
  expect_row1 "$width" 10000
  cursor_row=0
  run_case "five_digits_$width" "$width" "$work/five_digits.txt" 0 "$row" "$(dots "$width")"
done

# A fault in the body on 69 columns: no counter fits, so the message lands
# directly behind the label and runs on into row 2, as messages do.
nan=$root/tests/e2e/nan_coordinate
mapfile -t nan_args <"$nan/args"
expect_row1 69 ''
msg="Floating point error: Domain."
row="${row:0:${#row}-7}${msg:0:7}"
cursor=0 cursor_row=2
run_case fault_69 69 "$nan/jwc_temp.txt" 1 "$row" "${msg:7}$(dots $((69 - ${#msg} + 7)))" "${nan_args[@]}"

summary
