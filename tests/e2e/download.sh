#!/bin/sh
# download.sh MKDISKS MANIFEST PROGRAMS OUT [--allow-x64]: the Linux mkdisks makes the
# disks of MANIFEST in OUT/SET and the whole set as one program, OUT/DL/LEXILOOM.EXE,
# the single download. OUT/done holds the exit status at the end (Wine does not wait
# for native programs).
PATH=/usr/bin:/bin
mkdisks=$1 manifest=$2 programs=$3 out=$4 arch=${5:-}
(
  set -e
  mkdir -p "$out/DL"
  "$mkdisks" "$manifest" --programs "$programs" --out "$out/SET" --exe "$out/DL/LEXILOOM.EXE" $arch
) >"$out/log.txt" 2>&1
echo $? >"$out/done.partial" && mv "$out/done.partial" "$out/done"
