#!/usr/bin/env bash
# plexar --ask on the worked example of examples/, its answers fed on
# standard input and standard output in a file. A run whose answers make
# /x50 /y30 /m2 /n1 must leave exactly examples/expect.jwc_temp.txt and
# write the questions, the reasons and the command, byte for byte, before
# the status line of that run (examples/expect.stdout). An input that ends
# first must leave jwc_temp.txt as it was, make no temp.txt, and end with
# status 1 and its message. The texts are in English, or in Japanese where
# the locale is: UTF-8 or Shift-JIS on Linux, the ANSI code page 932 of a
# Japanese Windows under Wine. Answers typed in full-width digits, signs,
# point and spaces, as a Japanese input method types them, count as their
# ASCII forms, in the encoding the input comes in.
#
#   answers.sh [EMULATOR...] PLEXAR
set -u
. "$(dirname "$0")/../lib.sh"
. "$root/tests/ask/locale.sh"
program "$@"
examples=$root/examples

# The texts, as the user guide quotes them.
en_q=("Pitch along the reference line, /x" "Pitch across it, /y"
  "Extra copies along the reference line, /m" "Extra copies across it, /n")
en_pitch="A pitch is a number of at most ten characters, such as 50 or 12.5."
en_count="A count is a whole number from 0 to 32767."
en_run="Running: "
en_end="The input ended before all four values were given; nothing was changed."
ja_q=("基準線方向のピッチ /x" "直交方向のピッチ /y" "基準線方向に追加する複写数 /m"
  "直交方向に追加する複写数 /n")
ja_pitch="ピッチは 50 や 12.5 のような 10 文字以内の数値で入力してください。"
ja_count="複写数は 0 から 32767 までの整数で入力してください。"
ja_run="実行するコマンド: "
ja_end="入力が途中で終わったため、処理を中止しました。ファイルは変更されていません。"
# For an answer with characters other than ASCII and the full-width forms.
en_pitch_wide=$en_pitch
en_count_wide=$en_count
ja_pitch_wide="ピッチは、50 や 12.5 のような 10 文字以内の数値を半角で入力してください。"
ja_count_wide="複写数は、0 から 32767 までの整数を半角で入力してください。"

# The transcript of a case, written into $want by these, in the language
# $lang. Standard input is no terminal, so plexar ends the line of each
# answer itself.
q() { local -n qs=${lang}_q; printf '%s [%s]: \n' "${qs[$1]}" "$2" >>"$want"; }
say() { local -n t=${lang}_$1; printf '%s\n' "$t" >>"$want"; }
ran() { local -n t=${lang}_run; printf '%splexar %s\n' "$t" "${1:-/x50 /y30 /m2 /n1}" >>"$want"; }
ended() { local -n t=${lang}_end; printf '\n%s\n' "$t" >>"$want"; }

# begin NAME LANG: a case, its transcript started empty.
begin() {
  case_begin "$1"
  lang=$2
  want=$work/$1.want
  : >"$want"
}

# ask OUTCOME INPUT ENV... -- ARG...: plexar with the arguments in a fresh
# directory holding the example, the environment words given, INPUT
# (printf format) on standard input. OUTCOME "result": status 0, the
# example's result, the transcript before the example's status line;
# "unchanged": status 1, the host's file as it was, the transcript alone.
ask() {
  local outcome=$1 input=$2 dir=$work/$case_name
  shift 2
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  mkdir "$dir"
  cp "$examples/jwc_temp.txt" "$dir/"
  local before
  before=$(stat -c '%i %y' "$dir/jwc_temp.txt")
  # shellcheck disable=SC2059
  printf "$input" >"$work/$case_name.in"
  # The input in the encoding the user's input comes in.
  if [ -n "$windows" ] && [ "$lang" = ja ]; then
    iconv -f UTF-8 -t CP932 "$work/$case_name.in" >"$work/$case_name.in.cp" &&
      mv "$work/$case_name.in.cp" "$work/$case_name.in"
  elif [ "$lang" = ja ] && [ -n "${sjis:-}" ]; then
    iconv -f UTF-8 -t SHIFT_JIS "$work/$case_name.in" >"$work/$case_name.in.cp" &&
      mv "$work/$case_name.in.cp" "$work/$case_name.in"
  fi
  (cd "$dir" && env "${envs[@]}" "${cmd[@]}" "$@" <"$work/$case_name.in" \
    >"$work/$case_name.out" 2>"$work/$case_name.err")
  local status=$?
  local expect_out=$work/$case_name.expect
  if [ -n "$windows" ] && [ "$lang" = ja ]; then
    # A file gets the ANSI code page of a Japanese Windows.
    iconv -f UTF-8 -t CP932 "$want" >"$expect_out"
  elif [ "$lang" = ja ] && [ -n "${sjis:-}" ]; then
    iconv -f UTF-8 -t SHIFT_JIS "$want" >"$expect_out"
  else
    cp "$want" "$expect_out"
  fi
  if [ "$outcome" = result ]; then
    [ "$status" = 0 ] || fail "exit status $status, expected 0"
    cat "$examples/expect.stdout" >>"$expect_out"
    cmp -s "$examples/expect.jwc_temp.txt" "$dir/jwc_temp.txt" ||
      fail "jwc_temp.txt is not the result of plexar /x50 /y30 /m2 /n1"
  else
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    cmp -s "$examples/jwc_temp.txt" "$dir/jwc_temp.txt" || fail "jwc_temp.txt changed"
    [ "$(stat -c '%i %y' "$dir/jwc_temp.txt")" = "$before" ] ||
      fail "jwc_temp.txt was replaced or touched"
  fi
  [ ! -e "$dir/temp.txt" ] || fail "temp.txt was left"
  if ! cmp -s "$expect_out" "$work/$case_name.out"; then
    fail "standard output differs (< expected, > written):"
    diff <(od -c "$expect_out") <(od -c "$work/$case_name.out") | head -20
  fi
  [ ! -s "$work/$case_name.err" ] || fail "standard error: $(head -c 300 "$work/$case_name.err")"
  case_end
}

en=(LC_ALL=C LANG=C)

begin typed en
q 0 0; say pitch; q 0 0; q 1 0; q 2 0; q 3 0; ran
ask result 'abc\n50\n30\n2\n1\n' "${en[@]}" -- --ask

# Empty answers keep the values given beside --ask.
begin defaults_kept en
q 0 50; q 1 30; q 2 2; q 3 1; ran
ask result '\n\n\n\n' "${en[@]}" -- --ask /x50 /y30 /m2 /n1

begin two_defaults en
q 0 50; q 1 30; q 2 0; q 3 0; ran
ask result '\n\n2\n1\n' "${en[@]}" -- /x50 --ask /y30

# The option rules pick the defaults: the first occurrence, either case.
begin defaults_by_the_rules en
q 0 50; q 1 30; q 2 2; q 3 1; ran
ask result '\n\n\n\n' "${en[@]}" -- /X50 /x7 --ask /Y30 /m2 /M9 /n1

# CR LF line ends, white space around the answers, a last line without a
# line end.
begin crlf_and_space en
q 0 0; q 1 0; q 2 0; q 3 0; ran
ask result ' 50 \r\n\t30\r\n2 \r\n1' "${en[@]}" -- --ask

# Asked again: a pitch of eleven characters, one too large for a double, a
# hexadecimal one, a word; counts of 32768 and -1, a fraction; and a
# default that is no count (70000 would be cut to its low 16 bits).
begin asked_again en
q 0 0; say pitch; q 0 0; say pitch; q 0 0; say pitch; q 0 0; say pitch; q 0 0
q 1 0; q 2 70000; say count; q 2 70000; say count; q 2 70000; say count
q 2 70000; say count; q 2 70000; q 3 0; ran
ask result '12345678901\n1e999\n0x10\n+INF\n50\n30\n32768\n-1\n2.5\n\n2\n1\n' \
  "${en[@]}" -- --ask /m70000

# The input ends: at once, midway, after a wrong answer.
begin ended_at_once en
q 0 0 && truncate -s -1 "$want"; ended
ask unchanged '' "${en[@]}" -- --ask

begin ended_midway en
q 0 50; q 1 30; q 2 2 && truncate -s -1 "$want"; ended
ask unchanged '\n\n' "${en[@]}" -- --ask /m2 /x50 /y30

begin ended_after_a_wrong_one en
q 0 0; q 1 0; q 2 0; q 3 0; say count; q 3 0 && truncate -s -1 "$want"; ended
ask unchanged '50\n30\n2\n-1\n' "${en[@]}" -- --ask

# Japanese.
if ja_locale UTF-8 ja_JP.UTF-8; then
  ja=(LOCPATH="$work/locale" LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8)
  begin japanese ja
  q 0 50; say pitch; q 0 50; q 1 0; q 2 2; q 3 0; say count; q 3 0; ran
  ask result 'abc\n\n30\n2\n32768\n1\n' "${ja[@]}" -- --ask /x50 /m2

  begin japanese_ended ja
  q 0 0; q 1 0 && truncate -s -1 "$want"; ended
  ask unchanged '50\n' "${ja[@]}" -- --ask

  # Full-width digits, signs, point and ideographic spaces; a full-width
  # answer that is no number, and one in kanji, told to use half-width.
  begin full_width ja
  q 0 0; say pitch_wide; q 0 0; q 1 0; q 2 0; say count_wide; q 2 0; q 3 0
  ran '/x+50.0 /y30 /m2 /n1'
  ask result '５０ｍｍ\n　＋５０．０　\n３０\n一\n２\n１\n' "${ja[@]}" -- --ask
  # A minus sign: a negative count is no count, whatever its digits.
  begin full_width_minus ja
  q 0 0; q 1 0; q 2 0; say count; q 2 0; q 3 0; ran
  ask result '５０\n３０\n－２\n２\n１\n' "${ja[@]}" -- --ask
else
  case_begin japanese
  case_skip "no Japanese UTF-8 locale can be made (localedef, package locales)"
fi

if [ -z "$windows" ]; then
  # The first of LC_ALL, LC_MESSAGES and LANG that is set names the
  # language.
  begin messages_english en
  q 0 0; q 1 0; q 2 0; q 3 0; ran
  ask result '50\n30\n2\n1\n' LC_ALL= LC_MESSAGES=C LANG=ja_JP.UTF-8 -- --ask

  begin lang_japanese ja
  q 0 0; q 1 0; q 2 0; q 3 0; ran
  ask result '50\n30\n2\n1\n' LC_ALL= LC_MESSAGES= LANG=ja_JP.UTF-8 -- --ask

  # Full-width answers in UTF-8 under an English locale.
  begin full_width_english en
  q 0 0; q 1 0; q 2 0; q 3 0; ran
  ask result '５０\n３０\n２\n１\n' "${en[@]}" -- --ask

  # A Shift-JIS locale gets the texts in Shift-JIS.
  if ja_locale SHIFT_JIS ja_JP.SJIS; then
    sjis=1
    begin shift_jis ja
    q 0 0; say pitch; q 0 0; q 1 0; q 2 0; q 3 0; ran
    ask result '1234567890.\n50\n30\n2\n1\n' LOCPATH="$work/locale" LC_ALL=ja_JP.SJIS -- --ask
    begin shift_jis_full_width ja
    q 0 0; q 1 0; say pitch_wide; q 1 0; q 2 0; q 3 0; ran
    ask result '５０\n３０ｍｍ\n３０\n２\n１\n' LOCPATH="$work/locale" LC_ALL=ja_JP.SJIS -- --ask
    sjis=
    # The bytes of 複写数 in Shift-JIS, as the JIS tables give them.
    LC_ALL=C grep -qaF "$(printf '\225\241\216\312\220\224')" "$work/shift_jis.out" ||
      fail "shift_jis: no Shift-JIS 複写数 in the questions"
  else
    case_begin shift_jis
    case_skip "no Shift-JIS locale can be made (localedef, package locales)"
  fi
fi

summary
