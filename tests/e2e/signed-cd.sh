#!/bin/sh
# signed-cd.sh MKDISKS MANIFEST PROGRAMS OUT: as a vendor ships, with the Linux mkdisks:
# a CA and a code-signing certificate it issued (openssl, in OUT/KEYS), the disks of
# MANIFEST with their programs signed and their CD image in OUT/SET, the single download
# OUT/SET/QUILL.EXE signed too, the set and the download checked against the CA, then
# the image read back (xorriso) into OUT/CD as a drive shows it.
# OUT/done holds the exit status at the end (Wine does not wait for native programs).
PATH=/usr/bin:/bin
mkdisks=$1 manifest=$2 programs=$3 out=$4
keys=$out/KEYS
(
  set -e
  mkdir -p "$keys"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/ca.key" -out "$keys/ca.pem" -days 3650 \
    -subj "/CN=Quill Works CA" -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign
  openssl req -newkey rsa:2048 -nodes -keyout "$keys/sign.key" -out "$keys/sign.csr" -subj "/CN=Quill Works"
  printf 'extendedKeyUsage=codeSigning\nkeyUsage=digitalSignature\n' >"$keys/ext.cnf"
  openssl x509 -req -in "$keys/sign.csr" -CA "$keys/ca.pem" -CAkey "$keys/ca.key" -CAcreateserial \
    -out "$keys/sign.pem" -days 3650 -extfile "$keys/ext.cnf"
  "$mkdisks" "$manifest" --programs "$programs" --out "$out/SET" --iso --exe "$out/SET/QUILL.EXE" \
    --sign-cert "$keys/sign.pem" --sign-key "$keys/sign.key"
  "$mkdisks" --check "$out/SET" --signer "$keys/ca.pem"
  "$mkdisks" --check "$out/SET/QUILL.EXE" --signer "$keys/ca.pem"
  xorriso -no_rc -osirrox on -indev "$out/SET/DISKS.ISO" -extract / "$out/CD"
) >"$out/log.txt" 2>&1
echo $? >"$out/done.partial" && mv "$out/done.partial" "$out/done"
