#!/usr/bin/env bash
# The engine against the installers people use today, under the same Wine, each as a
# whole process (started by `wine`, timed until it ends): this engine through
# enginedriver.exe (stored, SZDD and UNSQZ disks; x86 and x86-64; verify mode on),
# an NSIS installer (`SetCompress off` and `SetCompressor zlib`, silent: /S /D=) and a
# Windows Installer package built by wixl (files listed by wixl-heat, installed by
# Wine's `msiexec /i ... /qn`). The trees: 200 files of 1 MiB in 10 folders, 2,000
# of 4 KiB in 20 folders, and for the cost per file 200 and 20,000 of 4 KiB too.
# Medians of RUNS (5) runs with warm caches, the kinds taking turns run by run.
# Neither peer reads what it wrote back; the engine does (verify mode).
# Prints the table rows for docs/benchmarks.md.
#   bench/peers_bench.sh BUILD_DIR WORK_DIR     (Wine set up by run.sh)
set -eu  # no pipefail: "seq | head" ends seq with SIGPIPE by design
BUILD=$1
WORK=$2
mkdir -p "$WORK/peers"
source "$(dirname "$0")/trees.sh"
PEERS=$WORK/peers
TIMES=$PEERS/times
rm -rf "$TIMES"
mkdir -p "$TIMES"

make_big_tree "$WORK/tree"
for count in 200 2000 20000; do make_small_tree "$WORK/small$count" "$count"; done
TREES="tree small200 small2000 small20000"
for tree in $TREES; do make_disks NONE "$tree" "$tree-NONE"; done
for tree in tree small2000; do
  for method in SZDD UNSQZ; do make_disks "$method" "$tree" "$tree-$method"; done
done

# Each package is built once for its tree.
built() { [ -f "$1" ] && [ "$1" -nt "$WORK/$2/.done" ]; }

make_nsis() {  # tree off|zlib
  built "$PEERS/nsis-$1-$2.exe" "$1" && return 0
  {
    echo "Name Bench"
    echo "OutFile $PEERS/nsis-$1-$2.exe"
    echo "InstallDir C:\\BenchNsis"
    echo "RequestExecutionLevel admin"
    if [ "$2" = off ]; then echo "SetCompress off"; else echo "SetCompressor zlib"; fi
    # Without it makensis compares each file with all before it (20,000 files were
    # not done after 11 minutes); it changes the package's size only.
    echo "SetDatablockOptimize off"
    echo "Section"
    echo "SetOutPath \$INSTDIR"
    echo "File /r /x .done $WORK/$1/*"
    echo "SectionEnd"
  } >"$PEERS/nsis-$1-$2.nsi"
  makensis -V1 "$PEERS/nsis-$1-$2.nsi" >/dev/null
}

make_msi() {  # tree
  built "$PEERS/msi-$1.msi" "$1" && return 0
  cat >"$PEERS/product.wxs" <<'WXS'
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="Bench" Language="1033" Version="1.0.0" Manufacturer="Bench"
           UpgradeCode="6B0F1C1E-9A41-4C39-8E2D-3C0F1B7A9D21">
    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"/>
    <Media Id="1" Cabinet="bench.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="INSTALLDIR" Name="BenchMsi"/>
    </Directory>
    <Feature Id="All" Level="1"><ComponentGroupRef Id="Files"/></Feature>
  </Product>
</Wix>
WXS
  (cd "$WORK" && find "$1" -type f ! -name .done | sort |
    wixl-heat -p "$1/" --component-group Files --var var.SourceDir --directory-ref INSTALLDIR >"$PEERS/files-$1.wxs")
  (cd "$WORK" && wixl -D "SourceDir=$1" -o "$PEERS/msi-$1.msi" "$PEERS/product.wxs" "$PEERS/files-$1.wxs" 2>/dev/null)
}

for tree in $TREES; do make_nsis "$tree" off; done
for tree in tree small2000; do make_nsis "$tree" zlib; make_msi "$tree"; done

# Windows paths, made before any timing (winepath is a Wine process of its own).
TARGET=$(winepath -w "$WORK")'\target\'
NTARGET=$(winepath -w "$WORK")'\ntarget'
MTARGET=$(winepath -w "$WORK")'\mtarget\'
declare -A DISK
for disks in "$WORK"/disks-*-*; do DISK[${disks#"$WORK"/disks-}]=$(winepath -w "$disks/DISK1")'\'; done

files_in() { find "$1" -type f | wc -l; }
count_of() { find "$WORK/$1" -type f ! -name .done | wc -l; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

engine() {  # tree method arch bin: appends "whole inside" to TIMES/engine-ARCH-TREE-METHOD
  local t0 t1
  rm -rf "$WORK/target"
  t0=$(now_ms)
  wine "$4/enginedriver.exe" install "${DISK[$1-$2]}" "$TARGET" ALL </dev/null >"$PEERS/out" 2>/dev/null
  t1=$(now_ms)
  grep -q 'RESULT.COMPLETE' "$WORK/target/SETUP.LOG"
  echo "$((t1 - t0)) $(tr -d '\r' <"$PEERS/out" | sed -n 's/^gosetup_ms //p')" >>"$TIMES/engine-$3-$1-$2"
}

nsis() {  # tree off|zlib
  local t0 t1
  rm -rf "$WORK/ntarget"
  t0=$(now_ms)
  wine "$PEERS/nsis-$1-$2.exe" /S "/D=$NTARGET" </dev/null >/dev/null 2>&1
  t1=$(now_ms)
  [ "$(files_in "$WORK/ntarget")" = "$(count_of "$1")" ]
  echo "$((t1 - t0))" >>"$TIMES/nsis-$1-$2"
}

msi() {  # tree; the package is removed again afterwards, untimed
  local t0 t1
  rm -rf "$WORK/mtarget"
  t0=$(now_ms)
  wine msiexec /i "$(winepath -w "$PEERS/msi-$1.msi")" /qn "INSTALLDIR=$MTARGET" </dev/null >/dev/null 2>&1
  t1=$(now_ms)
  [ "$(files_in "$WORK/mtarget")" = "$(count_of "$1")" ]
  echo "$((t1 - t0))" >>"$TIMES/msi-$1"
  wine msiexec /x "$(winepath -w "$PEERS/msi-$1.msi")" /qn </dev/null >/dev/null 2>&1
  rm -rf "$WORK/mtarget"
}

# The journal's flushes for the 2,000 small files, from the driver's count.
rm -rf "$WORK/target"
flushes=$(wine "$BUILD/win-x86/bin/enginedriver.exe" no-flush install "${DISK[small2000-NONE]}" "$TARGET" ALL \
  </dev/null 2>/dev/null | tr -d '\r' | sed -n 's/^flushes //p')

for run in $(seq 1 "$RUNS"); do
  for arch in x86:win-x86 x86-64:win; do
    bin=$BUILD/${arch#*:}/bin
    for tree in tree small2000; do
      for method in NONE SZDD UNSQZ; do engine "$tree" "$method" "${arch%%:*}" "$bin"; done
    done
    for tree in small200 small20000; do engine "$tree" NONE "${arch%%:*}" "$bin"; done
  done
  for tree in $TREES; do nsis "$tree" off; done
  for tree in tree small2000; do nsis "$tree" zlib; msi "$tree"; done
done
rm -rf "$WORK/target" "$WORK/ntarget"

whole() { cut -d' ' -f1 <"$TIMES/$1" | median; }
inside() { cut -d' ' -f2 <"$TIMES/$1" | median; }
seconds() { awk "BEGIN{printf \"%.2f s\", $1/1000}"; }
engine_cell() { echo "$(seconds "$(whole "$1")") (GOSETUP $(seconds "$(inside "$1")"))"; }
row() {  # figure engine-kind peer-kind target
  local x86 x64 peer
  x86=$(whole "engine-x86-$2")
  x64=$(whole "engine-x86-64-$2")
  peer=$(median <"$TIMES/$3")
  echo "| $1 | $(engine_cell "engine-x86-$2") | $(engine_cell "engine-x86-64-$2") | $(seconds "$peer") | $(ratio "$x86" "$peer") / $(ratio "$x64" "$peer") | $4 |"
}
echo "| figure | this engine, x86 | this engine, x86-64 | peer | ratio (x86 / x86-64) | target |"
echo "|---|---|---|---|---|---|"
row "2,000 x 4 KiB, stored, against NSIS stored" small2000-NONE nsis-small2000-off "<= 0.8"
row "2,000 x 4 KiB, UNSQZ, against NSIS zlib" small2000-UNSQZ nsis-small2000-zlib "<= 0.8"
row "2,000 x 4 KiB, SZDD, against NSIS zlib" small2000-SZDD nsis-small2000-zlib "<= 0.8"
row "200 x 1 MiB, stored, against NSIS stored" tree-NONE nsis-tree-off "<= 0.8"
row "200 x 1 MiB, UNSQZ, against NSIS zlib" tree-UNSQZ nsis-tree-zlib "<= 0.8"
row "200 x 1 MiB, SZDD, against NSIS zlib" tree-SZDD nsis-tree-zlib "<= 0.8"
row "2,000 x 4 KiB, stored, against msiexec of the wixl package" small2000-NONE msi-small2000 "<= 0.5"
row "200 x 1 MiB, stored, against msiexec of the wixl package" tree-NONE msi-tree "<= 0.5"
echo
# The cost of one more file: the slope of the whole time between the trees of 4 KiB.
echo "| cost per file of 4 KiB (whole process) | 200 to 2,000 files | 2,000 to 20,000 files | 200 / 2,000 / 20,000 files |"
echo "|---|---|---|---|"
for kind in engine-x86 engine-x86-64 nsis; do
  suffix=-NONE
  [ "$kind" = nsis ] && suffix=-off
  a=$(cut -d' ' -f1 <"$TIMES/$kind-small200$suffix" | median)
  b=$(cut -d' ' -f1 <"$TIMES/$kind-small2000$suffix" | median)
  c=$(cut -d' ' -f1 <"$TIMES/$kind-small20000$suffix" | median)
  name=$kind
  case $kind in engine-x86) name="this engine, x86, stored" ;; engine-x86-64) name="this engine, x86-64, stored" ;; nsis) name="NSIS, stored" ;; esac
  echo "| $name | $(awk "BEGIN{printf \"%.3f\", ($b - $a) / 1800}") ms | $(awk "BEGIN{printf \"%.3f\", ($c - $b) / 18000}") ms | $(seconds "$a") / $(seconds "$b") / $(seconds "$c") |"
done
echo
echo "Journal flushes for the 2,000 files of 4 KiB: $flushes ($(awk "BEGIN{printf \"%.3f\", $flushes / 2000}") a file)."
echo
echo "Every run (ms, whole process):"
for kind in "$TIMES"/*; do echo "  ${kind##*/}: $(cut -d' ' -f1 <"$kind" | tr '\n' ' ')"; done
