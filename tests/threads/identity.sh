#!/usr/bin/env bash
# The same outcome at every thread count. Every case runs plexar with
# PLEXAR_THREADS=1 (the single-threaded rewrite) and with 2, 4 and 8
# workers; jwc_temp.txt, temp.txt, standard output (a file: the counter of
# every token), standard error, the exit status and the files left must be
# those of the single-threaded run, byte for byte:
#   - the differential generator's cases, and cases of 2000 records from it;
#   - every end-to-end case;
#   - large inputs that stop late: a worker's floating-point fault, a fault
#     of the parser and a record that is not a number, each in a late
#     batch, and the million records of the benchmark;
#   - with the fault injector (POSIX): the Nth read or write failing, a
#     short write, a disk that fills up; and a real full disk, a small
#     tmpfs in a private mount namespace (as root).
# A signal while the threads run ends plexar as it ends the single-threaded
# rewrite: by the signal, temp.txt removed, the host's file untouched.
#
#   identity.sh GEN BIGFILE FAULTSHIM PRELOADABLE PLEXAR [EMULATOR...]
#
# GEN and BIGFILE are the Linux programs that make the inputs
# (tests/windows/gen_exchange.cc, bench/bigfile.cc); FAULTSHIM is "-" where
# there is none (Windows), which leaves out the injected faults, the tmpfs
# and the signals. The injected faults are run in PRELOADABLE, the same
# program linked so that the fault injector can reach it ("-" on Windows). PLEXAR_IDENTITY_CASES (default 300) generated cases are
# run; a case that differs is kept in identity-failures/ here.
set -u
. "$(dirname "$0")/../lib.sh"
gen=$(abspath "$1")
bigfile=$(abspath "$2")
shim=$3
[ "$shim" != - ] && shim=$(abspath "$shim")
preloadable=$4
[ "$preloadable" != - ] && preloadable=$(abspath "$preloadable")
exe=$(abspath "$5")
shift 5
[ -x "$gen" ] && [ -x "$bigfile" ] || skip "no input generators (a Linux build makes them)"
cases=${PLEXAR_IDENTITY_CASES:-300}
# Under the address sanitizer the fault library is loaded ahead of its
# runtime.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
jobs=$(nproc 2>/dev/null || echo 2)
kept=$(pwd)/identity-failures
rm -rf "$kept"
export EXE=$exe KEPT=$kept emu_words="$*"

# run_one DIR THREADS ARGS...: plexar in DIR/tTHREADS on a copy of
# DIR/jwc_temp.txt (if there is one), its streams and status beside it.
# PLEXAR_PRE, when set, is a command that runs plexar (an environment, a
# namespace). Under Wine, a run that wrote nothing at all never started
# (now and then under load): it is run once more, and said so.
run_one() {
  local d=$1 t=$2 r try
  shift 2
  local emu=($emu_words)
  for try in 1 2; do
    r=$d/t$t
    rm -rf "$r" "$r".*
    mkdir -p "$r"
    [ -f "$d/jwc_temp.txt" ] && cp "$d/jwc_temp.txt" "$r/"
    (cd "$r" && PLEXAR_THREADS=$t exec ${PLEXAR_PRE:-} "${emu[@]}" "$EXE" "$@" \
      >"$r.stdout" 2>"$r.stderr" </dev/null)
    echo $? >"$r.status"
    [ ${#emu[@]} -eq 0 ] || [ -s "$r.stdout" ] || [ "$try" -eq 2 ] && break
    echo "note: $d, $t threads: plexar.exe wrote nothing (status $(cat "$r.status"));" \
      "run once more" >&2
  done
}

# differs DIR THREADS: the ways the run with THREADS differs from the
# single-threaded one, or nothing
differs() {
  local a=$1/t1 b=$1/t$2 f bad=
  for f in status stdout stderr; do cmp -s "$a.$f" "$b.$f" || bad="$bad $f"; done
  [ "$(cd "$a" && ls -A)" = "$(cd "$b" && ls -A)" ] || bad="$bad files-left"
  for f in jwc_temp.txt temp.txt; do
    if [ -f "$a/$f" ] && ! cmp -s "$a/$f" "$b/$f"; then bad="$bad $f"; fi
  done
  echo "$bad"
}

# each_count NAME DIR ARGS...: the case in DIR at every thread count;
# prints "ok NAME STATUS" or what differs
each_count() {
  local name=$1 d=$2 t bad= why
  shift 2
  for t in 1 2 4 8; do run_one "$d" "$t" "$@"; done
  for t in 2 4 8; do
    why=$(differs "$d" "$t")
    [ -n "$why" ] && bad="$bad; $t threads:$why"
  done
  if [ -n "$bad" ]; then
    echo "$name differs${bad}"
    mkdir -p "$KEPT" && cp -r "$d" "$KEPT/$(basename "$d")"
  else
    echo "ok $name $(cat "$d/t1.status")"
  fi
}

# gen_case SEED [RECORDS]: one generated case
gen_case() {
  local d=$work/gen-$1-${2:-0} args=()
  mkdir -p "$d"
  "$GEN" "$1" "$d" ${2:+"$2"} || { echo "seed $1: the generator failed"; return; }
  mapfile -t args <"$d/args"
  each_count "seed $1${2:+ ($2 records)}" "$d" "${args[@]}"
  rm -rf "$d"
}
export -f run_one differs each_count gen_case
export work GEN=$gen

results=$work/results
{
  seq 1 "$cases" | sed 's/$/ 0/'
  seq 1001 1040 | sed 's/$/ 2000/'
} | xargs -P "$jobs" -n 2 bash -c \
  'if [ "$2" = 0 ]; then gen_case "$1"; else gen_case "$1" "$2"; fi' _ >"$results"

# The end-to-end cases, with their command lines.
for dir in "$root"/tests/e2e/*/ "$root/examples/"; do
  name=e2e-$(basename "$dir")
  d=$work/$name
  mkdir -p "$d"
  [ -f "$dir/jwc_temp.txt" ] && cp "$dir/jwc_temp.txt" "$d/"
  args=()
  if [ -f "$dir/args" ]; then
    while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done <"$dir/args"
  fi
  each_count "$name" "$d" "${args[@]}" >>"$results"
  rm -rf "$d"
done

# Large inputs. The benchmark's file has its own header (group 0 the
# reference scale); groups E and F get scales of their own here, and a
# group token or a record late in the body stops the copies there.
bench_host() {  # bench_host FILE RECORDS [LATE_RECORD]
  {
    printf 'hs 1 2 0.5 1.5 1 1 1 1 1 1 1 1 1 1 4e36 1e37\r\n'
    printf 'lg0 ly1 lt1 lc2\r\nhp1 0 0\r\nhp2 100 37\r\n#\r\n'
    "$bigfile" "$2" 7 | tail -n +6 | if [ -n "${3:-}" ]; then
      awk -v late="$3" -v at="$(($2 * 9 / 10))" '{print} NR == at {printf "%s\r\n", late}'
    else
      cat
    fi
  } >"$1"
}
big_case() {  # big_case NAME RECORDS LATE ARGS...
  local name=$1 d=$work/$1
  mkdir -p "$d"
  bench_host "$d/jwc_temp.txt" "$2" "$3"
  shift 3
  each_count "$name" "$d" "$@" >>"$results"
  rm -rf "$d"
}
# A worker's fault: with group E's scale the steps are finite, twice the
# step along is not. The parser's: group F's scale makes the steps
# themselves overflow. A coordinate that is not a number.
big_case late-worker-overflow 200000 lgE /x50 /y30 /m2 /n2
big_case late-parser-overflow 200000 lgF /x50 /y30 /m2 /n2
big_case late-domain 200000 'ci 0 -NAN' /x10 /y5 /m2 /n2
big_case many-copies 300 '' /x1 /y1 /m99 /n49
big_case million 1000000 '' /x10 /y5 /m2 /n2

if [ "$shim" != - ]; then
  # The Nth call failing: reads of the host's file (256 KiB each), writes
  # of temp.txt (256 KiB each), once or from then on; a short write, after
  # which the disk is full.
  d=$work/injected
  mkdir -p "$d"
  bench_host "$d/jwc_temp.txt" 200000
  for rule in read:2:EIO:always read:9:EIO:once read:20:EIO:always write:1:ENOSPC:always \
              write:3:EIO:once write:17:ENOSPC:always short:5:ENOSPC:always \
              short:40:ENOSPC:always; do
    EXE=$preloadable PLEXAR_PRE="env LD_PRELOAD=$shim PLEXAR_FAULT=$rule" each_count "fault $rule" "$d" \
      /x50 /y30 /m2 /n2 >>"$results"
  done
  rm -rf "$d"

  # A full disk: temp.txt fills a 24 MiB tmpfs, its own for each run.
  if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null &&
     unshare -m --propagation private true 2>/dev/null; then
    d=$work/full
    mkdir -p "$d"
    bench_host "$d/jwc_temp.txt" 60000
    cat >"$work/on_tmpfs.sh" <<'EOF'
# In a mount namespace of its own: a tmpfs over the run's directory, the
# host's file copied onto it, plexar run there, and what it left copied back.
set -u
run=$(pwd)
mount -t tmpfs -o size=24m plexar-identity "$run" || exit 99
cd "$run" || exit 99
cp "$HOST" jwc_temp.txt
"$@"
status=$?
mkdir -p "$KEEP"
cp -a "$run"/. "$KEEP"/
exit "$status"
EOF
    for t in 1 2 4 8; do
      r=$d/t$t
      rm -rf "$r" "$r".* && mkdir -p "$r"
      (cd "$r" && PLEXAR_THREADS=$t HOST=$d/jwc_temp.txt KEEP=$r.kept \
        unshare -m --propagation private bash "$work/on_tmpfs.sh" "$exe" /x50 /y30 /m4 /n4 \
        >"$r.stdout" 2>"$r.stderr" </dev/null)
      echo $? >"$r.status"
      rm -rf "$r" && mv "$r.kept" "$r"
    done
    bad=
    for t in 2 4 8; do
      why=$(differs "$d" "$t")
      [ -n "$why" ] && bad="$bad; $t threads:$why"
    done
    if [ -n "$bad" ]; then
      echo "full tmpfs differs$bad" >>"$results"
      mkdir -p "$kept" && cp -r "$d" "$kept/full"
    else
      echo "ok full-tmpfs $(cat "$d/t1.status")" >>"$results"
    fi
    rm -rf "$d"
  elif [ "${CI:-}" = true ]; then
    echo "full tmpfs: cannot mount one here (root and unshare -m needed)" >>"$results"
  else
    echo "SKIP full tmpfs: needs root and unshare -m"
  fi

  # Signals while the threads run: plexar ends by the signal, temp.txt
  # removed, the host's file as it was.
  d=$work/signal
  mkdir -p "$d"
  bench_host "$d/host" 300000
  for t in 1 2 4 8; do
    for sig in TERM INT HUP; do
      rm -rf "$d/run" && mkdir "$d/run" && cp "$d/host" "$d/run/jwc_temp.txt"
      (cd "$d/run" && PLEXAR_THREADS=$t exec "$exe" /x50 /y30 /m9 /n9 >/dev/null 2>&1 </dev/null) &
      pid=$!
      wait_until 30 larger_than "$d/run/temp.txt" 4000000
      kill -s "$sig" "$pid"
      { wait "$pid"; } 2>/dev/null  # bash would say the job was killed
      st=$?
      why=
      [ "$st" -eq $((128 + $(kill -l "$sig"))) ] || why="status $st"
      [ -e "$d/run/temp.txt" ] && why="$why; temp.txt left behind"
      cmp -s "$d/run/jwc_temp.txt" "$d/host" || why="$why; jwc_temp.txt is not the host's"
      if [ -z "$why" ]; then
        echo "ok SIG$sig-$t" >>"$results"
      else
        echo "SIG$sig at $t threads:$why" >>"$results"
      fi
    done
  done
  rm -rf "$d"
fi

while read -r first rest; do
  case $first in
    ok) pass ;;
    *) fail "$first $rest" ;;
  esac
done <"$results"
grep -v '^ok seed' "$results" | grep '^ok' | sed 's/^ok /  /'
statuses=$(awk '$1 == "ok" && $2 == "seed" {n[$NF]++} END {for (s in n) printf "%s:%d ", s, n[s]}' \
  "$results")
echo "exit statuses of the generated cases: $statuses"
ran=$(grep -c '^ok seed' "$results")
[ "$ran" -eq $((cases + 40)) ] || fail "only $ran of $((cases + 40)) generated cases ran alike"
summary
