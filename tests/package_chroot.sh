#!/usr/bin/env bash
# The program of the Linux package needs nothing but the kernel: the
# package is made from the source as the build guide shows, and its
# bin/plexar runs in a root directory that holds nothing else (chroot), no
# C library, no locale, no /dev, /proc or /tmp. There it must give the
# worked example's result and status line byte for byte; on a host's file
# whose result is 13 MB, with the threads and with its write-back calls
# (strace), the result of the same program outside; keep an extended attribute of
# the host's file; ask in Japanese, in Shift-JIS for a ja_JP.SJIS locale
# that the root does not have; and name an ignored argument in Japanese.
#
#   package_chroot.sh CMAKE SOURCE
set -u
. "$(dirname "$0")/lib.sh"
cmake=$1 src=$2
[ "$(id -u)" -eq 0 ] || skip "chroot needs root: the package's program is not run in an empty root"
need_tool chroot strace
# Where the environment is emptied, the tools are found by their paths.
chroot=$(command -v chroot) strace=$(command -v strace)

# The package, as the build guide makes it.
"$cmake" -S "$src" -B "$work/build" -DPLEXAR_TESTS=OFF >"$work/build.log" 2>&1 &&
  "$cmake" --build "$work/build" -j "$(nproc 2>/dev/null || echo 2)" --target package \
    >>"$work/build.log" 2>&1 || { fail "the package could not be made:"; tail -20 "$work/build.log"; summary; }
mkdir "$work/unpacked"
tar -C "$work/unpacked" -xzf "$work"/build/plexar-*-linux-*.tar.gz
shipped=$(echo "$work"/unpacked/plexar-*/bin/plexar)
[ -x "$shipped" ] || { fail "no bin/plexar in the package"; summary; }

# jail NAME HOST ENV... -- ARGS...: plexar run as /plexar in a fresh root
# $work/NAME holding only it and HOST as /jwc_temp.txt (with its extended
# attributes), with the environment words given and nothing else, and
# standard input from $work/NAME.in if there is one; its streams in
# $work/NAME.out and .err, the status in status. jail_pre, if set, is a
# command that runs chroot (strace).
jail() {
  local name=$1 host=$2 envs=() r=$work/$1
  shift 2
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  rm -rf "$r" && mkdir "$r"
  cp "$shipped" "$r/plexar"
  cp --preserve=xattr "$host" "$r/jwc_temp.txt"
  local in=/dev/null
  [ -f "$r.in" ] && in=$r.in
  env -i "${envs[@]}" ${jail_pre:-} "$chroot" "$r" /plexar "$@" <"$in" >"$r.out" 2>"$r.err"
  status=$?
}

# left NAME: what the root holds after the run, but for the program and
# jwc_temp.txt.
left() { (cd "$work/$1" && ls -A | grep -vx -e plexar -e jwc_temp.txt); }

ex=$root/examples
mapfile -t args <"$ex/args"

# The worked example.
jail example "$ex/jwc_temp.txt" -- "${args[@]}"
why=
[ "$status" -eq 0 ] || why="$why; status $status"
cmp -s "$work/example/jwc_temp.txt" "$ex/expect.jwc_temp.txt" || why="$why; jwc_temp.txt is not the result"
cmp -s "$work/example.out" "$ex/expect.stdout" || why="$why; the status line differs"
[ -s "$work/example.err" ] && why="$why; stderr: $(head -c 200 "$work/example.err")"
[ -n "$(left example)" ] && why="$why; left in the root: $(left example)"
verdict "the worked example" "$why"

# 13 MB of output: the threads, and the calls that start the write-back
# (each 4 MiB) and sync. The reference is the same program outside.
host_file "$work/big.txt" 700000 "$(head -n 5 "$ex/jwc_temp.txt" | tr -d '\r')"$'\n' $'10 10 20 10\nci 5 5 2.5\n'
mkdir "$work/outside"
cp "$work/big.txt" "$work/outside/jwc_temp.txt"
(cd "$work/outside" && PLEXAR_THREADS=1 "$shipped" "${args[@]}" >/dev/null 2>&1) ||
  fail "the packaged program failed outside the root"
for t in 1 4; do
  jail_pre="$strace -f -qq -e trace=sync_file_range,fsync -o $work/big$t.trace" \
    jail "big$t" "$work/big.txt" PLEXAR_THREADS=$t -- "${args[@]}"
  why=
  [ "$status" -eq 0 ] || why="$why; status $status: $(head -c 200 "$work/big$t.err")"
  cmp -s "$work/big$t/jwc_temp.txt" "$work/outside/jwc_temp.txt" ||
    why="$why; jwc_temp.txt is not the result made outside"
  [ "$(grep -c 'sync_file_range(.*= 0$' "$work/big$t.trace")" -ge 2 ] ||
    why="$why; fewer than two write-backs started"
  grep -q 'fsync(.*= 0$' "$work/big$t.trace" || why="$why; no fsync"
  verdict "13 MB of output, PLEXAR_THREADS=$t" "$why"
done

# An extended attribute of the host's file stays on the result.
if command -v setfattr >/dev/null && command -v getfattr >/dev/null; then
  cp "$ex/jwc_temp.txt" "$work/tagged.txt"
  if setfattr -n user.plexar -v kept "$work/tagged.txt" 2>/dev/null; then
    jail xattr "$work/tagged.txt" -- "${args[@]}"
    why=
    [ "$status" -eq 0 ] || why="$why; status $status"
    [ "$(getfattr --only-values -n user.plexar "$work/xattr/jwc_temp.txt" 2>/dev/null)" = kept ] ||
      why="$why; the result has not the host's attribute"
    verdict "an extended attribute" "$why"
  else
    echo "note: this file system keeps no user attributes; that case is left out"
  fi
fi

# --ask in Japanese, for a Shift-JIS locale the root has no files of: the
# questions in Shift-JIS (the bytes of 基準線方向のピッチ), then the run.
printf '50\n30\n2\n1\n' >"$work/ask.in"
jail ask "$ex/jwc_temp.txt" LANG=ja_JP.SJIS -- --ask
why=
[ "$status" -eq 0 ] || why="$why; status $status"
cmp -s "$work/ask/jwc_temp.txt" "$ex/expect.jwc_temp.txt" || why="$why; jwc_temp.txt is not the result"
LC_ALL=C grep -qaF "$(printf '\212\356\217\200\220\374\225\373\214\374\202\314\203\163\203\142\203\140 /x')" \
  "$work/ask.out" || why="$why; no question in Shift-JIS: $(head -c 80 "$work/ask.out" | od -c | head -3)"
verdict "--ask in a Shift-JIS locale" "$why"

# An ignored argument, named in Japanese.
jail ignored "$ex/jwc_temp.txt" LANG=ja_JP.UTF-8 -- -x50 "${args[@]}"
why=
[ "$status" -eq 0 ] || why="$why; status $status"
cmp -s "$work/ignored/jwc_temp.txt" "$ex/expect.jwc_temp.txt" || why="$why; jwc_temp.txt is not the result"
cmp -s "$work/ignored.err" <(printf '%s\n' 'plexar: 「-x50」を無視しました: オプションはスラッシュ、文字、値を続けて書きます（例: /x50）') ||
  why="$why; stderr: $(head -c 300 "$work/ignored.err")"
verdict "an ignored argument in Japanese" "$why"

summary
