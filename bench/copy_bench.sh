#!/usr/bin/env bash
# GOSETUP's throughput against the bare Win32 copy: a 200 MB product tree (half text,
# half random bytes, in 200 files over 10 folders) made into one disk by mkdisks,
# stored (NONE) and packed (SZDD, UNSQZ), installed by the engine through
# enginedriver.exe under Wine; against it the bare Win32 copy with a read-back
# (win_bench treecopy) and cp -r of the expanded tree; the stored copy once more with
# the journal's flushes made no-ops, for what its durability costs; and the peak
# memory of packed copies of the tree and of one 64 MiB file. For both architectures
# (x86, the disks' programs, and x86-64). Medians of 5 runs with warm caches, the
# kinds taking turns run by run so that each meets the machine's same moments.
#   bench/copy_bench.sh BUILD_DIR WORK_DIR     (Wine set up by run.sh)
set -eu  # no pipefail: "seq | head" ends seq with SIGPIPE by design
BUILD=$1
WORK=$2
mkdir -p "$WORK"
TREE=$WORK/tree
source "$(dirname "$0")/trees.sh"
make_big_tree "$TREE"

# One file of 64 MiB, for the peak memory of a packed copy against the file's size.
BIG=$WORK/big
if [ ! -f "$BIG/HUGE.TXT" ]; then
  mkdir -p "$BIG"
  seq 1 999999999 | head -c 67108864 > "$BIG/HUGE.TXT"
fi

install() {  # bin disks [driver mode]: the driver's output
  local disk target
  disk=$(winepath -w "$WORK/disks-$2/DISK1")
  target=$(winepath -w "$WORK")'\target\'
  rm -rf "$WORK/target"
  wine "$1/enginedriver.exe" ${3:-} install "$disk\\" "$target" ALL </dev/null | tr -d '\r'
  grep -q 'RESULT.COMPLETE' "$WORK/target/SETUP.LOG"
}

cp_ms() {
  rm -rf "$WORK/cp-target"
  local start end
  start=$(date +%s%N)
  cp -r "$TREE" "$WORK/cp-target"
  end=$(date +%s%N)
  rm -rf "$WORK/cp-target"
  echo $(( (end - start) / 1000000 ))
}

bare_ms() {  # bin
  wine "$1/win_bench.exe" treecopy "$(winepath -w "$TREE")" "$(winepath -w "$WORK")\\bare\\" \
    </dev/null | tr -d '\r' | sed -n 's/^treecopy_ms //p'
}

make_disks NONE
make_disks SZDD
make_disks UNSQZ
make_disks SZDD big BIG
mb=$(du -sm --exclude=.done "$TREE" | cut -f1)
for arch in x86:win-x86 x86-64:win; do
  name=${arch%%:*}
  bin=$BUILD/${arch#*:}/bin
  times=$WORK/times-$name
  rm -rf "$times"
  mkdir -p "$times"
  for run in $(seq 1 $RUNS); do
    cp_ms >>"$times/cp"
    bare_ms "$bin" >>"$times/bare"
    for method in NONE SZDD UNSQZ; do
      install "$bin" "$method" | sed -n 's/^gosetup_ms //p' >>"$times/$method"
    done
    # The journal's durability: each record flushed before its change, against none flushed.
    install "$bin" NONE no-flush | sed -n 's/^gosetup_ms //p' >>"$times/unflushed"
  done
  cp_time=$(median <"$times/cp")
  bare=$(median <"$times/bare")
  plain=$(median <"$times/NONE")
  szdd=$(median <"$times/SZDD")
  unsqz=$(median <"$times/UNSQZ")
  unflushed=$(median <"$times/unflushed")
  peak_tree=$(install "$bin" SZDD | sed -n 's/^peak_kb //p')
  peak_big=$(install "$bin" BIG | sed -n 's/^peak_kb //p')
  flushes=$(install "$bin" NONE no-flush | sed -n 's/^flushes //p')
  echo "GOSETUP copy of a ${mb} MB tree (verify mode on), $name, medians of $RUNS:"
  echo "  cp -r of the expanded tree   ${cp_time} ms"
  echo "  bare Win32 copy + read-back  ${bare} ms   speed $(ratio "$cp_time" "$bare")x cp -r (Wine's floor)"
  echo "  GOSETUP, stored (NONE)       ${plain} ms   speed $(ratio "$bare" "$plain")x the bare copy's (target >= 0.95)"
  echo "  GOSETUP, packed (SZDD)       ${szdd} ms   speed $(ratio "$bare" "$szdd")x the bare copy's (target >= 0.75)"
  echo "  GOSETUP, packed (UNSQZ)      ${unsqz} ms   speed $(ratio "$bare" "$unsqz")x the bare copy's (target >= 0.75)"
  echo "  GOSETUP, packed: peak working set $((peak_tree / 1024)) MB (files of 1 MiB), $((peak_big / 1024)) MB (one file of 64 MiB)"
  echo "  GOSETUP, stored, journal records not flushed  ${unflushed} ms: the ${flushes} flushes cost $((plain - unflushed)) ms;"
  echo "    without them $(ratio "$bare" "$unflushed")x the bare copy's speed"
  echo "  every run (ms): bare $(tr '\n' ' ' <"$times/bare")| stored $(tr '\n' ' ' <"$times/NONE")| SZDD $(tr '\n' ' ' <"$times/SZDD")| UNSQZ $(tr '\n' ' ' <"$times/UNSQZ")"
  echo
done
rm -rf "$WORK/target" "$WORK/disks-BIG" "$WORK/bare"
