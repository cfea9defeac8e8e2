#!/usr/bin/env bash
# DOS commands against the host tools, each as a whole run: COPY of a 100 MB file against cp,
# SORT of a 10 MB text against LC_ALL=C sort, TYPE of a 10 MB file to NUL against cat, DIR of a
# folder of 10,000 files against ls -l, FIND in a 100 MB text against grep -F, XCOPY /S of the
# 10,000 files against cp -r.
# Usage: bench/dos_commands.sh [build/vex]
set -euo pipefail
vex=$(realpath "${1:-build/vex}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c/many"
head -c 100000000 /dev/urandom > "$work/c/big.bin"
awk 'BEGIN { srand(7); for (i = 0; i < 357000; i++) printf "%08d line %06d of the text\n", int(rand() * 1e8), i }' \
  > "$work/c/text.txt"
for _ in $(seq 10); do cat "$work/c/text.txt"; done > "$work/c/hundred.txt"
(cd "$work/c/many" && seq -f 'F%05g.TXT' 10000 | xargs touch)
"$vex" --headless --drive "C=$work/c" >/dev/null || true   # first boot

now() { date +%s%N; }
best() {  # best of three wall-clock runs of a command, in ms
  local best=0
  for _ in 1 2 3; do
    local t0 t1
    t0=$(now); eval "$1" >/dev/null 2>&1 || true; t1=$(now)
    local ms=$(( (t1 - t0) / 1000000 ))
    if [ "$best" -eq 0 ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}
dos() { echo "\"$vex\" --headless --dos --drive \"C=$work/c\" --keys '$1{Enter}EXIT{Enter}'"; }

compare() {
  local name=$1 ours=$2 theirs=$3
  local a b
  a=$(best "$ours"); b=$(best "$theirs")
  awk -v n="$name" -v a="$a" -v b="$b" 'BEGIN { printf "%-28s vex %6d ms   host %6d ms   ratio %.2f\n", n, a, b, (b > 0 ? a / b : 0) }'
}

compare "COPY 100 MB / cp" "$(dos 'COPY BIG.BIN COPY.BIN')" "cp '$work/c/big.bin' '$work/c/copy2.bin'"
compare "SORT 10 MB / sort" "$(dos 'SORT TEXT.TXT > SORTED.TXT')" "LC_ALL=C sort '$work/c/text.txt' > '$work/c/sorted2.txt'"
compare "TYPE 10 MB to NUL / cat" "$(dos 'TYPE TEXT.TXT > NUL')" "cat '$work/c/text.txt' > /dev/null"
compare "FIND in 100 MB / grep -F" "$(dos 'FIND "line 00042" HUNDRED.TXT > FOUND.TXT')" "grep -F 'line 00042' '$work/c/hundred.txt' > '$work/c/found2.txt'"
compare "XCOPY 10,000 files / cp -r" "rm -rf '$work/c/xmany'; mkdir '$work/c/xmany'; $(dos 'XCOPY MANY XMANY /S /Y > NUL')" \
  "rm -rf '$work/xmany2'; mkdir '$work/xmany2'; cp -r '$work/c/many/.' '$work/xmany2'"
compare "DIR 10,000 files / ls -l" "$(dos 'DIR MANY > NUL')" "ls -l '$work/c/many' > /dev/null"
