#!/bin/sh
# cd-from-iso.sh MKDISKS MANIFEST PROGRAMS OUT [--allow-x64]: the Linux mkdisks makes the
# disks of MANIFEST and their CD image in OUT/SET, then xorriso reads the image back into
# OUT/CD, as the drive shows a CD. OUT/done holds the exit status at the end (Wine does
# not wait for native programs).
PATH=/usr/bin:/bin
mkdisks=$1 manifest=$2 programs=$3 out=$4 arch=${5:-}
(
  set -e
  "$mkdisks" "$manifest" --programs "$programs" --out "$out/SET" --iso $arch
  xorriso -no_rc -osirrox on -indev "$out/SET/DISKS.ISO" -extract / "$out/CD"
) >"$out/log.txt" 2>&1
echo $? >"$out/done.partial" && mv "$out/done.partial" "$out/done"
