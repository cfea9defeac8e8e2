#!/usr/bin/env bash
# COPY onto a 1.44 MB image against mcopy: one file of 1 MB, and 100 files of 10 KB, each
# onto a fresh image made by mkfs.fat (best of five). Ours flushes in order (data, FAT,
# entries, with fdatasync between); mcopy does not sync at all.
# The same copies are then made by the vex program itself, a COPY typed at its DOS prompt with
# the image as drive A: (--drive A=FILE.IMG), the whole run of vex timed.
# Usage: bench/fat_copy.sh [BUILD_DIR]   (a build with libvex_dos.a, e.g. from scripts/start)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
cmake --build "$build" -j8 --target vex_dos vex >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -Isrc bench/fat_copy.cpp "$build/libvex_dos.a" "$build/libvex_machine.a" \
  -o "$work/fat_copy"
export PATH=/usr/sbin:/sbin:$PATH MTOOLS_SKIP_CHECK=1
mkfs.fat -C --invariant -F 12 "$work/blank.img" 1440 >/dev/null
mkdir -p "$work/one" "$work/many"
head -c 1048576 /dev/urandom > "$work/one/BIG.BIN"
for i in $(seq -w 1 100); do head -c 10240 /dev/urandom > "$work/many/F$i.BIN"; done

now() { date +%s%N; }
best() {  # best of five wall-clock runs, in microseconds, each onto a fresh image
  local best=0
  for _ in 1 2 3 4 5; do
    cp "$work/blank.img" "$work/disk.img"
    local t0 t1
    t0=$(now); eval "$1" >/dev/null; t1=$(now)
    local us=$(( (t1 - t0) / 1000 ))
    if [ "$best" -eq 0 ] || [ "$us" -lt "$best" ]; then best=$us; fi
  done
  echo "$best"
}
compare() {
  local name=$1 files=$2 a b
  a=$(best "'$work/fat_copy' '$work/disk.img' $files")
  fsck.fat -n "$work/disk.img" >/dev/null
  b=$(best "mcopy -i '$work/disk.img' $files ::")
  awk -v n="$name" -v a="$a" -v b="$b" 'BEGIN { printf "%-30s vex %7.1f ms   mcopy %7.1f ms   ratio %.2f\n", n, a / 1000, b / 1000, (b > 0 ? a / b : 0) }'
}
compare "COPY 1 MB / mcopy" "'$work/one/BIG.BIN'"
compare "COPY 100 files of 10 KB / mcopy" "$work/many/*"

through_vex() {  # a whole vex run: COPY from the folder drive C: onto the image A:
  local folder=$1 what=$2
  echo "'$build/vex' --headless --dos --drive C='$folder' --drive A='$work/disk.img' --keys 'copy c:\\$what a:\\{Enter}exit{Enter}'"
}
compare_vex() {
  local name=$1 folder=$2 what=$3 files=$4 a b
  a=$(best "$(through_vex "$folder" "$what")")
  fsck.fat -n "$work/disk.img" >/dev/null
  b=$(best "mcopy -i '$work/disk.img' $files ::")
  awk -v n="$name" -v a="$a" -v b="$b" 'BEGIN { printf "%-30s vex %7.1f ms   mcopy %7.1f ms   ratio %.2f\n", n, a / 1000, b / 1000, (b > 0 ? a / b : 0) }'
}
# A first run adds vex's own files to each folder, outside what is timed.
cp "$work/blank.img" "$work/disk.img"
eval "$(through_vex "$work/one" BIG.BIN)" >/dev/null 2>&1
cp "$work/blank.img" "$work/disk.img"
eval "$(through_vex "$work/many" 'F*.BIN')" >/dev/null 2>&1
compare_vex "COPY 1 MB through vex" "$work/one" BIG.BIN "'$work/one/BIG.BIN'"
compare_vex "COPY 100 files through vex" "$work/many" 'F*.BIN' "$work/many/F*.BIN"
