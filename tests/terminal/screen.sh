#!/usr/bin/env bash
# The status line on a real terminal. Each case runs plexar in a detached
# tmux session of 80x25 cells whose screen is full of dots, and reads the
# screen back with capture-pane: the title from column 1, the label from
# column 50, the counter right-aligned from column 70, every other cell
# still a dot, messages directly behind the last status text, and the
# cursor shown again after the run; and on a Shift-JIS terminal the texts
# reach it unconverted.
#
#   screen.sh PLEXAR
set -u
. "$(dirname "$0")/../lib.sh"
here=$root/tests/terminal
plexar=$(abspath "$1")

. "$here/tmux.sh"

title="       $star$star$star  Plexar  $star$star$star"
label=$(printf '\343\203\225\343\202\241\343\202\244\343\203\253\350\250\230\351\214\262 ')
header=$'hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\nlg0\n#\n'

# start NAME OUT ARG...: a fresh session running plexar in $work/NAME,
# with the environment words in `launch` if any.
launch=
start() {
  local s=$1 out=$2
  shift 2
  start_case "$s" "$launch bash '$here/pane.sh' '$work/$s' '$out' '$plexar' $*"
}

# case_dir NAME: a fresh directory for the case; jwc_temp.txt from stdin
# unless stdin is empty.
case_dir() {
  mkdir -p "$work/$1"
  local text
  text=$(cat; echo .)
  text=${text%.}
  [ -n "$text" ] && printf '%s' "$text" >"$work/$1/jwc_temp.txt"
  return 0
}

# check STATUS CURSOR_X,CURSOR_Y ROW...: the run has ended with STATUS,
# the cursor is visible at the 0-based place given, rows 1 ... 24 hold the
# ROWs given and dots below them.
check() {
  local want_status=$1 want_xy=$2
  shift 2
  screen_is "$case_name" "$want_status" "$want_xy" 80 "$@"
}

# How wide this terminal shows the star, which is of ambiguous width: one
# column in most UTF-8 terminals, two in East Asian ones. The title's
# length follows from it; the label and the counter have fixed columns.
star_width
tw=$((17 + 6 * sw))  # seven spaces, six stars, "  Plexar  "
echo "the terminal shows the star $sw column(s) wide: the title covers columns 1 to $tw"
before_label="$title$(dots $((49 - tw)))"
row1() { printf '%s%s%s%s%s' "$before_label" "$label" "$(dots 7)" "$1" "$(dots $((11 - ${#1})))"; }

# The README's worked example: counters 0 to 4.
case_dir typical <"$root/examples/jwc_temp.txt"
start typical - $(cat "$root/examples/args")
check 0 73,0 "$(row1 '   4')"
tally

# 10001 body tokens: the last counter, 10000, takes columns 70 to 74, and
# is shown even when the terminal's redraws were held back.
{ printf '%s' "$header"; yes ly1 | head -n 10001; } | case_dir five_digits
start five_digits -
check 0 74,0 "$(row1 10000)"
tally

# No body token: title and label only, the cursor behind the label.
printf '%s' "$header" | case_dir empty_body
start empty_body -
check 0 62,0 "$before_label$label$(dots 18)"
tally

# No jwc_temp.txt: the message directly behind the title; its line end
# takes the cursor to the start of row 2, where standard error names the
# cause, and then to row 3.
case_dir missing_input </dev/null
start missing_input -
cause="plexar: jwc_temp.txt: cannot open: No such file or directory"
check 1 0,2 "${title}File not open$(dots $((80 - tw - 13)))" "$cause$(dots $((80 - ${#cause})))"
tally

# A fault in the body, on standard error: behind the last counter, which
# must be on the screen first. The message runs on into row 2.
case_dir fault <"$root/tests/e2e/nan_coordinate/jwc_temp.txt"
start fault - $(cat "$root/tests/e2e/nan_coordinate/args")
check 1 0,2 "$before_label$label$(dots 7)   1Floatin" "g point error: Domain.$(dots 58)"
tally

# Standard output to a file, standard error still the terminal: the screen
# is left alone, and the file gets the Shift-JIS texts without any code.
case_dir to_file <"$root/examples/jwc_temp.txt"
start to_file "$work/to_file/out" $(cat "$root/examples/args")
check 0 79,24
cmp -s "$root/examples/expect.stdout" "$work/to_file/out" ||
  fail "the file differs from examples/expect.stdout: $(od -c "$work/to_file/out" | head -5)"
tally

# Ctrl-C in a long body (a sparse file of NUL tokens) while the cursor is
# hidden: the program ends by the interrupt, with the cursor shown again.
printf '%s' "$header" | case_dir interrupt
truncate -s 32G "$work/interrupt/jwc_temp.txt"
sparse=$?
start interrupt -
[ $sparse = 0 ] || fail "no sparse file of 32 GB here"
shown=
for _ in $(seq 600); do
  if [[ $(t capture-pane -p -t interrupt -S 0 -E 0) == "$before_label$label"* ]]; then
    shown=1
    break
  fi
  sleep 0.1
done
if [ -z "$shown" ]; then
  fail "the label did not appear"
else
  cursor_is interrupt 0 || fail "the cursor is not hidden while the job runs"
  t send-keys -t interrupt C-c
  if ! await_done interrupt; then
    fail "plexar did not end on Ctrl-C"
  else
    [ "$status" = 130 ] || fail "exit status $status, expected 130 (ended by SIGINT)"
    cursor_is interrupt 1 || fail "the cursor is hidden after Ctrl-C"
  fi
fi
tally

# A Shift-JIS terminal: the texts reach it as they are, read from the
# bytes the pane receives (tmux itself shows them as UTF-8).
case_begin sjis_terminal
mkdir -p "$work/loc"
localedef -c -f SHIFT_JIS -i ja_JP "$work/loc/ja_JP.SJIS" >/dev/null 2>&1
if [ "$(LOCPATH=$work/loc LC_ALL=ja_JP.SJIS locale charmap 2>/dev/null)" != SHIFT_JIS ]; then
  case_skip "no Shift-JIS locale can be made (localedef, package locales)"
else
  case_dir sjis_terminal <"$root/examples/jwc_temp.txt"
  launch="env PANE_GATE='$work/sock' LOCPATH='$work/loc' LC_ALL=ja_JP.SJIS"
  start sjis_terminal - $(cat "$root/examples/args")
  launch=
  t pipe-pane -o -t sjis_terminal "cat >'$work/raw'"
  t wait-for -S go
  if ! await_done sjis_terminal; then
    fail "plexar did not end"
  else
    [ "$status" = 0 ] || fail "exit status $status, expected 0"
    cursor_is sjis_terminal 1 || fail "the cursor is hidden after the run"
    # The pane's bytes are all in the file once pane.sh's mark is.
    for _ in $(seq 100); do
      LC_ALL=C grep -qa 'DONE ' "$work/raw" && break
      sleep 0.1
    done
    sjis_title=$(printf '\033[1;1H       \201\231\201\231\201\231  Plexar  \201\231\201\231\201\231')
    sjis_label=$(printf '\033[1;50H\203\164\203\100\203\103\203\213\213\114\230\136 ')
    LC_ALL=C grep -qaF "$sjis_title" "$work/raw" || fail "no Shift-JIS title at (1, 1)"
    LC_ALL=C grep -qaF "$sjis_label" "$work/raw" || fail "no Shift-JIS label at (50, 1)"
    ! LC_ALL=C grep -qaF "$star" "$work/raw" || fail "UTF-8 reached the Shift-JIS terminal"
  fi
  tally
fi

summary
