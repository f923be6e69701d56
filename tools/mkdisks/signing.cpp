#include "signing.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "filebytes.h"
#include "manifest.h"
#include "pearch.h"
#include "privatefolder.h"
#include "runtool.h"

namespace fs = std::filesystem;

namespace {

bool Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out.flush());
}

}  // namespace

bool SignImage(const SignOptions& options, const std::string& image, std::string* signedImage, std::string* error) {
  const PrivateFolder scratch;
  const fs::path in = scratch.path / "in.exe", out = scratch.path / "out.exe";
  if (scratch.path.empty() || !Write(in, image)) {
    *error = "no room to sign in the temporary folder";
    return false;
  }
  std::vector<std::string> args = {"osslsigncode", "sign"};
  if (!options.pfx.empty()) {
    args.insert(args.end(), {"-pkcs12", options.pfx});
  } else {
    args.insert(args.end(), {"-certs", options.cert, "-key", options.key});
  }
  if (!options.passwordFile.empty()) args.insert(args.end(), {"-readpass", options.passwordFile});
  args.insert(args.end(), {"-h", "sha256", "-n", options.description});
  if (!options.timestamp.empty()) args.insert(args.end(), {"-ts", options.timestamp});
  args.insert(args.end(), {"-in", in.string(), "-out", out.string()});
  std::string said;
  const int status = RunTool(args, {}, &said);
  if (status != 0 || !ReadFileBytes(out.string(), signedImage)) {
    *error = status < 0 ? "osslsigncode cannot be started (Debian's osslsigncode)"
                        : "osslsigncode could not sign: " + said.substr(0, said.find('\n'));
    return false;
  }
  return true;
}

bool SignedPrograms::Make(const SignOptions& given, Manifest* m, std::string* error) {
  SignOptions options = given;
  if (options.description.empty()) options.description = m->name;
  folder_.reset(new PrivateFolder());
  if (folder_->path.empty()) {
    *error = "no room to sign in the temporary folder";
    return false;
  }
  // A signed copy of `from` named `name` in the folder; `from` is then the copy. A file
  // that is no program stays where it is, or with `always` is copied as it is.
  const auto sign = [&](std::string* from, const std::string& name, bool always) {
    std::string image, signedImage;
    if (!ReadFileBytes(*from, &image)) {
      if (always) *error = *from + ": not found (the built programs)";
      return !always;  // else the build names what is missing
    }
    if (ArchitectureOf(image) == PeArch::NotAProgram) {
      if (!always) return true;
      signedImage = image;
    } else if (!SignImage(options, image, &signedImage, error)) {
      *error = *from + ": " + *error;
      return false;
    }
    const fs::path copy = folder_->path / name;
    std::ofstream out(copy, std::ios::binary);
    out << signedImage;
    std::error_code ignored;
    fs::last_write_time(copy, fs::last_write_time(*from, ignored), ignored);  // the file's own time stays
    if (!out.flush()) {
      *error = copy.string() + ": cannot be written";
      return false;
    }
    *from = copy.string();
    return true;
  };
  for (const char* fixed : {"SETUP.EXE", "UNSQZ.DLL"}) {
    std::string from = (fs::path(m->programs) / fixed).string();
    if (!sign(&from, fixed, true)) return false;
  }
  for (ManifestFile& file : m->system) {
    if (!sign(&file.source, file.destination, false)) return false;
  }
  for (ManifestComponent& component : m->components) {
    for (ManifestFile& file : component.files) {
      if (file.line == 0 && !sign(&file.source, file.destination, false)) return false;  // the uninstaller
    }
  }
  // SETUP.EXE and UNSQZ.DLL are looked for in Programs, which only they take from now.
  m->programs = folder_->path.string();
  return true;
}

SignatureState CheckSignature(const std::string& image, const std::string& signer) {
  const PrivateFolder scratch;
  const fs::path in = scratch.path / "in.exe";
  if (scratch.path.empty() || !Write(in, image)) return SignatureState::Unsigned;
  std::vector<std::string> args = {"osslsigncode", "verify", "-in", in.string()};
  if (!signer.empty()) args.insert(args.end(), {"-CAfile", signer});
  std::string said;
  const int status = RunTool(args, {}, &said);
  if (status < 0) return SignatureState::Unchecked;
  if (said.find("No signature found") != std::string::npos) return SignatureState::Unsigned;
  if (said.find("MISMATCH") != std::string::npos) return SignatureState::Damaged;
  if (status == 0) return SignatureState::Signed;
  // Without a signer to check the chain against, a signature whose digest matches is sound.
  return signer.empty() && status > 0 ? SignatureState::Signed : SignatureState::Untrusted;
}
