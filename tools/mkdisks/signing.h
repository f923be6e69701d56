// The disks' programs signed (Authenticode, SHA-256) with osslsigncode before they are
// packed, and a set's signatures checked. Linux build only (the tool is Debian's).
//
// The password of the key never goes on a command line, where every user of the machine
// could read it: mkdisks takes it from a file (its first line) and hands osslsigncode
// that file.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "privatefolder.h"

struct Manifest;

struct SignOptions {
  std::string pfx;           // a PKCS#12 file with the key and its certificates, or
  std::string cert, key;     // a certificate (chain) and its key, PEM
  std::string passwordFile;  // the key's password, if it has one
  std::string timestamp;     // a time-stamping server's URL; none by default (no network)
  std::string description;   // what the signature names ("Lexiloom 2.0")
  bool any() const { return !pfx.empty() || !cert.empty(); }
};

// `image` (a program) signed into `signedImage`; false with the reason in `error`.
bool SignImage(const SignOptions& options, const std::string& image, std::string* signedImage, std::string* error);

// The set's programs (SETUP.EXE, UNSQZ.DLL, the system files that are programs,
// UNINSTAL.EXE) signed into copies in a folder of mkdisks's own, which `m` then names
// in their place; the copies go with the object.
class SignedPrograms {
 public:
  bool Make(const SignOptions& options, Manifest* m, std::string* error);

 private:
  std::unique_ptr<PrivateFolder> folder_;
};

enum class SignatureState { Signed, Unsigned, Damaged, Untrusted, Unchecked };

// Whether `image` carries a sound signature: Damaged when its bytes no longer match it.
// With `signer` (a CA certificate, PEM) the chain must lead there (else Untrusted).
// Unchecked when osslsigncode cannot be started.
SignatureState CheckSignature(const std::string& image, const std::string& signer);
