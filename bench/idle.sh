#!/usr/bin/env bash
# The shell idle at its prompt in a real 80x25 terminal (tmux): CPU use over a window and
# the bytes written to the terminal. Usage: bench/idle.sh [build/vex] [seconds] [shell|dos]
# (dos: idle at the DOS prompt of --dos instead, with its line editor waiting for a key).
set -euo pipefail
vex=$(realpath "${1:-build/vex}")
seconds=${2:-20}
where=${3:-shell}
case "$where" in
  shell) mode="" ;;
  dos) mode="--dos" ;;
  *) echo "usage: bench/idle.sh [build/vex] [seconds] [shell|dos]" >&2; exit 2 ;;
esac
drive=$(mktemp -d)
sock=vex-bench-$$
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$drive"' EXIT
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -e "XDG_STATE_HOME=$drive/state" \
  "$vex $mode --drive C=$drive"
sleep 2
pid=$(pgrep -f -- "$vex $mode *--drive C=$drive" | head -n1)
ticks=$(getconf CLK_TCK)
read -r u0 s0 < <(awk '{print $14, $15}' "/proc/$pid/stat")
w0=$(awk '/^wchar/ {print $2}' "/proc/$pid/io")
sleep "$seconds"
read -r u1 s1 < <(awk '{print $14, $15}' "/proc/$pid/stat")
w1=$(awk '/^wchar/ {print $2}' "/proc/$pid/io")
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
cpu=$(awk -v d=$(( (u1 + s1) - (u0 + s0) )) -v t="$ticks" -v s="$seconds" \
  'BEGIN { printf "%.3f", 100 * d / t / s }')
echo "idle at the $where prompt for ${seconds}s: cpu ${cpu}% of one core, $(( w1 - w0 )) bytes written, rss ${rss} kB"
