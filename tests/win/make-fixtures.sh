#!/bin/sh
# Makes the copy tests' fixtures in $1: plain files and their SZDD forms, written by
# Debian's mscompress (a real peer of the LZ expansion functions), plus two damaged
# SZDD files: one cut short and one whose header promises a byte more than it holds.
set -eu
export LC_ALL=C
out=$1
mkdir -p "$out"
cd "$out"
# Only this script's files: fixtures/disk belongs to the end-to-end tests.
find . -maxdepth 1 -type f -exec rm -f {} +

seq 1 3000 | sed 's/^/line /' > TEXT.TXT
: > EMPTY.TXT
# Three and a half copy blocks of mixed data: text runs and pseudo-random bytes.
{ seq 1 2000; head -c 12000 /dev/zero | tr '\0' 'x'; awk 'BEGIN{srand(7); for(i=0;i<9000;i++) printf "%c", int(rand()*256)}'; } | head -c 30000 > MIXED.BIN
# Larger than the small test drive, for the full-disk cases.
{ awk 'BEGIN{srand(11); for(i=0;i<200000;i++) printf "%c", int(rand()*256)}'; } > BIG.BIN

for f in TEXT.TXT EMPTY.TXT MIXED.BIN BIG.BIN; do
  mscompress "$f"
  mv "${f}_" "$(echo "$f" | sed 's/.$/_/')"
done

size=$(wc -c < TEXT.TX_)
head -c $((size / 2)) TEXT.TX_ > TRUNC.TX_
# Length field (bytes 10..13, little-endian) of TEXT.TX_ plus one.
len=$(wc -c < TEXT.TXT)
len=$((len + 1))
{ head -c 10 TEXT.TX_
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((len & 255)) $(((len >> 8) & 255)) $(((len >> 16) & 255)) $(((len >> 24) & 255)))"
  tail -c +15 TEXT.TX_; } > LYING.TX_

# The UNSQZ library's container is gzip: a sound member and one cut short.
gzip -n -9 -c TEXT.TXT > TEXT.GZ
size=$(wc -c < TEXT.GZ)
head -c $((size - 6)) TEXT.GZ > TRUNC.GZ
