#!/usr/bin/env bash
# plexar --ask on a real terminal, a tmux pane, answered by keys typed into
# it: the questions in Japanese under a Japanese UTF-8 locale and in English
# under another, each answer shown by the terminal behind its question, a
# wrong one followed by its reason and the question again, then the
# command; the run that follows leaves the result of /x50 /y30 /m2 /n1 and
# draws its status line on the first row. Ctrl-D at a question ends the
# input: status 1, the message, the host's file as it was.
#
#   terminal.sh PLEXAR
set -u
. "$(dirname "$0")/../lib.sh"
. "$root/tests/ask/locale.sh"
plexar=$(abspath "$1")
examples=$root/examples
. "$root/tests/terminal/tmux.sh"

# start NAME ENV_WORDS ARG...: plexar in a fresh directory holding the
# example, in a new session, with the environment words given.
start() {
  local s=$1 envs=$2
  shift 2
  example_case "$s" "env $envs bash '$root/tests/terminal/pane.sh' '$work/$s' - '$plexar' $*"
}

# answer QUESTION KEYS...: waits until the row of the cursor shows the
# question, then types the keys and Enter.
answer() {
  local q=$1 n y row
  shift
  for n in $(seq 300); do
    y=$(t display -p -t "$case_name" '#{cursor_y}')
    row=$(t capture-pane -p -t "$case_name" -S "$y" -E "$y")
    if [ "$row" = "${q% }" ]; then
      [ $# -gt 0 ] && t send-keys -t "$case_name" -l -- "$*"
      t send-keys -t "$case_name" Enter
      return 0
    fi
    sleep 0.1
  done
  fail "the question \"$q\" did not come (the cursor's row: \"$row\")"
  return 1
}

# shown ROW...: once plexar has ended, the screen holds the ROWs one after
# the other, the first of them below row 1.
shown() {
  local screen first=-1 i
  screen=$(t capture-pane -p -t "$case_name" -S 0 -E 24)
  mapfile -t rows <<<"$screen"
  for ((i = 1; i < ${#rows[@]}; i++)); do
    if [ "${rows[$i]}" = "$1" ]; then first=$i; break; fi
  done
  if [ "$first" -lt 0 ]; then
    fail "the screen does not show \"$1\":"
    printf '%s\n' "$screen"
    return
  fi
  local want
  for want in "$@"; do
    if [ "${rows[$first]:-}" != "$want" ]; then
      fail "row $((first + 1)) shows \"${rows[$first]:-}\", expected \"$want\""
    fi
    first=$((first + 1))
  done
}

ended() {  # ended STATUS: plexar has ended with STATUS
  if ! await_done "$case_name"; then
    fail "plexar did not end"
    return 1
  fi
  [ "$status" = "$1" ] || fail "exit status $status, expected $1"
}

result() {  # the result of /x50 /y30 /m2 /n1, and the status line on row 1
  cmp -s "$examples/expect.jwc_temp.txt" "$work/$case_name/jwc_temp.txt" ||
    fail "jwc_temp.txt is not the result of plexar /x50 /y30 /m2 /n1"
  [ ! -e "$work/$case_name/temp.txt" ] || fail "temp.txt was left"
  [[ $(t capture-pane -p -t "$case_name" -S 0 -E 0) == "       $star$star$star  Plexar  "* ]] ||
    fail "no title on row 1: $(t capture-pane -p -t "$case_name" -S 0 -E 0)"
}

unchanged() {
  cmp -s "$examples/jwc_temp.txt" "$work/$case_name/jwc_temp.txt" || fail "jwc_temp.txt changed"
  [ ! -e "$work/$case_name/temp.txt" ] || fail "temp.txt was made"
}

if ja_locale UTF-8 ja_JP.UTF-8; then
  ja="LOCPATH='$work/locale' LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8"
  start japanese "$ja" --ask /x50
  answer "基準線方向のピッチ /x [50]: " abc &&
    answer "基準線方向のピッチ /x [50]: " &&
    answer "直交方向のピッチ /y [0]: " 30 &&
    answer "基準線方向に追加する複写数 /m [0]: " 32768 &&
    answer "基準線方向に追加する複写数 /m [0]: " 2 &&
    answer "直交方向に追加する複写数 /n [0]: " 1 &&
    ended 0 && {
    shown "基準線方向のピッチ /x [50]: abc" \
      "ピッチは 50 や 12.5 のような 10 文字以内の数値で入力してください。" \
      "基準線方向のピッチ /x [50]:" \
      "直交方向のピッチ /y [0]: 30" \
      "基準線方向に追加する複写数 /m [0]: 32768" \
      "複写数は 0 から 32767 までの整数で入力してください。" \
      "基準線方向に追加する複写数 /m [0]: 2" \
      "直交方向に追加する複写数 /n [0]: 1" \
      "実行するコマンド: plexar /x50 /y30 /m2 /n1"
    result
  }
  tally

  start japanese_ctrl_d "$ja" --ask
  answer "基準線方向のピッチ /x [0]: " 50 &&
    answer "直交方向のピッチ /y [0]: " 30 && {
    sleep 0.2
    t send-keys -t "$case_name" C-d
    ended 1 &&
      shown "直交方向のピッチ /y [0]: 30" "基準線方向に追加する複写数 /m [0]:" \
        "入力が途中で終わったため、処理を中止しました。ファイルは変更されていません。"
    unchanged
  }
  tally
else
  case_begin japanese
  case_skip "no Japanese UTF-8 locale can be made (localedef, package locales)"
fi

start english "LC_ALL=$LC_ALL" --ask /y30 /n1
answer "Pitch along the reference line, /x [0]: " 50 &&
  answer "Pitch across it, /y [30]: " &&
  answer "Extra copies along the reference line, /m [0]: " -1 &&
  answer "Extra copies along the reference line, /m [0]: " " 2 " &&
  answer "Extra copies across it, /n [1]: " &&
  ended 0 && {
  shown "Pitch along the reference line, /x [0]: 50" \
    "Pitch across it, /y [30]:" \
    "Extra copies along the reference line, /m [0]: -1" \
    "A count is a whole number from 0 to 32767." \
    "Extra copies along the reference line, /m [0]:  2" \
    "Extra copies across it, /n [1]:" \
    "Running: plexar /x50 /y30 /m2 /n1"
  result
}
tally

summary
