#!/usr/bin/env bash
# Real DOS programs: instructions per second of a tight loop and the start-up time of a .COM,
# each against the same program in DOSBox (Debian's package, dynamic core, cycles=max) in the
# same run; then the CPU a program uses while it waits for a key in a real terminal (tmux).
# Usage: bench/x86_programs.sh [build/vex] [idle seconds]
set -euo pipefail
vex=$(realpath "${1:-build/vex}")
seconds=${2:-10}
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
sock=vex-x86-bench-$$
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
nasm -f bin "$here/x86/loop.asm" -o "$work/LOOP.COM"
nasm -f bin "$here/x86/quick.asm" -o "$work/QUICK.COM"
nasm -f bin "$here/../tests/dos/x86/programs/keys.asm" -o "$work/KEYS.COM"
instructions=$(( 2 * 65536 * 1000 + 4 * 1000 + 3 ))
cat > "$work/dosbox.conf" <<'CONF'
[sdl]
output=surface
[cpu]
core=dynamic
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
CONF

now() { date +%s%N; }
best() {  # best of three wall-clock runs of a command, in microseconds
  local best=0
  for _ in 1 2 3; do
    local t0 t1
    t0=$(now); eval "$1" >/dev/null 2>&1 || true; t1=$(now)
    local us=$(( (t1 - t0) / 1000 ))
    if [ "$best" -eq 0 ] || [ "$us" -lt "$best" ]; then best=$us; fi
  done
  echo "$best"
}
ours() { echo "'$vex' --headless --dos --drive 'C=$work' --keys '$1{Enter}{Idle 100000}EXIT{Enter}'"; }
theirs() {
  echo "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox -conf '$work/dosbox.conf' \
    -c 'mount c $work' -c 'c:' -c '$1' -c 'exit'"
}

vex_quick=$(best "$(ours QUICK)")
vex_loop=$(best "$(ours LOOP)")
box_quick=$(best "$(theirs QUICK)")
box_loop=$(best "$(theirs LOOP)")
awk -v n="$instructions" -v vq="$vex_quick" -v vl="$vex_loop" -v bq="$box_quick" -v bl="$box_loop" 'BEGIN {
  vm = n / ((vl - vq) / 1e6) / 1e6; bm = n / ((bl - bq) / 1e6) / 1e6
  printf "tight loop: vex %.1f M instructions/s, dosbox %.1f M instructions/s (ratio %.2f)\n", vm, bm, vm / bm
  printf "start-up of a .COM (whole run): vex %.1f ms, dosbox %.1f ms (ratio %.3f)\n", vq / 1000, bq / 1000, vq / bq
}'

# The start of a program inside a running DOS: 200 runs of QUICK against 200 REM lines.
quicks=$(printf 'QUICK{Enter}%.0s' $(seq 200))
rems=$(printf 'REM x{Enter}%.0s' $(seq 200))
many_quick=$(best "'$vex' --headless --dos --drive 'C=$work' --keys '${quicks}EXIT{Enter}'")
many_rem=$(best "'$vex' --headless --dos --drive 'C=$work' --keys '${rems}EXIT{Enter}'")
awk -v q="$many_quick" -v r="$many_rem" 'BEGIN {
  printf "start-up of a .COM inside a running DOS: %.2f ms\n", (q - r) / 200 / 1000
}'

# A program polling INT 16h for a key, in a real terminal.
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 "$vex --dos --drive C=$work"
sleep 1
tmux -L "$sock" send-keys KEYS Enter
sleep 1
pid=$(pgrep -f "$vex --dos --drive C=$work" | head -n1)
ticks=$(getconf CLK_TCK)
read -r u0 s0 < <(awk '{print $14, $15}' "/proc/$pid/stat")
sleep "$seconds"
read -r u1 s1 < <(awk '{print $14, $15}' "/proc/$pid/stat")
cpu=$(awk -v d=$(( (u1 + s1) - (u0 + s0) )) -v t="$ticks" -v s="$seconds" \
  'BEGIN { printf "%.3f", 100 * d / t / s }')
echo "program waiting for a key for ${seconds}s: cpu ${cpu}% of one core"
