#!/usr/bin/env bash
# Every example of the Windows user guide, in both its parts, taken from
# packaging/windows/README.txt as it stands and held against the program,
# byte for byte: the batch files (the ones shipped, and run from a drawing
# folder other than the program's, as the CAD program runs them), the list
# of the zip's files, the command, the transcripts of --ask (answered as
# they show, full-width digits included), and every message and cause line
# quoted, each provoked by a run that meets it: the Japanese part under a
# Japanese locale, the English part under an English one. Under Wine all of
# them; on Linux those that the Linux build shares (no batch files, no
# crash and no cause line with a reason of the system's). Three messages
# that no run here can meet (File not read, File not written, Out of
# memory) are held against the program's table of outcomes instead.
#
# Wine's system messages are its own, not those of Windows: where the
# guide quotes a reason in Windows' words, Wine's words for that error
# take their place below (wine_words).
#
#   guide_examples.sh SOURCE_DIR HOLD|- [EMULATOR...] PLEXAR
#
# HOLD is tests/windows/plexar_hold (Windows), "-" on Linux.
set -u
. "$(dirname "$0")/../lib.sh"
. "$root/tests/ask/locale.sh"
. "$root/tests/windows/guide.sh"
src=$(abspath "$1")
hold=$2
[ "$hold" = - ] || hold=$(abspath "$hold")
shift 2
program "$@"
emu=("${cmd[@]:0:${#cmd[@]}-1}")
plexar=${cmd[${#cmd[@]}-1]}
windows=
[[ $plexar == *.exe ]] && windows=1
utf=$(utf8_locale)
[ -n "$utf" ] || skip "no UTF-8 locale to read the guide in"
export LC_ALL=$utf
examples=$root/examples
guide_parts "$src/packaging/windows/README.txt" "$work" || {
  fail "the guide has no English part"
  summary
}
japanese=1
ja_locale UTF-8 ja_JP.UTF-8 || japanese=

# The guide's words for a reason of Windows', and Wine's for the same error.
declare -A wine_words=(
  ["指定されたファイルが見つかりません"]="ファイルが見つかりません"
  ["The system cannot find the file specified"]="File not found"
  ["Access is denied"]="Access denied"
)

# env_of PART: the environment words of a run in the part's language.
env_of() {
  if [ "$1" = ja ]; then
    printf '%s\n' LOCPATH="$work/locale" LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8
  else
    printf '%s\n' LC_ALL=C LANG=C
  fi
}
# decode PART FILE: what plexar wrote, in UTF-8 (a Japanese Windows writes
# files in code page 932).
decode() {
  if [ "$1" = ja ] && [ -n "$windows" ]; then iconv -f CP932 -t UTF-8 "$2"; else cat "$2"; fi
}
# encode PART: standard input as the user's input comes in.
encode() {
  if [ "$1" = ja ] && [ -n "$windows" ]; then iconv -f UTF-8 -t CP932; else cat; fi
}
# as_run LINE: a cause line as this run shows it: Wine's words for the
# system's.
as_run() {
  local line=$1 w
  if [ -n "$windows" ]; then
    for w in "${!wine_words[@]}"; do line=${line//"$w"/"${wine_words[$w]}"}; done
  fi
  printf '%s' "$line"
}

n=0
# go PART DIR INPUT ARG...: plexar with the arguments in DIR in the part's
# language, INPUT on standard input; output in DIR.out, DIR.err (UTF-8),
# status in status. plexar writes its title or its first question before
# anything else, so a run that wrote nothing never started (a loaded Wine
# now and then starts no program): it is run once more.
go() {
  local part=$1 dir=$2 input=$3
  shift 3
  local envs try
  mapfile -t envs < <(env_of "$part")
  for try in 1 2; do
    (cd "$dir" && printf '%s' "$input" | encode "$part" |
      env "${envs[@]}" "${cmd[@]}" "$@" >"$dir.raw.out" 2>"$dir.raw.err")
    status=$?
    [ -s "$dir.raw.out" ] || [ "$status" = 0 ] && break
    echo "plexar did not start in $dir (try $try, status $status): $(head -c 200 "$dir.raw.err")"
  done
  decode "$part" "$dir.raw.out" >"$dir.out"
  decode "$part" "$dir.raw.err" >"$dir.err"
}
# fresh_case [HOST]: a directory of its own, in dir, holding HOST as
# jwc_temp.txt (no HOST: none).
fresh_case() {
  n=$((n + 1))
  dir=$work/run$n
  mkdir -p "$dir"
  [ -n "${1:-}" ] && cp "$1" "$dir/jwc_temp.txt"
  return 0
}
header=$'hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0 ly1 lt1 lc2\r\n'
# The runs that meet a message by what the host's file holds (behind the
# header above; none: no jwc_temp.txt) and the options given.
declare -A hosts=(
  [missing]=''
  [separator]=$'hp1 0 0\r\nhp2 100 0\r\n10 10 20 10\r\n'
  # hp1 and hp2 with the same x, hp2 first.
  [divide]=$'hp2 5 20\r\nhp1 5 5\r\n#\r\n10 10 20 10\r\n'
  # hp1 and hp2 the same point, hp2 first.
  [domain]=$'hp2 5 5\r\nhp1 5 5\r\n#\r\n10 10 20 10\r\n'
  [overflow]=$'hp1 0 0\r\nhp2 100 0\r\n#\r\n10 10 20 10\r\n'
)
declare -A options=([missing]=/x50 [separator]='/x10 /m1' [divide]='/x10 /m1' [domain]='/x10 /m1'
  [overflow]='/x1e39 /m1')

# kind_of LINE: which run meets the message or cause line LINE (nothing:
# none does).
kind_of() {
  case $1 in
    "File not open" | *"jwc_temp.txt を開けません"* | *"jwc_temp.txt: cannot open"*) echo missing ;;
    "No separator line") echo separator ;;
    "Floating point error: Divide by 0.") echo divide ;;
    "Floating point error: Domain.") echo domain ;;
    "Floating point error: Overflow.") echo overflow ;;
    *"temp.txt を削除できません"* | *"temp.txt: cannot remove"*) echo temp_dir ;;
    *"をロックできません"* | *": cannot lock:"*) echo lock ;;
    *"置き換えられません"* | *"cannot replace jwc_temp.txt with temp.txt"*) echo viewer ;;
    *"fatal exception 0x"*) echo crash ;;
    *"を無視しました"* | *": ignored \""*) echo ignored ;;
  esac
}
# runs_here KIND: a run of KIND can be made here. cause_here KIND PART: its
# cause line reads here as the part quotes it (on Linux the cause line is
# English, and its reasons are the C library's; the line of an ignored
# argument is the program's own, alike on both).
runs_here() { [ -n "$windows" ] || [[ $1 != @(temp_dir|viewer|crash) ]]; }
cause_here() { [ -n "$windows" ] || [ "$1 $2" = "lock en" ] || [ "$1" = ignored ]; }

# held_run PART WHAT HOLDER...: the holder command started in $dir, which
# makes WHAT.held once it holds WHAT, and ends when WHAT.release appears;
# then plexar /x50 in the background, pending the process to wait for. A
# loaded Wine now and then does not start a program at all: a holder that
# has ended without holding anything is started once more.
held_run() {
  local part=$1 what=$2 try holder
  shift 2
  for try in 1 2; do
    (cd "$dir" && exec "$@" >.hold.out 2>&1 </dev/null) &
    holder=$!
    holders+=("$holder|$dir/$what.release")
    wait_until 120 eval "[ -e '$dir/$what.held' ] || ! kill -0 $holder 2>/dev/null"
    [ -e "$dir/$what.held" ] && break
    echo "the holder of $what did not start (try $try): $(cat "$dir/.hold.out")"
  done
  if [ ! -e "$dir/$what.held" ]; then
    fail "$what was not held for the test"
    return 1
  fi
  (go "$part" "$dir" "" /x50; echo "$status" >"$dir.status") &
  pending=$!
}

# run_kind KIND PART: the run that meets it, in a fresh dir, and
# want_status; false when it could not be made. A run that waits for a held lock or file runs in the
# background; pending is then the process to wait for.
run_kind() {
  local part=$2
  pending=
  case $1 in
    missing | separator | divide | domain | overflow)
      fresh_case
      [ -n "${hosts[$1]}" ] && printf '%s%s' "$header" "${hosts[$1]}" >"$dir/jwc_temp.txt"
      read -ra words <<<"${options[$1]}"
      go "$part" "$dir" "" "${words[@]}"
      want_status=1
      ;;
    temp_dir)
      fresh_case "$examples/jwc_temp.txt"
      mkdir "$dir/temp.txt"
      go "$part" "$dir" "" /x50
      want_status=1
      ;;
    lock)
      # Another run keeps the lock for longer than plexar waits.
      fresh_case "$examples/jwc_temp.txt"
      if [ -n "$windows" ]; then
        held_run "$part" exchange "${emu[@]}" "$hold" exchange 90000 || return 1
      else
        held_run "$part" exchange bash -c 'exec 9<. && flock -x 9 && touch exchange.held && exec sleep 90' ||
          return 1
      fi
      want_status=1
      ;;
    viewer)
      # A viewer keeps jwc_temp.txt open for longer than plexar waits.
      fresh_case "$examples/jwc_temp.txt"
      held_run "$part" jwc_temp.txt "${emu[@]}" "$hold" open jwc_temp.txt 90000 || return 1
      want_status=255
      ;;
    ignored)
      # The 50 of /x 50: named, and the run goes on as without it.
      fresh_case "$examples/jwc_temp.txt"
      go "$part" "$dir" "" /x 50 /y30 /m2 /n1
      want_status=0
      ;;
    crash)
      fresh_case
      (cd "$dir" && "${emu[@]}" "$hold" crash >"$dir.out" 2>"$dir.err" </dev/null)
      status=$?
      want_status=70
      ;;
  esac
}

# check_run PART MESSAGE CAUSE: the run in $dir ended with want_status,
# standard output ending with the line MESSAGE (none: no such line) and
# standard error being the line CAUSE (none: empty; "-": not looked at).
check_run() {
  local msg=$2 cause=$3 why=
  if [ -e "$dir.status" ]; then status=$(cat "$dir.status"); fi
  [ "$status" = "$want_status" ] || why="$why; status $status, expected $want_status"
  if [ -n "$msg" ]; then
    ends_with "$dir.out" "$msg"$'\n' || why="$why; standard output does not end with \"$msg\""
  fi
  if [ "$cause" = - ]; then
    :
  elif [ -n "$cause" ]; then
    cmp -s "$dir.err" <(printf '%s\n' "$(as_run "$cause")") ||
      why="$why; standard error is \"$(cat "$dir.err")\", not \"$(as_run "$cause")\""
  elif [[ $msg == "Floating point error"* ]]; then
    :  # the message itself goes to standard error
  elif [ -s "$dir.err" ]; then
    why="$why; standard error: $(head -c 200 "$dir.err")"
  fi
  [ -z "$why" ] || fail "${why#; }"
}

# A message block: each message with the cause line after it, if any; a
# cause line alone; a floating-point message on standard error.
message_block() {
  local part=$1 file=$2 lines i line next kind
  mapfile -t lines <"$file"
  for ((i = 0; i < ${#lines[@]}; i++)); do
    line=${lines[$i]} next=${lines[$((i + 1))]:-}
    case $line in
      "File not read" | "File not written" | "Out of memory")
        # No run here meets these: the program's own table has them.
        grep -qF "\"$line\\n\"" "$src/src/run/run.cc" ||
          fail "\"$line\" is not a message of src/run/run.cc"
        continue
        ;;
    esac
    if [[ $line != plexar:* ]] && [[ $next == plexar:* ]]; then
      i=$((i + 1))
    else
      next=
    fi
    kind=$(kind_of "${next:-$line}")
    if [ -z "$kind" ]; then
      fail "no run here meets the guide's \"$line\""
      continue
    fi
    runs_here "$kind" || continue
    cause_here "$kind" "$part" || { [ -n "$next" ] && next=-; }
    [[ $line == plexar:* ]] && ! cause_here "$kind" "$part" && continue
    run_kind "$kind" "$part" || continue
    if [ -n "$pending" ]; then
      pendings+=("$pending|$dir|$want_status|$part|$line|$next")
      continue
    fi
    # A message quoted without its cause line says nothing of one.
    case $line in
      plexar:* | "Floating point error"*) check_run "$part" "" "$line" ;;
      *) check_run "$part" "$line" "${next:--}" ;;
    esac
    [ "$kind" = domain ] && bom_run "$part" "$line"
  done
}

# The guide's hint for Domain: a jwc_temp.txt saved with a byte-order
# mark (Notepad's "UTF-8 with BOM") ends with it too, and leaves temp.txt
# as far as it was written.
bom_run() {
  fresh_case
  printf '\xef\xbb\xbf%s%s' "$header" "${hosts[overflow]}" >"$dir/jwc_temp.txt"
  go "$1" "$dir" "" /x50 /m2
  check_run "$1" "" "$2"
  [ -e "$dir/temp.txt" ] || fail "a jwc_temp.txt with a byte-order mark left no temp.txt"
}

# A transcript of --ask: questions with the answers behind them, and the
# lines plexar shows between them. The defaults in brackets are the options
# given beside --ask; a question before the first one shown is answered
# with Enter. plexar's output, whose answers are not echoed into a file,
# must hold the lines from that question on.
transcript_block() {
  local part=$1 file=$2 line k skip=-1 input= opts=() want=() got
  declare -A dflt=()
  while IFS= read -r line; do
    if [[ $line =~ ^(.*/([xymn]) \[([^]]*)\]:)(\ (.*))?$ ]]; then
      k=${BASH_REMATCH[2]}
      [ -n "${dflt[$k]+set}" ] || dflt[$k]=${BASH_REMATCH[3]}
      if [ "$skip" -lt 0 ]; then
        skip=$(expr index xymn "$k")
        skip=$((skip - 1))
      fi
      input+="${BASH_REMATCH[5]}"$'\n'
      want+=("${BASH_REMATCH[1]}")
    else
      want+=("$line")
    fi
  done <"$file"
  for k in x y m n; do
    [ "${dflt[$k]:-0}" = 0 ] || opts+=("/$k${dflt[$k]}")
  done
  for ((k = 0; k < skip; k++)); do input=$'\n'"$input"; done
  fresh_case "$examples/jwc_temp.txt"
  go "$part" "$dir" "$input" --ask "${opts[@]}"
  mapfile -t got < <(sed 's/ *$//' "$dir.out" | tail -n +$((skip + 1)))
  for ((k = 0; k < ${#want[@]}; k++)); do
    if [ "${got[$k]:-}" != "${want[$k]% }" ]; then
      fail "line $((k + 1)): plexar shows \"${got[$k]:-}\", the guide \"${want[$k]}\""
      return
    fi
  done
}

# The batch files: those shipped, and those run as the CAD program runs
# them: from a drawing folder, the program's folder elsewhere.
winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
# bat_run PART BAT INPUT HOST: the batch file BAT (in $work/program, beside
# plexar.exe) run by cmd in a drawing folder holding HOST (none: no
# jwc_temp.txt), INPUT typed.
bat_run() {
  local part=$1 bat=$2 input=$3 envs
  fresh_case "${4:-}"
  mapfile -t envs < <(env_of "$part")
  (cd "$dir" && printf '%s' "$input" | encode "$part" |
    env "${envs[@]}" "${emu[@]}" cmd /c "$(winpath "$work/program/$bat")" >"$dir.raw.out" 2>"$dir.err")
  decode "$part" "$dir.raw.out" >"$dir.out"
}
batch_block() {
  local part=$1 file=$2 shipped= f name
  for f in "$src"/packaging/windows/*.bat; do
    if tr -d '\r' <"$f" | cmp -s - "$file"; then shipped=$f; fi
  done
  if [ -z "$shipped" ]; then
    fail "no batch file of packaging/windows is this one"
    return
  fi
  name=$(basename "$shipped")
  [ -n "$windows" ] || return 0
  mkdir -p "$work/program"
  cp "$plexar" "$work/program/plexar.exe"
  sed 's/$/\r/' "$file" >"$work/program/$name"
  # Answers as the part's user types them: full-width digits in Japanese.
  local answers=
  if grep -q -- '--ask' "$file"; then
    answers=$'50\n30\n2\n1\n'
    [ "$part" = ja ] && answers=$'５０\n３０\n２\n１\n'
  fi
  # The run: the result of /x50 /y30 /m2 /n1 in the drawing's folder, no
  # pause.
  bat_run "$part" "$name" "$answers" "$examples/jwc_temp.txt"
  cmp -s "$examples/expect.jwc_temp.txt" "$dir/jwc_temp.txt" ||
    fail "$name from a drawing folder: jwc_temp.txt is not the result (stdout: $(head -c 300 "$dir.out"))"
  ends_with "$dir.out" "$(tail -c 20 "$examples/expect.stdout")" ||
    fail "$name: the output does not end with the run's status line: $(tail -c 200 "$dir.out" | od -c | tail -3)"
  # A failed run: plexar's message, then the pause, which waits for the
  # key typed.
  bat_run "$part" "$name" "$answers"$'\n'
  if grep -q "File not open" "$dir.out" && ! ends_with "$dir.out" $'File not open\n'; then
    :
  else
    fail "$name without jwc_temp.txt: no message and pause: $(head -c 300 "$dir.out")"
  fi
  # plexar.exe by its name alone is not found from the drawing's folder.
  sed 's/"%~dp0plexar.exe"/plexar.exe/; s/$/\r/' "$file" >"$work/program/bare.bat"
  bat_run "$part" bare.bat "$answers" "$examples/jwc_temp.txt"
  cmp -s "$examples/jwc_temp.txt" "$dir/jwc_temp.txt" ||
    fail "a batch file that calls plexar.exe by its name alone found it from the drawing's folder"
}

# The list of the zip's files: plexar.exe, the batch files, the guide and
# the licence, as the package writes them.
files_block() {
  local want got
  want=$(printf '%s\n' plexar.exe $(cd "$src/packaging/windows" && ls *.bat) README.txt LICENSE.txt)
  got=$(awk '{print $1}' "$2")
  [ "$want" = "$got" ] || fail "the guide lists the files $(echo $got), the zip holds $(echo $want)"
}

# The command typed in a command prompt: the worked example's.
command_block() {
  local args
  read -ra args <"$2"
  fresh_case "$examples/jwc_temp.txt"
  go "$1" "$dir" "" "${args[@]:1}"
  [ "${args[*]:1}" = "$(tr '\n' ' ' <"$examples/args" | sed 's/ $//')" ] ||
    fail "the command is not the worked example's ($(tr '\n' ' ' <"$examples/args"))"
  [ "$status" = 0 ] || fail "status $status"
  cmp -s "$examples/expect.jwc_temp.txt" "$dir/jwc_temp.txt" || fail "jwc_temp.txt is not the result"
}

# The line shown when the answers of --ask end too soon.
ended_block() {
  fresh_case "$examples/jwc_temp.txt"
  go "$1" "$dir" "" --ask
  [ "$status" = 1 ] || fail "status $status, expected 1"
  [ "$(tail -n 1 "$dir.out")" = "$(cat "$2")" ] ||
    fail "plexar ends the input with \"$(tail -n 1 "$dir.out")\", the guide shows \"$(cat "$2")\""
}

pendings=()
holders=()
for part in ja en; do
  guide_lines "$work/$part" | awk -F'\t' -v dir="$work/$part.ex" '
    $1 ~ /^example/ { split($1, m, " "); b = m[2]
      if (!(b in ind)) { match($2, /^ */); ind[b] = RLENGTH; order[++k] = b }
      print substr($2, ind[b] + 1) > (dir "." b) }
    END { for (i = 1; i <= k; i++) print order[i] > (dir ".list") }'
  while read -r b; do
    file=$work/$part.ex.$b
    first=$(head -n 1 "$file")
    case_begin "$part: $first"
    if [ "$part" = ja ] && [ -z "$japanese" ]; then
      case_skip "no Japanese UTF-8 locale can be made (localedef, package locales)"
      continue
    fi
    if [ "$first" = "@echo off" ]; then
      batch_block "$part" "$file"
    elif [[ $first =~ ^plexar\.exe\ \ + ]]; then
      files_block "$part" "$file"
    elif [[ $first =~ ^plexar\ / ]]; then
      command_block "$part" "$file"
    elif [[ $first =~ /[xymn]\ \[[^]]*\]: ]]; then
      transcript_block "$part" "$file"
    elif [ "$(wc -l <"$file")" = 1 ] && [ -z "$(kind_of "$first")" ] &&
      [[ $first != @(plexar:*|File\ not\ *|Out\ of\ memory) ]]; then
      ended_block "$part" "$file"
    else
      message_block "$part" "$file"
    fi
    case_end
  done <"$work/$part.ex.list"
done

# The runs that waited for a held lock or file, each checked once it has
# ended; then the holders are let go.
for p in "${pendings[@]}"; do
  IFS='|' read -r pid dir want_status part line next <<<"$p"
  wait "$pid"
  case_begin "$part: $line"
  if [[ $line == plexar:* ]]; then check_run "$part" "" "$line"; else check_run "$part" "$line" "${next:--}"; fi
  case_end
done
for h in "${holders[@]}"; do
  touch "${h#*|}"
  [ -n "$windows" ] || kill "${h%%|*}" 2>/dev/null
  wait "${h%%|*}" 2>/dev/null
done
summary
