#!/usr/bin/env bash
# plexar.exe --ask in Wine's console, answered by keys typed into the tmux
# pane that the console runs in: the questions in Japanese under a Japanese
# Windows locale and in English under an English one, each answer echoed
# behind its question, a wrong one followed by its reason and the question
# again, then the command; the run then leaves the result of /x50 /y30 /m2
# /n1 and draws its status line on the window's top row. In a console
# window just opened, its cursor on the top row, the questions begin below
# the 4 rows kept for the status line and a failed run's messages, and
# nothing is drawn over them; full-width digits typed there are read as
# digits whatever the code page. The console's
# cells are read back through the console API by plexar_console_frame
# (tmux shows Wine's double-width characters one cell wide, so its screen
# is used only to see that a question has come).
#
#   ask_console.sh FRAME_EXE PLEXAR_EXE [EMULATOR...]
set -u
. "$(dirname "$0")/../lib.sh"
. "$root/tests/ask/locale.sh"
frame=$(abspath "$1")
exe=$(abspath "$2")
shift 2
emu=("$@")
examples=$root/examples
. "$root/tests/terminal/tmux.sh"
title="       $star$star$star  Plexar  $star$star$star"  # 23 cells in Wine
label=$(printf '\343\203\225\343\202\241\343\202\244\343\203\253\350\250\230\351\214\262 ')
status_row="$title$(dots 26)$label$(dots 13)   4$(dots 7)"

# start NAME ENV_WORDS ARG...: plexar.exe in a console of 80 x 25 cells,
# every one a dot, the cursor on the last row.
start() {
  local s=$1 envs=$2
  shift 2
  example_case "$s" \
    "cd '$work/$s' && env $envs ${emu[*]} '$frame' result 80 25 0 0 80 25 '$exe' $*; sleep 3600"
}

# answer N QUESTION KEYS...: waits until the pane has shown QUESTION N
# times, then types the keys and Enter.
answer() {
  local k=$1 q=${2% } n c
  shift 2
  for n in $(seq 600); do
    c=$(t capture-pane -p -J -t "$case_name" | grep -oF -- "$q" | wc -l)
    if [ "$c" -ge "$k" ]; then
      [ $# -gt 0 ] && t send-keys -t "$case_name" -l -- "$*"
      t send-keys -t "$case_name" Enter
      return 0
    fi
    sleep 0.1
  done
  fail "the question \"$q\" did not come"
  return 1
}

# check ROW...: plexar.exe has ended with status 0, leaving the result, the
# cursor shown behind the counter, the status line on the top row, the
# rows given at the foot of the buffer above one empty row, dots between.
# The first row given keeps the dots behind its text, since it was written
# over the row the cursor started on; the console fills the rows that
# scroll in with spaces, which are dropped here.
check() {
  local result=$work/$case_name/result
  if ! wait_until 60 test -f "$result"; then
    fail "no result from the console (screen: $(t capture-pane -p -t "$case_name" | tail -3))"
    return
  fi
  local first="$1$(dots $((80 - ${#1})))"
  shift
  {
    echo "status 0"
    echo "cursor 73 0 shown"
    echo "window 0 0 79 24"
    echo "$status_row"
    local y
    for ((y = 1; y < 24 - $# - 1; y++)); do dots 80; echo; done
    echo "$first"
    printf '%s\n' "$@"
    echo
  } >"$work/$case_name.want"
  if ! diff "$work/$case_name.want" <(sed 's/ *$//' "$result") >"$work/diff"; then
    fail "the console differs (< expected, > found):"
    cat "$work/diff"
  fi
  cmp -s "$examples/expect.jwc_temp.txt" "$work/$case_name/jwc_temp.txt" ||
    fail "jwc_temp.txt is not the result of plexar /x50 /y30 /m2 /n1"
  [ ! -e "$work/$case_name/temp.txt" ] || fail "temp.txt was left"
}

# check_top STATUS CURSOR ROW0 ROW1 ROW...: as check, for a console whose
# cursor started on the top row: plexar.exe ended with STATUS, its cursor
# at CURSOR ("X Y"); the top row ROW0 and the next ROW1 written over the
# dots, the two rows after them untouched, the questions from the fifth
# row on, each written over the dots, and dots below. With STATUS 0 the
# result is in place, else jwc_temp.txt is as it was.
check_top() {
  local result=$work/$case_name/result st=$1 cursor=$2
  shift 2
  if ! wait_until 60 test -f "$result"; then
    fail "no result from the console (screen: $(t capture-pane -p -t "$case_name" | tail -3))"
    return
  fi
  {
    echo "status $st"
    echo "cursor $cursor shown"
    echo "window 0 0 79 24"
    local row y=0
    for row in "$1" "$2" "" "" "${@:3}"; do
      printf '%s%s\n' "$row" "$(dots $((80 - ${#row})))"
      y=$((y + 1))
    done
    for (( ; y < 25; y++)); do dots 80; echo; done
  } >"$work/$case_name.want"
  if ! diff "$work/$case_name.want" "$result" >"$work/diff"; then
    fail "the console differs (< expected, > found):"
    cat "$work/diff"
  fi
  if [ "$st" = 0 ]; then
    cmp -s "$examples/expect.jwc_temp.txt" "$work/$case_name/jwc_temp.txt" ||
      fail "jwc_temp.txt is not the result of plexar /x50 /y30 /m2 /n1"
  elif [ -e "$work/$case_name/jwc_temp.txt" ]; then
    cmp -s "$examples/jwc_temp.txt" "$work/$case_name/jwc_temp.txt" || fail "jwc_temp.txt changed"
  fi
  [ ! -e "$work/$case_name/temp.txt" ] || fail "temp.txt was left"
}

if ja_locale UTF-8 ja_JP.UTF-8; then
  start japanese "LOCPATH='$work/locale' LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8" --ask /x50
  answer 1 "基準線方向のピッチ /x [50]: " abc &&
    answer 2 "基準線方向のピッチ /x [50]: " &&
    answer 1 "直交方向のピッチ /y [0]: " 30 &&
    answer 1 "基準線方向に追加する複写数 /m [0]: " 2 &&
    answer 1 "直交方向に追加する複写数 /n [0]: " 32768 &&
    answer 2 "直交方向に追加する複写数 /n [0]: " 1 &&
    check "基準線方向のピッチ /x [50]: abc" \
      "ピッチは 50 や 12.5 のような 10 文字以内の数値で入力してください。" \
      "基準線方向のピッチ /x [50]:" \
      "直交方向のピッチ /y [0]: 30" \
      "基準線方向に追加する複写数 /m [0]: 2" \
      "直交方向に追加する複写数 /n [0]: 32768" \
      "複写数は 0 から 32767 までの整数で入力してください。" \
      "直交方向に追加する複写数 /n [0]: 1" \
      "実行するコマンド: plexar /x50 /y30 /m2 /n1"
  tally
else
  case_begin japanese
  case_skip "no Japanese UTF-8 locale can be made (localedef, package locales)"
fi

if ja_locale UTF-8 ja_JP.UTF-8; then
  ja="LOCPATH='$work/locale' LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8"
  start japanese_top "FRAME_CURSOR=top $ja" --ask
  answer 1 "基準線方向のピッチ /x [0]: " "５０ｍｍ" &&
    answer 2 "基準線方向のピッチ /x [0]: " "　５０" &&
    answer 1 "直交方向のピッチ /y [0]: " "３０" &&
    answer 1 "基準線方向に追加する複写数 /m [0]: " "２" &&
    answer 1 "直交方向に追加する複写数 /n [0]: " "１" &&
    check_top 0 "73 0" "$status_row" "$(dots 80)" \
      "基準線方向のピッチ /x [0]: ５０ｍｍ" \
      "ピッチは、50 や 12.5 のような 10 文字以内の数値を半角で入力してください。" \
      "基準線方向のピッチ /x [0]: 　５０" \
      "直交方向のピッチ /y [0]: ３０" \
      "基準線方向に追加する複写数 /m [0]: ２" \
      "直交方向に追加する複写数 /n [0]: １" \
      "実行するコマンド: plexar /x50 /y30 /m2 /n1"
  tally

  # More questions and reasons than the window has rows: they scroll out
  # of it before the status line is drawn.
  start japanese_tall "FRAME_CURSOR=top $ja" --ask
  for k in $(seq 9); do answer "$k" "基準線方向のピッチ /x [0]: " abc || break; done &&
    answer 10 "基準線方向のピッチ /x [0]: " 50 &&
    answer 1 "直交方向のピッチ /y [0]: " 30 &&
    answer 1 "基準線方向に追加する複写数 /m [0]: " 2 &&
    answer 1 "直交方向に追加する複写数 /n [0]: " 1 && {
    if wait_until 60 test -f "$work/$case_name/result"; then
      {
        printf 'status 0\ncursor 73 0 shown\nwindow 0 0 79 24\n'
        printf '%s%26s%s%13s   4\n' "$title" "" "$label" ""
        for k in $(seq 24); do echo; done
      } >"$work/$case_name.want"
      diff "$work/$case_name.want" <(sed 's/ *$//' "$work/$case_name/result") >"$work/diff" || {
        fail "the console differs (< expected, > found):"
        cat "$work/diff"
      }
      cmp -s "$examples/expect.jwc_temp.txt" "$work/$case_name/jwc_temp.txt" ||
        fail "jwc_temp.txt is not the result of plexar /x50 /y30 /m2 /n1"
    else
      fail "no result from the console"
    fi
  }
  tally

  # A failed run: its message behind the title, its cause line on the row
  # below, both above the questions.
  start japanese_top_failed "FRAME_CURSOR=top $ja" --ask
  rm "$work/$case_name/jwc_temp.txt"
  answer 1 "基準線方向のピッチ /x [0]: " 50 &&
    answer 1 "直交方向のピッチ /y [0]: " 30 &&
    answer 1 "基準線方向に追加する複写数 /m [0]: " 2 &&
    answer 1 "直交方向に追加する複写数 /n [0]: " 1 &&
    check_top 1 "0 2" "${title}File not open" \
      "plexar: jwc_temp.txt を開けません: ファイルが見つかりません" \
      "基準線方向のピッチ /x [0]: 50" \
      "直交方向のピッチ /y [0]: 30" \
      "基準線方向に追加する複写数 /m [0]: 2" \
      "直交方向に追加する複写数 /n [0]: 1" \
      "実行するコマンド: plexar /x50 /y30 /m2 /n1"
  tally
fi

# Full-width digits under an English locale: read as digits, not through a
# conversion to the code page.
start english_top "FRAME_CURSOR=top LC_ALL=$utf LANG=$utf" --ask
answer 1 "Pitch along the reference line, /x [0]: " "５０" &&
  answer 1 "Pitch across it, /y [0]: " "３０" &&
  answer 1 "Extra copies along the reference line, /m [0]: " "２" &&
  answer 1 "Extra copies across it, /n [0]: " "１" &&
  check_top 0 "73 0" "$status_row" "$(dots 80)" \
    "Pitch along the reference line, /x [0]: ５０" \
    "Pitch across it, /y [0]: ３０" \
    "Extra copies along the reference line, /m [0]: ２" \
    "Extra copies across it, /n [0]: １" \
    "Running: plexar /x50 /y30 /m2 /n1"
tally

start english "LC_ALL=C LANG=C" --ask /x50 /y30 /m2 /n1
answer 1 "Pitch along the reference line, /x [50]: " 12345678901 &&
  answer 2 "Pitch along the reference line, /x [50]: " &&
  answer 1 "Pitch across it, /y [30]: " &&
  answer 1 "Extra copies along the reference line, /m [2]: " &&
  answer 1 "Extra copies across it, /n [1]: " &&
  check "Pitch along the reference line, /x [50]: 12345678901" \
    "A pitch is a number of at most ten characters, such as 50 or 12.5." \
    "Pitch along the reference line, /x [50]:" \
    "Pitch across it, /y [30]:" \
    "Extra copies along the reference line, /m [2]:" \
    "Extra copies across it, /n [1]:" \
    "Running: plexar /x50 /y30 /m2 /n1"
tally

summary
