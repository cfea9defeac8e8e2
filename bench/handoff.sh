#!/usr/bin/env bash
# One hand-off cycle headless (ECHO X typed, Enter, the batch runs, the shell is back at its
# prompt) and the resident memory at the prompt. Usage: bench/handoff.sh [build/vex] [runs]
set -euo pipefail
vex=$(realpath "${1:-build/vex}")
runs=${2:-200}
drive=$(mktemp -d)
trap 'rm -rf "$drive"' EXIT
"$vex" --headless --drive "C=$drive" >/dev/null || true
# No pause after commands, so the cycle comes back to the prompt by itself.
sed -i '6s/.*/0\r/' "$drive/VEX3/SETUP.DAT"
start=$(date +%s%N)
for _ in $(seq "$runs"); do
  "$vex" --headless --drive "C=$drive" --keys 'ECHO X{Enter}' >/dev/null || true
done
end=$(date +%s%N)
"$vex" --headless --drive "C=$drive" >/dev/null || true
start0=$(date +%s%N)
for _ in $(seq "$runs"); do
  "$vex" --headless --drive "C=$drive" >/dev/null || true
done
end0=$(date +%s%N)
rss=$( { /usr/bin/time -f '%M' "$vex" --headless --drive "C=$drive" --keys 'ECHO X{Enter}' >/dev/null; } 2>&1 | tail -n1 || true)
awk -v a="$start" -v b="$end" -v c="$start0" -v d="$end0" -v n="$runs" -v rss="$rss" 'BEGIN {
  whole = (b - a) / n / 1e6; plain = (d - c) / n / 1e6;
  printf "hand-off cycle: %.2f ms per whole run (a run with no command: %.2f ms; the cycle itself: %.2f ms); max rss %s kB\n", whole, plain, whole - plain, rss }'
