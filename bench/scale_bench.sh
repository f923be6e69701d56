#!/usr/bin/env bash
# An installation's whole life at every size, under the same Wine, each step a whole
# process (started by `wine`, timed until it ends): mkdisks (host), the engine's
# install (enginedriver.exe, verify mode on), the repair's check of the intact
# installation, and its uninstall (UNINSTAL.EXE's own removal run, /run 0 0 KEY,
# from a copy beside the work, as the hand-over runs it; its boxes answered at once by
# win_bench), for x86 and x86-64, each with the programs of its architecture on its
# disks; NSIS's install and uninstall of the same tree (stored, its uninstaller's
# `RMDir /r`, run with _?= as NSIS runs it itself); Windows Installer's uninstall
# (wixl package, `msiexec /x`) for the two smaller trees; and the floor: win_bench
# making the same files from memory with CreateFileA, WriteFile and CloseHandle
# alone, on 1 and on 4 threads (x86-64).
# The trees: 200 files of 1 MiB, and 2,000, 20,000 and 100,000 of 4 KiB (20 folders).
# Medians of RUNS (5) runs, the steps taking turns run by run; the 100,000-file tree
# takes LARGE_RUNS (RUNS) runs: about 18 minutes each. SIZES picks the trees.
# Prints the table rows for docs/benchmarks.md.
#   bench/scale_bench.sh BUILD_DIR WORK_DIR     (Wine set up by run.sh)
set -eu
BUILD=$1
WORK=$2
source "$(dirname "$0")/trees.sh"
SCALE=$WORK/scale
TIMES=$SCALE/times
LARGE_RUNS=${LARGE_RUNS:-$RUNS}
SIZES=${SIZES:-"tree small2000 small20000 small100000"}
rm -rf "$TIMES"
mkdir -p "$TIMES"
now_ms() { echo $(($(date +%s%N) / 1000000)); }
count_of() { find "$WORK/$1" -type f ! -name .done | wc -l; }

# The trees, their disks (mkdisks timed: the median of its runs) and NSIS packages.
for tree in $SIZES; do
  case $tree in
    tree) make_big_tree "$WORK/tree" ;;
    *) make_small_tree "$WORK/$tree" "${tree#small}" ;;
  esac
  for arch in x86 x64; do
    for run in $(seq 1 "$RUNS"); do
      t0=$(now_ms)
      make_disks NONE "$tree" "scale-$tree-$arch" "$arch"
      echo $(($(now_ms) - t0)) >>"$TIMES/mkdisks-$tree-$arch"
    done
  done
  {
    echo "Name Bench"
    echo "OutFile $SCALE/nsis-$tree.exe"
    echo "InstallDir C:\\BenchNsis"
    echo "RequestExecutionLevel admin"
    echo "SetCompress off"
    echo "SetDatablockOptimize off"
    echo "Section"
    echo "SetOutPath \$INSTDIR"
    echo "File /r /x .done $WORK/$tree/*"
    echo "WriteUninstaller \$INSTDIR\\uninst.exe"
    echo "SectionEnd"
    echo "Section Uninstall"
    echo "RMDir /r \$INSTDIR"
    echo "SectionEnd"
  } >"$SCALE/nsis-$tree.nsi"
  [ "$SCALE/nsis-$tree.exe" -nt "$WORK/$tree/.done" ] || makensis -V1 "$SCALE/nsis-$tree.nsi" >/dev/null
done

TARGET=$(winepath -w "$WORK")'\starget\'
NTARGET=$(winepath -w "$WORK")'\sntarget'
MTARGET=$(winepath -w "$WORK")'\smtarget\'
declare -A DISK
for tree in $SIZES; do
  for arch in x86 x64; do DISK[$tree-$arch]=$(winepath -w "$WORK/disks-scale-$tree-$arch/DISK1")'\'; done
done
for arch in x86:win-x86 x64:win; do cp "$BUILD/${arch#*:}/bin/UNINSTAL.EXE" "$SCALE/UNINSTAL-${arch%%:*}.EXE"; done
WSCALE=$(winepath -w "$SCALE")
KEY=Bench

timed() {  # name command...: appends the whole time to TIMES/name
  local t0 t1
  t0=$(now_ms)
  "${@:2}" </dev/null >"$SCALE/out" 2>/dev/null
  t1=$(now_ms)
  echo "$((t1 - t0))" >>"$TIMES/$1"
}

answered() {  # win_bench answer's run ended with exit code $1
  grep -q "^exit $1" <(tr -d '\r' <"$SCALE/out")
}

# The most resident memory (VmHWM, kB) of the Wine processes whose command line holds
# PATTERN, polled every 50 ms while they run, into TIMES/NAME: Wine's own libraries
# are in it (the floor's figure shows how much).
watch_peak() {  # pattern name
  (
    peak=0
    while :; do
      for p in $(pgrep -f "$1" || true); do
        kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$p/status" 2>/dev/null || true)
        [ -n "$kb" ] && [ "$kb" -gt "$peak" ] && peak=$kb
      done
      echo "$peak" >"$SCALE/peak"
      sleep 0.05
    done
  ) &
  WATCH=$!
  WATCHED=$2
}
end_watch() {
  kill "$WATCH" 2>/dev/null || true
  wait "$WATCH" 2>/dev/null || true
  cat "$SCALE/peak" >>"$TIMES/$WATCHED"
}

life() {  # tree arch bin
  local tree=$1 arch=$2 bin=$3 peak
  rm -rf "$WORK/starget"
  watch_peak "enginedriver.exe install" "peak-install-$arch-$tree"
  timed "install-$arch-$tree" wine "$bin/enginedriver.exe" install "${DISK[$tree-$arch]}" "$TARGET" ALL
  end_watch
  grep -q 'RESULT.COMPLETE' "$WORK/starget/SETUP.LOG"
  watch_peak "UNINSTAL-$arch.EXE" "peak-repair-$arch-$tree"
  timed "repair-$arch-$tree" wine "$BUILD/win/bin/win_bench.exe" answer "$WSCALE\\UNINSTAL-$arch.EXE /run 0 0 /repair $KEY"
  end_watch
  answered 0
  watch_peak "UNINSTAL-$arch.EXE" "peak-uninstall-$arch-$tree"
  timed "uninstall-$arch-$tree" wine "$BUILD/win/bin/win_bench.exe" answer "$WSCALE\\UNINSTAL-$arch.EXE /run 0 0 $KEY"
  end_watch
  answered 0
  [ ! -e "$WORK/starget" ]
}

peers() {  # tree
  local tree=$1
  rm -rf "$WORK/sntarget"
  timed "nsis-install-$tree" wine "$SCALE/nsis-$tree.exe" /S "/D=$NTARGET"
  [ "$(find "$WORK/sntarget" -type f | wc -l)" = "$(($(count_of "$tree") + 1))" ]
  timed "nsis-uninstall-$tree" wine "$WORK/sntarget/uninst.exe" /S "_?=$NTARGET"
  rm -rf "$WORK/sntarget"
  if [ -f "$WORK/peers/msi-$tree.msi" ]; then  # made by peers_bench.sh for the two smaller trees
    rm -rf "$WORK/smtarget"
    wine msiexec /i "$(winepath -w "$WORK/peers/msi-$tree.msi")" /qn "INSTALLDIR=$MTARGET" </dev/null >/dev/null 2>&1
    timed "msi-uninstall-$tree" wine msiexec /x "$(winepath -w "$WORK/peers/msi-$tree.msi")" /qn
    rm -rf "$WORK/smtarget"
  fi
  if [ "$tree" != tree ]; then
    for threads in 1 4; do
      rm -rf "$WORK/sftarget"
      [ "$threads" = 1 ] && watch_peak "win_bench.exe floor" "peak-floor-$tree"
      timed "floor$threads-$tree" wine "$BUILD/win/bin/win_bench.exe" floor "$(winepath -w "$WORK")\\sftarget" \
        "${tree#small}" "$threads"
      [ "$threads" = 1 ] && end_watch
      rm -rf "$WORK/sftarget"
    done
  fi
}

for tree in $SIZES; do
  runs=$RUNS
  [ "$tree" = small100000 ] && runs=$LARGE_RUNS
  for run in $(seq 1 "$runs"); do
    life "$tree" x86 "$BUILD/win-x86/bin"
    life "$tree" x64 "$BUILD/win/bin"
    peers "$tree"
  done
done

# The median of however many runs a file holds.
mid() { sort -n "$1" | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
sec() { awk "BEGIN{printf \"%.2f s\", $1/1000}"; }
per() { awk "BEGIN{printf \"%.2f\", $1/$2}"; }
name() { case $1 in tree) echo "200 x 1 MiB" ;; *) echo "$(echo "${1#small}" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta') x 4 KiB" ;; esac; }
has() { [ -s "$TIMES/$1" ]; }

echo "| files | mkdisks | install x86 / x86-64 | repair's check x86 / x86-64 (against the install) | uninstall x86 / x86-64 | NSIS install / uninstall | uninstall against NSIS's (x86 / x86-64) | msiexec uninstall | floor, 1 / 4 threads |"
echo "|---|---|---|---|---|---|---|---|---|"
for tree in $SIZES; do
  ix=$(mid "$TIMES/install-x86-$tree") i6=$(mid "$TIMES/install-x64-$tree")
  rx=$(mid "$TIMES/repair-x86-$tree") r6=$(mid "$TIMES/repair-x64-$tree")
  ux=$(mid "$TIMES/uninstall-x86-$tree") u6=$(mid "$TIMES/uninstall-x64-$tree")
  ni=$(mid "$TIMES/nsis-install-$tree") nu=$(mid "$TIMES/nsis-uninstall-$tree")
  msi="-"
  has "msi-uninstall-$tree" && msi=$(sec "$(mid "$TIMES/msi-uninstall-$tree")")
  floor="-"
  has "floor1-$tree" && floor="$(sec "$(mid "$TIMES/floor1-$tree")") / $(sec "$(mid "$TIMES/floor4-$tree")")"
  echo "| $(name "$tree") | $(sec "$(mid "$TIMES/mkdisks-$tree-x86")") | $(sec "$ix") / $(sec "$i6") |" \
    "$(sec "$rx") / $(sec "$r6") ($(per "$rx" "$ix") / $(per "$r6" "$i6")) | $(sec "$ux") / $(sec "$u6") |" \
    "$(sec "$ni") / $(sec "$nu") | $(per "$ux" "$nu") / $(per "$u6" "$nu") | $msi | $floor |"
done
echo
echo "| files | install against NSIS's (x86 / x86-64) | install against the floor of 4 threads (x86 / x86-64) | peak resident memory (MB), x86 / x86-64: install, repair, uninstall; the floor |"
echo "|---|---|---|---|"
for tree in $SIZES; do
  ix=$(mid "$TIMES/install-x86-$tree") i6=$(mid "$TIMES/install-x64-$tree") ni=$(mid "$TIMES/nsis-install-$tree")
  floor="-"
  has "floor4-$tree" && floor="$(per "$ix" "$(mid "$TIMES/floor4-$tree")") / $(per "$i6" "$(mid "$TIMES/floor4-$tree")")"
  mb() { has "$1" && awk "BEGIN{printf \"%.0f\", $(mid "$TIMES/$1")/1024}" || echo "?"; }
  echo "| $(name "$tree") | $(per "$ix" "$ni") / $(per "$i6" "$ni") | $floor |" \
    "$(mb "peak-install-x86-$tree") / $(mb "peak-install-x64-$tree"), $(mb "peak-repair-x86-$tree") /" \
    "$(mb "peak-repair-x64-$tree"), $(mb "peak-uninstall-x86-$tree") / $(mb "peak-uninstall-x64-$tree"); $(mb "peak-floor-$tree") |"
done
echo
echo "Runs: $RUNS a tree, $LARGE_RUNS of 100,000 files. Every run (ms, whole process):"
for kind in "$TIMES"/*; do echo "  ${kind##*/}: $(tr '\n' ' ' <"$kind")"; done
