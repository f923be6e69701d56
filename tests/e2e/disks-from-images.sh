#!/bin/sh
# disks-from-images.sh MKDISKS MANIFEST PROGRAMS OUT [--allow-x64]: the Linux mkdisks makes the disks
# of MANIFEST with their floppy images in OUT/SET, then each image's files are read
# back with mtools into OUT/FROMIMG/DISKn, as a user copies a floppy to a folder.
# OUT/done holds the exit status at the end (Wine does not wait for native programs).
PATH=/usr/bin:/bin
mkdisks=$1 manifest=$2 programs=$3 out=$4 arch=${5:-}
(
  set -e
  "$mkdisks" "$manifest" --programs "$programs" --out "$out/SET" --images $arch
  for image in "$out"/SET/DISK*.IMG; do
    disk=$(basename "$image" .IMG)
    mkdir -p "$out/FROMIMG/$disk"
    mcopy -s -n -m -i "$image" :: "$out/FROMIMG/$disk"
  done
) >"$out/log.txt" 2>&1
echo $? >"$out/done.partial" && mv "$out/done.partial" "$out/done"
