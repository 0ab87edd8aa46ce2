#!/usr/bin/env bash
# Another program changes the exchange while plexar runs. strace holds
# plexar for a second at a chosen system call (delay injection), and the
# test meanwhile puts a new file in the place of jwc_temp.txt by a rename,
# removes it or its whole directory, rewrites it in place (shorter, or with
# the same size), cuts it short, changes only its attributes (the same mode
# again, an extended attribute, a new hard link), changes a header byte
# through a shared mapping that leaves its size and times as they were, puts
# a file of its own in the place of temp.txt, or removes temp.txt. plexar
# reads both passes from the file it opened first, checks that the second
# pass reads the first pass's bytes again, and before the replacement that
# the name still refers to that file, unchanged, and that temp.txt is still
# its own: if not, "File not read" (or "File not written"), status 1, the
# line on standard error that says what the other program did, its own
# temp.txt removed, and what the other program made left exactly as it made
# it. Held the same way with nothing changed, the run succeeds.
#
#   changed_host.sh MAPPED_WRITER PLEXAR
set -u
. "$(dirname "$0")/lib.sh"
need_tool strace setfattr truncate
writer=$(abspath "$1")
plexar=$(abspath "$2")
strace -o /dev/null true 2>/dev/null || skip "strace cannot trace here"
strace -o /dev/null -e inject=getpid:delay_enter=1 true 2>/dev/null ||
  skip "this strace cannot delay a system call"
# The leak checker cannot run under a tracer.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
cmd=("$plexar")
args=(/x50 /y30 /m1)
# Single-threaded unless a case says otherwise: with threads, the body is
# read by a thread of its own.
export PLEXAR_THREADS=1
host=$work/host
other=$work/other
make_host "$host" 8000000
make_host "$other" 3000000
result=$work/result
reference "$host" "$result" "${args[@]}"
d=$work/run

# The number of reads plexar makes before it seeks back for the second pass
# (the loader's, the sanitizer's and the header scan's), from one traced run.
fresh_dir "$d" "$host"
(cd "$d" && exec strace -qq -o "$work/trace" -e trace=read,lseek "$plexar" "${args[@]}" >/dev/null 2>&1 </dev/null)
first_pass_reads=$(awk '/^lseek\(/ { print n; exit } /^read\(/ { n++ }' "$work/trace")
[ -n "$first_pass_reads" ] || { echo "FAIL: no seek back in the trace"; exit 1; }

changed_cause="plexar: jwc_temp.txt: not replaced: another program has changed it since plexar opened it"
attributes_cause="plexar: jwc_temp.txt: not replaced: another program has changed its attributes since plexar opened it"
replaced_cause="plexar: jwc_temp.txt: not replaced: another program has put another file in its place since plexar opened it"
removed_cause="plexar: jwc_temp.txt: not replaced: another program has removed it since plexar opened it"

# expect NAME STATUS MESSAGE CAUSE JWC [TEMP]: the outcome (ended_with),
# with jwc_temp.txt and (given) temp.txt byte for byte as those files (JWC
# "-": no jwc_temp.txt at all); no temp.txt otherwise.
expect() {
  local name=$1 jwc=$5 temp=${6:-} why
  why=$(ended_with "$d" "$2" "$3" "$4")
  if [ "$jwc" = - ]; then
    [ -e "$d/jwc_temp.txt" ] && why="$why; there is a jwc_temp.txt"
  else
    cmp -s "$d/jwc_temp.txt" "$jwc" || why="$why; jwc_temp.txt is not $(basename "$jwc")"
  fi
  if [ -n "$temp" ]; then
    cmp -s "$d/temp.txt" "$temp" || why="$why; temp.txt is not $(basename "$temp")"
  else
    [ -e "$d/temp.txt" ] && why="$why; temp.txt left behind"
  fi
  verdict "$name" "$why"
}

# Held with nothing changed: the delays alone change nothing.
nothing() { :; }
fresh_dir "$d" "$host"
traced lseek:1 nothing
expect "held at the seek back, nothing changed" 0 "" "" "$result"
fresh_dir "$d" "$host"
traced read:$((first_pass_reads + 3)) nothing
expect "held in the second pass, nothing changed" 0 "" "" "$result"

# A new file renamed into the place of jwc_temp.txt between the passes: the
# old one is read to the end, and the new one stays.
renamed() { cp "$other" "$d/new" && mv "$d/new" "$d/jwc_temp.txt"; }
fresh_dir "$d" "$host"
traced lseek:1 renamed
expect "replaced by a rename between the passes" 1 "File not read" "$replaced_cause" "$other"

removed() { rm "$d/jwc_temp.txt"; }
fresh_dir "$d" "$host"
traced lseek:1 removed
expect "removed between the passes" 1 "File not read" "$removed_cause" -

# Rewritten in place between the passes: the second pass would read the new
# body behind the old header.
rewritten() { cat "$other" >"$d/jwc_temp.txt"; }
fresh_dir "$d" "$host"
traced lseek:1 rewritten
expect "rewritten in place between the passes" 1 "File not read" "$changed_cause" "$other"

# Rewritten in place, shorter, during the second pass: the result would be
# cut short.
fresh_dir "$d" "$host"
traced read:$((first_pass_reads + 3)) rewritten
expect "rewritten in place during the second pass" 1 "File not read" "$changed_cause" "$other"
# With two workers the main thread reads the first pass and the header, and
# the parser the body: held at the parser's third read.
fresh_dir "$d" "$host"
PLEXAR_THREADS=2 traced read:3 rewritten $((first_pass_reads + 4))
expect "rewritten in place during the second pass, 2 workers" 1 "File not read" "$changed_cause" \
  "$other"

# The same size, other bytes: only the times tell.
same_size=$work/same_size
tr '0-9' '9876543210' <"$host" >"$same_size"
overwritten() { dd if="$same_size" of="$d/jwc_temp.txt" conv=notrunc status=none; }
fresh_dir "$d" "$host"
traced read:$((first_pass_reads + 3)) overwritten
expect "overwritten in place with as many bytes" 1 "File not read" "$changed_cause" "$same_size"
fresh_dir "$d" "$host"
PLEXAR_THREADS=2 traced read:3 overwritten $((first_pass_reads + 4))
expect "overwritten in place with as many bytes, 2 workers" 1 "File not read" "$changed_cause" \
  "$same_size"

# Cut short between the passes: in the header, so that the second pass
# would find no separator; in the body the first pass read; in the body
# beyond it. Each is a change, and says so.
for cut in 0 40 1000 1000000; do
  head -c "$cut" "$host" >"$work/cut"
  cut_short() { truncate -s "$cut" "$d/jwc_temp.txt"; }
  fresh_dir "$d" "$host"
  traced lseek:1 cut_short
  expect "cut to $cut bytes between the passes" 1 "File not read" "$changed_cause" "$work/cut"
done

# Only the attributes change: the run still gives up, and says why.
same_mode() { chmod "$(stat -c %a "$d/jwc_temp.txt")" "$d/jwc_temp.txt"; }
an_attribute() { setfattr -n user.plexar.test -v changed "$d/jwc_temp.txt"; }
a_hard_link() { ln "$d/jwc_temp.txt" "$d/another_name"; }
for change in same_mode an_attribute a_hard_link; do
  fresh_dir "$d" "$host"
  traced lseek:1 "$change"
  expect "$change between the passes" 1 "File not read" "$attributes_cause" "$host"
done

# mapped_change NAME HOST CHANGED AT CALLS FROM TO [FROM TO]...: HOST's
# bytes FROM changed to TO through a shared mapping whose pages were already
# dirty when plexar opened the file, while strace holds plexar at AT (with
# CALLS, as traced takes them; "" for none), so that the size and the times
# stay as they were and only the bytes tell; CHANGED is HOST with those
# changes. The run must end with "File not read" and the changed-file line,
# jwc_temp.txt as the other program left it.
mapped_change() {
  local name=$1 file=$2 changed=$3 at=$4 calls=$5 attempt i
  shift 5
  local pairs=("$@")
  mapped() {
    touch "$d.go"
    wait "$writer_pid"
  }
  for attempt in 1 2 3; do
    rm -rf "$d" "$d.out" "$d.err" "$d.go"
    mkdir "$d"
    cp "$file" "$d/jwc_temp.txt"
    "$writer" "$d/jwc_temp.txt" "${pairs[0]}" "${pairs[1]}" "$d.go" "${pairs[@]:2}" >"$work/writer.out" &
    writer_pid=$!
    for i in $(seq 500); do
      grep -q '^ready' "$work/writer.out" && break
      sleep 0.01
    done
    traced "$at" mapped $calls
    # The case shows the fault only if the mapped write left no trace (the
    # system may write a dirty page back meanwhile, and the next write to it
    # then sets the times).
    [ "$(sed -n 's/^ready //p' "$work/writer.out")" = "$(sed -n 's/^changed //p' "$work/writer.out")" ] && break
    echo "attempt $attempt: the mapped write changed the times: $(tr '\n' ' ' <"$work/writer.out")"
  done
  if [ "$(sed -n 's/^ready //p' "$work/writer.out")" != "$(sed -n 's/^changed //p' "$work/writer.out")" ]; then
    fail "$name: the mapped write left a trace in the times three times: $(tr '\n' ' ' <"$work/writer.out")"
    return
  fi
  expect "$name" 1 "File not read" "$changed_cause" "$changed"
}

# A header byte changed between the passes: the steps would come from hp2
# 100 30, the copied header would say hp2 170 30.
small=$work/small
printf 'plexar mapped fixture\r\nhs 1 1 2 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0 ly1 lt1 lc2\r\nhp1 0 0\r\nhp2 100 30\r\n#\r\n10 10 20 10\r\nci 5 5 2.5\r\n' >"$small"
sed 's/hp2 100 30/hp2 170 30/' "$small" >"$work/small_changed"
mapped_change "a header byte changed through a shared mapping between the passes" \
  "$small" "$work/small_changed" lseek:1 "" "hp2 100 30" "hp2 170 30"

# Two body records changed during the second pass, which is held at its
# third read: one it has read (about 400 KB in, beyond what the first pass
# read), one it has not (near the end). The result would hold the old first
# and the new second, matching neither file; the file read again before
# the replacement shows the first. With one thread, and with four workers,
# whose parser reads the body from its second read on.
# with_records FILE AT1 RECORD1 AT2 RECORD2: the host's file with RECORD1
# put in at byte AT1 and RECORD2 at AT2 (AT1 < AT2), into FILE.
with_records() {
  {
    head -c "$2" "$host"
    printf '%s\r\n' "$3"
    tail -c +$(($2 + 1)) "$host" | head -c $(($4 - $2))
    printf '%s\r\n' "$5"
    tail -c +$(($4 + 1)) "$host"
  } >"$1"
}
marked=$work/marked
with_records "$marked" 400000 'ci 1111 1111 1' 7400000 'ci 2222 2222 2'
sed 's/ci 1111 1111 1/ci 1119 1111 1/; s/ci 2222 2222 2/ci 2229 2222 2/' "$marked" >"$work/marked_changed"
mapped_change "two body records changed through a shared mapping, one read, one not yet" \
  "$marked" "$work/marked_changed" read:$((first_pass_reads + 3)) "" \
  "ci 1111 1111 1" "ci 1119 1111 1" "ci 2222 2222 2" "ci 2229 2222 2"
PLEXAR_THREADS=4 mapped_change \
  "two body records changed through a shared mapping, one read, one not yet, 4 workers" \
  "$marked" "$work/marked_changed" read:3 $((first_pass_reads + 4)) \
  "ci 1111 1111 1" "ci 1119 1111 1" "ci 2222 2222 2" "ci 2229 2222 2"

# The end of the file before its size, in the second pass or in the reading
# again before the replacement: each of their reads that brings bytes is
# made to bring none instead (strace), and the run must end with "File not
# read" and the changed-file line, the host's file as it was. A read that
# finds the end of the file anyway changes nothing.
eof_host=$work/eof_host
make_host "$eof_host" 1200000
reference "$eof_host" "$work/eof_result" "${args[@]}"
fresh_dir "$d" "$eof_host"
(cd "$d" && exec strace -qq -o "$work/trace" -e trace=read "$plexar" "${args[@]}" >/dev/null 2>&1 </dev/null)
reads=$(grep -c '^read(' "$work/trace")
ended=" $(awk '/^read\(/ { n++; if (/ = 0$/) printf "%d ", n }' "$work/trace")"
for ((n = first_pass_reads + 1; n <= reads; n++)); do
  fresh_dir "$d" "$eof_host"
  (cd "$d" && exec strace -qq -o /dev/null -e trace=read -e inject=read:retval=0:when=$n \
    "$plexar" "${args[@]}" >"$d.out" 2>"$d.err" </dev/null)
  status=$?
  if [ "${ended#* $n }" != "$ended" ]; then
    verdict "read $n of $reads, which finds the end anyway, made to find it" \
      "$(succeeded "$d" "$work/eof_result")"
  else
    expect "read $n of $reads made to find the end of the file" 1 "File not read" "$changed_cause" \
      "$eof_host"
  fi
done

# The reading again before the replacement reads ranges of 128 KiB by
# positioned reads, on up to six threads (a 3 MB file: 23 ranges, six
# readers), every thread counting its own calls: the Nth positioned read
# of each made to find the end of the file, or to fail with EIO. A run in
# which strace made none so must succeed; one in which it did must end with
# "File not read" and the changed-file line, or the line that says the
# read failed, the host's file as it was.
ranges_host=$work/ranges_host
make_host "$ranges_host" 3000000
reference "$ranges_host" "$work/ranges_result" "${args[@]}"
# A program linked with shared libraries (under a sanitizer) has its
# loader's positioned reads first on the main thread: those are left
# alone, and each thread's reads from the next on are made to fail.
fresh_dir "$d" "$ranges_host"
(cd "$d" && exec strace -f -qq -o "$work/trace" -e trace=pread64,openat "$plexar" "${args[@]}" \
  >/dev/null 2>&1 </dev/null)
loader_reads=$(awk '/openat\(.*"jwc_temp\.txt"/ { print n + 0; exit } /pread64\(/ { n++ }' "$work/trace")
[ -n "$loader_reads" ] || { echo "FAIL: jwc_temp.txt not opened in the trace"; exit 1; }
for inject in retval=0 error=EIO; do
  injected=0
  for ((n = loader_reads + 1; n <= loader_reads + 40; n++)); do
    fresh_dir "$d" "$ranges_host"
    (cd "$d" && exec strace -f -qq -o "$work/trace" -e trace=pread64 \
      -e inject=pread64:$inject:when=$n "$plexar" "${args[@]}" >"$d.out" 2>"$d.err" </dev/null)
    status=$?
    if ! grep -q 'INJECTED' "$work/trace"; then
      verdict "positioned read $((n - loader_reads)) of each reader, none of which reads so far, made to $inject" \
        "$(succeeded "$d" "$work/ranges_result")"
      break
    fi
    injected=$((injected + 1))
    if [ "$inject" = retval=0 ]; then
      expect "positioned read $((n - loader_reads)) of each reader made to find the end of the file" 1 "File not read" \
        "$changed_cause" "$ranges_host"
    else
      expect "positioned read $((n - loader_reads)) of each reader made to fail" 1 "File not read" \
        "plexar: jwc_temp.txt: cannot read: Input/output error" "$ranges_host"
    fi
  done
  [ "$injected" -ge 1 ] || fail "$inject: strace made no run's positioned reads so"
done

# A record in the middle of the file, or near its end, changed through a
# shared mapping once the second pass is over (plexar held at the sync of
# temp.txt): the ranges that the readers of the reading again share show
# it, wherever it lies.
ranged=$work/ranged
with_records "$ranged" 4000000 'ci 3333 3333 3' 7900000 'ci 4444 4444 4'
sed 's/ci 3333 3333 3/ci 3339 3333 3/' "$ranged" >"$work/ranged_middle"
sed 's/ci 4444 4444 4/ci 4449 4444 4/' "$ranged" >"$work/ranged_end"
mapped_change "a record in the middle changed through a shared mapping after the second pass" \
  "$ranged" "$work/ranged_middle" fsync:1 "" "ci 3333 3333 3" "ci 3339 3333 3"
mapped_change "a record near the end changed through a shared mapping after the second pass" \
  "$ranged" "$work/ranged_end" fsync:1 "" "ci 4444 4444 4" "ci 4449 4444 4"

# The directory removed, with both files, just before the rename: the
# replacement fails, and the line does not say that the result is in
# temp.txt, which went with the directory.
gone() { rm -rf "$d"; }
fresh_dir "$d" "$host"
traced rename:1 gone
why=
[ "$status" -eq 255 ] || why="status $status, expected 255"
cmp -s "$d.err" <(echo "plexar: cannot replace jwc_temp.txt with temp.txt: No such file or directory") ||
  why="$why; stderr: \"$(head -c 200 "$d.err")\""
verdict "the directory removed before the rename" "$why"

# Another program's file in the place of temp.txt while it is synced: it is
# neither renamed nor removed.
printf 'another program made this\r\n' >"$work/foreign"
displaced() { cp "$work/foreign" "$d/foreign" && mv "$d/foreign" "$d/temp.txt"; }
fresh_dir "$d" "$host"
traced fsync:1 displaced
expect "temp.txt replaced by another program" 1 "File not written" \
  "plexar: temp.txt: not renamed: another program has replaced it while plexar wrote it" \
  "$host" "$work/foreign"

# temp.txt removed by another program while it is synced: nothing to
# rename, and the line says that it was removed.
removed_temp() { rm "$d/temp.txt"; }
fresh_dir "$d" "$host"
traced fsync:1 removed_temp
expect "temp.txt removed by another program" 1 "File not written" \
  "plexar: temp.txt: not renamed: another program has removed it while plexar wrote it" "$host"

summary
