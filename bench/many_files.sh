#!/usr/bin/env bash
# Work on many files in one folder, each as a whole `vex --headless --dos` run against the
# host tool doing the same: DEL *.* / rm -f, DELTREE / rm -rf, REN *.TXT *.DAT / a rename
# loop, MOVE *.TXT SUB / mv, COPY SRC\*.* DST / cp, at 1,000, 10,000 and 50,000 files (a
# ratio that stays flat is linear work); then the peak memory of DIR of 100,000 files.
# Usage: bench/many_files.sh [build/vex] [counts...]
set -euo pipefail
vex=$(realpath "${1:-build/vex}")
shift || true
counts=(1000 10000 50000)
if [ "$#" -gt 0 ]; then counts=("$@"); fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c"
"$vex" --headless --drive "C=$work/c" >/dev/null 2>&1 || true   # first boot

now() { date +%s%N; }
# fill DIR N: N empty-ish files F00001.TXT... in DIR
fill() { mkdir -p "$1" && (cd "$1" && seq -f 'F%06g.TXT' "$2" | xargs touch); }
dos() { "$vex" --headless --dos --drive "C=$work/c" --keys "$1{Enter}EXIT{Enter}" >/dev/null 2>&1 || true; }
# ms of one run of "$2" after a fresh setup by "$1"
timed() {
  rm -rf "$work/c/W" "$work/c/.vex-undelete"
  eval "$1"
  local t0 t1
  t0=$(now); eval "$2" >/dev/null 2>&1 || true; t1=$(now)
  echo $(( (t1 - t0) / 1000000 ))
}
compare() {  # name setup ours theirs
  local a b
  a=$(timed "$2" "$3"); b=$(timed "$2" "$4")
  awk -v n="$1" -v a="$a" -v b="$b" \
    'BEGIN { printf "%-34s vex %7d ms   host %7d ms   ratio %.2f\n", n, a, b, (b > 0 ? a / b : 0) }'
}

for n in "${counts[@]}"; do
  W="$work/c/W"
  compare "DEL *.* of $n / rm -f" "fill $W $n" "dos 'DEL W\\*.*{Enter}Y'" \
    "(cd $W && ls | xargs rm -f)"
  compare "DELTREE of $n / rm -rf" "fill $W/A $((n / 2)); fill $W/B $((n - n / 2))" \
    "dos 'DELTREE /Y W'" "rm -rf $W"
  compare "REN *.TXT *.DAT of $n / rename loop" "fill $W $n" "dos 'REN W\\*.TXT *.DAT'" \
    "(cd $W && perl -e 'for (glob \"*.TXT\") { (my \$d = \$_) =~ s/TXT\$/DAT/; rename \$_, \$d }')"
  compare "MOVE *.TXT SUB of $n / mv" "fill $W $n; mkdir $W/SUB" "dos 'MOVE W\\*.TXT W\\SUB'" \
    "(cd $W && ls | grep TXT | xargs mv -t SUB)"
  compare "COPY SRC\\*.* DST of $n / cp" "fill $W/SRC $n; mkdir $W/DST" \
    "dos 'COPY W\\SRC\\*.* W\\DST > NUL'" "(cd $W/SRC && ls | xargs cp -t ../DST)"
done

rm -rf "$work/c/W"
fill "$work/c/W" 100000
/usr/bin/time -o "$work/time.txt" -f '%M' "$vex" --headless --dos --drive "C=$work/c" \
  --keys 'DIR W > NUL{Enter}EXIT{Enter}' >/dev/null 2>&1 || true
peak=$(tail -1 "$work/time.txt")
awk -v k="$peak" 'BEGIN { printf "%-34s peak resident %.1f MB\n", "DIR of 100,000 files", k / 1024 }'
