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
#   star_width         sets sw to how many columns this terminal gives the
#                      star (1 or 2: its width is ambiguous), or fails the
#                      script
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
