#!/usr/bin/env bash
# GOSETUP's throughput against cp -r: a 200 MB product tree (half text, half random
# bytes, in 200 files over 10 folders) made into one disk by mkdisks, stored (NONE)
# and packed (SZDD), installed by the engine through enginedriver.exe under Wine, and
# the expanded tree copied by cp -r; the stored copy once more with the journal's
# flushes made no-ops, for what its durability costs; and the peak memory of packed
# copies of the tree and of one 64 MiB file. Medians of 3 runs, warm caches.
#   bench/copy_bench.sh BUILD_DIR WORK_DIR     (Wine set up by run.sh)
set -eu  # no pipefail: "seq | head" ends seq with SIGPIPE by design
BUILD=$1
WORK=$2
mkdir -p "$WORK"
TREE=$WORK/tree

if [ ! -f "$TREE/.done" ]; then
  rm -rf "$TREE"
  for d in $(seq 0 9); do
    mkdir -p "$TREE/DIR$d"
    for f in $(seq 0 19); do
      if [ $(( f % 2 )) -eq 0 ]; then
        seq $((d * 1000000 + f * 100000)) 999999999 | head -c 1048576 > "$TREE/DIR$d/F$f.TXT"
      else
        head -c 1048576 /dev/urandom > "$TREE/DIR$d/F$f.BIN"
      fi
    done
  done
  touch "$TREE/.done"
fi

# One file of 64 MiB, for the peak memory of a packed copy against the file's size.
BIG=$WORK/big
if [ ! -f "$BIG/HUGE.TXT" ]; then
  mkdir -p "$BIG"
  seq 1 999999999 | head -c 67108864 > "$BIG/HUGE.TXT"
fi

make_disks() {  # method [source folder] [disks name]
  local source=${2:-tree} name=${3:-$1}
  local manifest=$WORK/copy-$name.ini
  {
    printf '[Product]\r\nName=Bench\r\nDiskSize=0\r\nTime=19940601T120000\r\nSource=%s\r\n' "$source"
    printf '[System]\r\n[Component ALL]\r\nMethod=%s\r\n' "$1"
    (cd "$WORK/$source" && find . -type f ! -name .done | sed 's|^\./||; s|/|\\|g' | sort | sed 's/$/\r/')
  } > "$manifest"
  rm -rf "$WORK/disks-$name"
  "$BUILD/host/bin/mkdisks" "$manifest" --programs "$BUILD/win/bin" --out "$WORK/disks-$name" 2>/dev/null >/dev/null
}

median() { sort -n | sed -n 2p; }

install() {  # method [driver mode]: the driver's output
  local disk target
  disk=$(winepath -w "$WORK/disks-$1/DISK1")
  target=$(winepath -w "$WORK")'\target\'
  rm -rf "$WORK/target"
  wine "$BUILD/win/bin/enginedriver.exe" ${2:-} install "$disk\\" "$target" ALL </dev/null | tr -d '\r'
  grep -q 'RESULT.COMPLETE' "$WORK/target/SETUP.LOG"
}

gosetup_ms() {  # method [driver mode]
  for run in 1 2 3; do
    install "$@" | sed -n 's/^gosetup_ms //p'
  done | median
}

cp_ms() {
  for run in 1 2 3; do
    rm -rf "$WORK/cp-target"
    local start end
    start=$(date +%s%N)
    cp -r "$TREE" "$WORK/cp-target"
    end=$(date +%s%N)
    echo $(( (end - start) / 1000000 ))
  done | median
}

make_disks NONE
make_disks SZDD
make_disks SZDD big BIG
cp_time=$(cp_ms)
# A bare Win32 copy of the tree with a read-back pass, no checking: Wine's own floor.
bare=$(wine "$BUILD/win/bin/win_bench.exe" treecopy "$(winepath -w "$TREE")" "$(winepath -w "$WORK")\\bare" \
  </dev/null | tr -d '\r' | sed -n 's/^treecopy_ms //p')
plain=$(gosetup_ms NONE)
packed=$(gosetup_ms SZDD)
# The journal's durability: each record flushed before its change, against none flushed.
unflushed=$(gosetup_ms NONE no-flush)
peak_tree=$(install SZDD | sed -n 's/^peak_kb //p')
peak_big=$(install BIG | sed -n 's/^peak_kb //p')
flushes=$(install NONE no-flush | sed -n 's/^flushes //p')
rm -rf "$WORK/target" "$WORK/cp-target" "$WORK/disks-BIG"
mb=$(du -sm --exclude=.done "$TREE" | cut -f1)
echo "GOSETUP copy of a ${mb} MB tree (verify mode on), medians of 3:"
echo "  cp -r of the expanded tree   ${cp_time} ms"
echo "  bare Win32 copy + read-back  ${bare} ms   speed $(awk "BEGIN{printf \"%.2f\", $cp_time/$bare}")x cp -r (Wine's floor)"
echo "  GOSETUP, stored (NONE)       ${plain} ms   speed $(awk "BEGIN{printf \"%.2f\", $bare/$plain}")x the bare copy's (target >= 0.95)"
echo "  GOSETUP, packed (SZDD)       ${packed} ms   speed $(awk "BEGIN{printf \"%.2f\", $bare/$packed}")x the bare copy's (target >= 0.75)"
echo "  GOSETUP, packed: peak working set $((peak_tree / 1024)) MB (files of 1 MiB), $((peak_big / 1024)) MB (one file of 64 MiB)"
echo "  GOSETUP, stored, journal records not flushed  ${unflushed} ms: the ${flushes} flushes cost $((plain - unflushed)) ms"
