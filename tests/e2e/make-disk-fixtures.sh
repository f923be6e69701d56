#!/bin/sh
# Pieces of SETUP's test disks, in $1, made from the built programs in $2: the UNSQZ
# library as UNSQZ.XXX (SZDD, by Debian's mscompress), the command-line probe packed
# for the library as MAIN.EX_ (gzip) and plain as PROBE.EXE, and an SZDD SETUP.LST.
set -eu
export LC_ALL=C
out=$1
bin=$2
mkdir -p "$out"
cd "$out"
rm -f ./*
cp "$bin/UNSQZ.DLL" UNSQZ.XXX && mscompress UNSQZ.XXX && mv UNSQZ.XXX_ UNSQZ.XXX
cp "$bin/cmdprobe.exe" PROBE.EXE
gzip -n -9 -c PROBE.EXE > MAIN.EX_
printf '[Files]\r\nFile1=MAIN.EXE\r\nFile2=HELPER.DLL\r\n' > SETUP.LST && mscompress SETUP.LST && mv SETUP.LST_ LIST.SZ
printf 'helper library %s\r\n' $(seq 1 400) > HELPER.DLL
gzip -n -9 -c HELPER.DLL > HELPER.DL_
