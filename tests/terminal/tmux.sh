# shellcheck shell=bash
# The terminal the status-line tests draw on: a tmux server of their own.
# Source it after tests/lib.sh; it skips when tmux or a UTF-8 locale is
# missing, and gives:
#   t ARGS...          tmux, on this script's own server and configuration
#   dots N             N dots: what the cells plexar must leave alone show
#   star               the title's star in UTF-8
#   await_done NAME    waits (a minute at most, against a hang) until the
#                      pane NAME shows what pane.sh writes when plexar has
#                      ended, and sets status; false if it never does
#   start_case NAME COMMAND
#                      begins the case NAME (case_begin) and a session of
#                      that name, 80 x 25 cells, running COMMAND
#   example_case NAME COMMAND
#                      the same, with a directory $work/NAME made first,
#                      holding the worked example's jwc_temp.txt
#   tally              ends the case that start_case began, and its session
#   star_width         sets sw to how many columns this terminal gives the
#                      star (1 or 2: its width is ambiguous), or fails the
#                      script
#   cursor_flag_is NAME FLAG
#                      true when tmux has the cursor of the pane NAME shown
#                      (FLAG 1) or hidden (0)
#   cursor_is NAME FLAG
#                      the same, once tmux has read what plexar wrote:
#                      waited for, 2 s at most
#   screen_is NAME STATUS X,Y WIDTH ROW...
#                      once pane.sh in the pane NAME shows that plexar has
#                      ended: fails each of these that does not hold: the
#                      exit status is STATUS, the cursor is shown at the
#                      0-based X,Y, and rows 1 to 24 hold the ROWs given,
#                      then rows of WIDTH dots
# Every session's screen is filled with dots by tests/terminal/pane.sh.

need_tool tmux
utf=$(utf8_locale)
[ -n "$utf" ] || skip "no UTF-8 locale to run the terminal in"
# The same terminal whoever runs this: a UTF-8 locale, a plain shell, no
# user configuration, no outer tmux.
export LANG=$utf LC_ALL=$utf SHELL=/bin/sh
unset TMUX TMUX_PANE
printf 'set -g status off\nset -g remain-on-exit off\n' >"$work/tmux.conf"
t() { tmux -u -S "$work/sock" -f "$work/tmux.conf" "$@"; }
at_exit 't kill-server >/dev/null 2>&1'

dots() { printf '%*s' "$1" '' | tr ' ' .; }
star=$(printf '\342\230\206')

await_done() {
  local n row
  for n in $(seq 600); do
    row=$(t capture-pane -p -t "$1" -S 24 -E 24 2>/dev/null)
    if [[ $row == DONE\ * ]]; then
      status=${row#DONE }
      status=${status%%.*}
      return 0
    fi
    sleep 0.1
  done
  return 1
}

start_case() {  # start_case NAME COMMAND
  case_begin "$1"
  t new-session -d -s "$1" -x 80 -y 25 "$2"
}

example_case() {  # example_case NAME COMMAND
  mkdir -p "$work/$1"
  cp "$root/examples/jwc_temp.txt" "$work/$1/"
  start_case "$1" "$2"
}

tally() {
  t kill-session -t "$case_name" >/dev/null 2>&1
  case_end
}

star_width() {
  sw=
  t new-session -d -s width -x 80 -y 25 "printf '$star'; exec sleep 3600" ||
    skip "tmux cannot start a session"
  for _ in $(seq 100); do
    sw=$(t display -p -t width '#{cursor_x}')
    [ "$sw" != 0 ] && break
    sleep 0.1
  done
  t kill-session -t width
  case $sw in
    1 | 2) ;;
    *) fail "the star width could not be measured ($sw)"; summary ;;
  esac
}

cursor_flag_is() { [ "$(t display -p -t "$1" '#{cursor_flag}')" = "$2" ]; }
cursor_is() { wait_until 2 cursor_flag_is "$1" "$2"; }  # cursor_is NAME FLAG

screen_is() {  # screen_is NAME STATUS X,Y WIDTH ROW...
  local name=$1 want_status=$2 want_xy=$3 width=$4 xy
  shift 4
  if ! await_done "$name"; then
    fail "plexar did not end"
    return
  fi
  [ "$status" = "$want_status" ] || fail "exit status $status, expected $want_status"
  cursor_is "$name" 1 || fail "the cursor is hidden after the run"
  xy=$(t display -p -t "$name" '#{cursor_x},#{cursor_y}')
  [ "$xy" = "$want_xy" ] || fail "the cursor is at $xy, expected $want_xy"
  local want=("$@")
  while [ ${#want[@]} -lt 24 ]; do want+=("$(dots "$width")"); done
  if ! diff <(printf '%s\n' "${want[@]}") <(t capture-pane -p -N -t "$name" -S 0 -E 23) \
    >"$work/diff"; then
    fail "the screen differs (< expected, > shown):"
    cat "$work/diff"
  fi
}
