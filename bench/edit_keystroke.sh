#!/usr/bin/env bash
# EDIT on an 11 MB text file, as whole headless runs: opening it (and leaving), keystrokes each
# followed by a redraw (typing, moving and line splits near the cursor, then edits alternating
# between the two ends of the file), and saving it. A run's fixed cost (process start, boot,
# open) is taken off by a run that only opens and leaves. Usage: bench/edit_keystroke.sh [build/vex]
set -euo pipefail
vex=$(realpath "${1:-build/vex}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c"
awk 'BEGIN { for (i = 0; i < 200000; i++) printf "line %06d of the ten megabyte text, with some words\r\n", i }' \
  > "$work/c/big.txt"
"$vex" --headless --drive "C=$work/c" >/dev/null 2>&1 || true   # first boot

now() { date +%s%N; }
best() {  # best of three wall-clock runs of a key script, in microseconds
  local best=0
  printf '%s' "$1" > "$work/keys"
  for _ in 1 2 3; do
    local t0 t1
    t0=$(now)
    "$vex" --headless --dos --drive "C=$work/c" --keys-file "$work/keys" >/dev/null 2>&1 || true
    t1=$(now)
    local us=$(( (t1 - t0) / 1000 ))
    if [ "$best" -eq 0 ] || [ "$us" -lt "$best" ]; then best=$us; fi
  done
  echo "$best"
}
repeat() { local out=""; for ((i = 0; i < $2; i++)); do out+=$1; done; printf '%s' "$out"; }

n=5000
empty=$(best 'EXIT{Enter}')
open=$(best 'EDIT BIG.TXT{Enter}{Alt-F}xEXIT{Enter}')
near=$(best "EDIT BIG.TXT{Enter}{PgDn}{PgDn}$(repeat 'ab{Down}{Enter}{Right}' $((n / 5))){Alt-F}xnEXIT{Enter}")
far=$(best "EDIT BIG.TXT{Enter}$(repeat '{Ctrl-End}{Enter}{Ctrl-Home}{Enter}{PgDn}' $((n / 5))){Alt-F}xnEXIT{Enter}")
save=$(best 'EDIT BIG.TXT{Enter}x{Alt-F}s{Alt-F}xEXIT{Enter}')
awk -v e="$empty" -v o="$open" -v a="$near" -v f="$far" -v s="$save" -v n="$n" 'BEGIN {
  printf "open 11 MB: %.1f ms; keystroke to redraw: %.3f ms near the cursor, %.3f ms alternating ends; save: %.1f ms\n",
    (o - e) / 1000, (a - o) / n / 1000, (f - o) / n / 1000, (s - o) / 1000 }'
