#!/usr/bin/env bash
# Memory bounded by the budget whatever the input's size: peak resident memory of whole
# `vex --headless --dos` runs of SORT of 1 GB, FC of two 1 GB files (alike but for one line in
# the middle) and FC of two identical 216 MB files; and FC of two identical 6 MB texts against
# diff (best of three). Needs about 5 GB in the temporary folder; not part of the test suite.
# Usage: bench/memory.sh [build/vex]
set -euo pipefail
vex=$(realpath "${1:-build/vex}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c"
c=$work/c
# 10 MB of numbered lines in random order, repeated up to the size wanted.
awk 'BEGIN { srand(11); for (i = 0; i < 357000; i++) printf "%08d line %06d of the text\n", int(rand() * 1e8), i }' \
  > "$work/part.txt"
repeat() {  # repeat COUNT OUT [part]
  local i
  for ((i = 0; i < $1; i++)); do cat "${3:-$work/part.txt}"; done > "$2"
}
head -c 6000000 "$work/part.txt" > "$c/six.txt"
cp "$c/six.txt" "$c/six2.txt"
repeat 21 "$c/mid.txt"
cp "$c/mid.txt" "$c/mid2.txt"
repeat 100 "$c/big.txt"
sed '1s/^/changed /' "$work/part.txt" > "$work/changed.txt"
{ repeat 50 /dev/stdout; cat "$work/changed.txt"; repeat 49 /dev/stdout; } > "$c/big2.txt"
"$vex" --headless --drive "C=$c" >/dev/null || true   # first boot

dos() { echo "\"$vex\" --headless --dos --drive \"C=$c\" --keys '$1{Enter}EXIT{Enter}'"; }
peak() {  # peak resident memory of a command, in MB
  /usr/bin/time -f '%M' -o "$work/rss" bash -c "$1" >/dev/null 2>&1 || true
  tail -n 1 "$work/rss" | awk '{ printf "%.1f", $1 / 1024 }' 
}
now() { date +%s%N; }
best() {  # best of three wall-clock runs, in ms
  local best=0 t0 t1 ms
  for _ in 1 2 3; do
    t0=$(now); eval "$1" >/dev/null 2>&1 || true; t1=$(now)
    ms=$(( (t1 - t0) / 1000000 ))
    if [ "$best" -eq 0 ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

printf '%-34s peak %7s MB\n' "SORT 1 GB" "$(peak "$(dos 'SORT BIG.TXT > SORTED.TXT')")"
sorted=$(find "$c" -maxdepth 1 -iname sorted.txt)
cmp -s <(LC_ALL=C sort -s -f "$c/big.txt" | awk '{ printf "%s\r\n", $0 }') "$sorted" \
  && echo "  (output checked against sort -f)" || echo "  (output differs from sort -f)"
rm -f "$sorted"
printf '%-34s peak %7s MB\n' "FC two 1 GB files, one change" "$(peak "$(dos 'FC BIG.TXT BIG2.TXT > FC.TXT')")"
printf '%-34s peak %7s MB\n' "FC two identical 216 MB files" "$(peak "$(dos 'FC MID.TXT MID2.TXT > FC.TXT')")"
a=$(best "$(dos 'FC SIX.TXT SIX2.TXT > FC.TXT')")
b=$(best "diff '$c/six.txt' '$c/six2.txt' > /dev/null")
awk -v a="$a" -v b="$b" 'BEGIN { printf "%-34s vex %6d ms   diff %6d ms   ratio %.2f\n", "FC two identical 6 MB / diff", a, b, (b > 0 ? a / b : 0) }'
