#!/usr/bin/env bash
# How soon Ctrl-C stops a batch file's GOTO loop in a real 80x25 terminal (tmux): the time
# from the key sent to "Terminate batch job (Y/N)?" on the screen.
# Usage: bench/break.sh [build/vex] [runs]
set -euo pipefail
vex=$(realpath "${1:-build/vex}")
runs=${2:-10}
drive=$(mktemp -d)
sock=vex-break-$$
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$drive"' EXIT
mkdir -p "$drive/C"
printf '@ECHO OFF\r\n:TOP\r\nECHO tick\r\nGOTO TOP\r\nGOTO TOP\r\n' >"$drive/C/LOOP.BAT"
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -e "XDG_STATE_HOME=$drive/state" \
  "$vex --dos --drive C=$drive/C"
sleep 1.5
last_line() { tmux -L "$sock" capture-pane -p -t 0 | sed '/^ *$/d' | tail -n1; }
worst=0
total=0
for _ in $(seq "$runs"); do
  tmux -L "$sock" send-keys -t 0 -l loop
  tmux -L "$sock" send-keys -t 0 Enter
  sleep 0.3
  start=$(date +%s%N)
  tmux -L "$sock" send-keys -t 0 C-c
  until last_line | grep -q '(Y/N)?'; do :; done
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  total=$(( total + ms ))
  (( ms > worst )) && worst=$ms
  tmux -L "$sock" send-keys -t 0 -l y
  sleep 0.2
done
echo "Ctrl-C into a GOTO loop, $runs runs: $(( total / runs )) ms on average, $worst ms at worst (tmux's own round trips included)"
