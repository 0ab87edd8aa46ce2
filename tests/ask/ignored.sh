#!/usr/bin/env bash
# Arguments that are no option: each is ignored as it always was, and named
# on standard error. Every case runs plexar on the worked example twice, in
# fresh directories: with its arguments, and with them less the ignored
# ones. jwc_temp.txt, standard output and the exit status must be those of
# the run without them, which writes nothing on standard error; the run
# with them must write exactly the expected lines there, one an ignored
# argument, in its order: in English, and in Japanese under a Japanese
# locale (UTF-8 and Shift-JIS on Linux, the ANSI code page 932 of a
# Japanese Windows under Wine), the argument as it was typed. Standard
# input is empty: --ask ends at its first question, both times.
#
#   ignored.sh [EMULATOR...] PLEXAR
set -u
. "$(dirname "$0")/../lib.sh"
. "$root/tests/ask/locale.sh"
program "$@"
examples=$root/examples

# check NAME CHARSET ENV... -- ARGS... -- KEPT... -- LINE...: the case
# NAME; CHARSET is the encoding the lines are expected in (UTF-8,
# SHIFT_JIS, CP932), the LINEs are written here in UTF-8.
check() {
  local name=$1 charset=$2 envs=() args=() kept=()
  shift 2
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  shift
  while [ "$1" != -- ]; do kept+=("$1"); shift; done
  shift
  case_begin "$name"
  local a=$work/$name.with b=$work/$name.without plain=("${cmd[@]}") sa
  cmd=(env "${envs[@]}" "${plain[@]}")
  fresh_dir "$a" "$examples/jwc_temp.txt"
  run_in "$a" "${args[@]}"
  sa=$status
  fresh_dir "$b" "$examples/jwc_temp.txt"
  run_in "$b" "${kept[@]}"
  cmd=("${plain[@]}")
  [ "$sa" = "$status" ] || fail "exit status $sa, without the ignored arguments $status"
  cmp -s "$a/jwc_temp.txt" "$b/jwc_temp.txt" || fail "jwc_temp.txt differs from the run without them"
  cmp -s "$a.out" "$b.out" || fail "standard output differs from the run without them"
  [ ! -s "$b.err" ] || fail "the run without them wrote on standard error: $(head -c 200 "$b.err")"
  if [ $# -gt 0 ]; then
    printf '%s\n' "$@" | iconv -f UTF-8 -t "$charset" >"$work/$name.want"
  else
    : >"$work/$name.want"
  fi
  if ! cmp -s "$work/$name.want" "$a.err"; then
    fail "standard error differs (< expected, > written):"
    diff <(iconv -f "$charset" -t UTF-8 "$work/$name.want") <(iconv -f "$charset" -t UTF-8 "$a.err" 2>&1) |
      head -20
  fi
  case_end
}

en=(LC_ALL=C LANG=C)
lead='plexar: ignored'
as_one='an option is a slash, its letter and its value together, as'
options='no option; the options are /xPITCH, /yPITCH, /mCOUNT and /nCOUNT'

check correct UTF-8 "${en[@]}" -- /x50 /y30 /m2 /n1 -- /x50 /y30 /m2 /n1 --
check unix_habit UTF-8 "${en[@]}" -- -x50 -y30 -m2 -n1 -- -- \
  "$lead \"-x50\": $as_one /x50" "$lead \"-y30\": $as_one /y30" \
  "$lead \"-m2\": $as_one /m2" "$lead \"-n1\": $as_one /n1"
check value_apart UTF-8 "${en[@]}" -- /x 50 /m1 -- /x /m1 -- \
  "$lead \"50\": /x has no value; the value follows the letter directly, as /x50"
check dash_value_apart UTF-8 "${en[@]}" -- -x 50 /y30 -- /y30 -- \
  "$lead \"-x\": $as_one /x50" \
  "$lead \"50\": -x has no value; the value follows the letter directly, as /x50"
check other_words UTF-8 "${en[@]}" -- foo /x50 x5 /z9 '' /m2 -- /x50 /m2 -- \
  "$lead \"foo\": $options" "$lead \"x5\": $as_one /x5" "$lead \"/z9\": $options" \
  "$lead \"\": $options"
check control_character UTF-8 "${en[@]}" -- $'a\tb' /x50 -- /x50 -- "$lead \"a?b\": $options"
check with_ask UTF-8 "${en[@]}" -- -x50 --ask -- --ask -- "$lead \"-x50\": $as_one /x50"
# A help request runs nothing, and names nothing.
check with_help UTF-8 "${en[@]}" -- -x50 --help -- --help --

# Full width, as an input method types it, in an English UTF-8 locale. A
# Windows of another language gives plexar the nearest characters of its
# ANSI code page: /x50 itself.
utf=$(utf8_locale)
if [ -z "$utf" ]; then
  case_begin full_width
  case_skip "no UTF-8 locale to give the arguments in"
elif [ -z "$windows" ]; then
  check full_width UTF-8 LC_ALL="$utf" -- ／ｘ５０ /m1 -- /m1 -- \
    "$lead \"／ｘ５０\": an option is written in half-width characters, as /x50"
else
  check full_width_best_fit UTF-8 LC_ALL="$utf" -- ／ｘ５０ /m1 -- /x50 /m1 --
fi

ja_lines=(
  'plexar: 「-x50」を無視しました: オプションはスラッシュ、文字、値を続けて書きます（例: /x50）'
  'plexar: 「50」を無視しました: /x に値がありません。値は文字のすぐ後に続けて書きます（例: /x50）'
  'plexar: 「／ｘ５０」を無視しました: オプションは半角文字で書きます（例: /x50）'
  'plexar: 「foo」を無視しました: オプションではありません。オプションは /xPITCH、/yPITCH、/mCOUNT、/nCOUNT です'
)
ja_args=(-x50 /x 50 ／ｘ５０ foo /n1)
ja_kept=(/x /n1)
if ja_locale UTF-8 ja_JP.UTF-8; then
  ja=(LOCPATH="$work/locale" LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8)
  charset=UTF-8
  [ -n "$windows" ] && charset=CP932  # a file gets the ANSI code page
  check japanese "$charset" "${ja[@]}" -- "${ja_args[@]}" -- "${ja_kept[@]}" -- "${ja_lines[@]}"
else
  case_begin japanese
  case_skip "no Japanese UTF-8 locale can be made (localedef, package locales)"
fi
# A Shift-JIS locale: the arguments come in Shift-JIS, and so go the lines.
# plexar reads the character set from the locale's name alone.
if [ -z "$windows" ]; then
  sjis_args=()
  for a in "${ja_args[@]}"; do sjis_args+=("$(printf '%s' "$a" | iconv -f UTF-8 -t SHIFT_JIS)"); done
  check shift_jis SHIFT_JIS LC_ALL=ja_JP.SJIS -- "${sjis_args[@]}" -- "${ja_kept[@]}" -- \
    "${ja_lines[@]}"
fi
summary
