/*
 * Joins the files of a set's disks to a stub program as one runnable file, and takes such a file
 * apart again. WriteDownload gathers the files of the disks SETUP.INF lists, strings them together
 * as entries (head, name, bytes) and has WithSet join them to the stub; signing comes last, over
 * the joined bytes. The part's size and hash are held twice, in the trailer behind it and in the
 * seal inside the program. UnpackDownload holds both against each other and against the bytes
 * before it writes a file.
 */
#include "download.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "downloadset.h"
#include "filebytes.h"
#include "privatefolder.h"
#include "productfile.h"
#include "setupinf.h"

namespace fs = std::filesystem;

namespace {

// Every file of a disk folder as the set names it ("DISK2\INCLUDE\LXLM.H_", code page
// 1252), in name order: the same set gives the same bytes.
bool DiskFiles(const fs::path& outDir, const std::string& disk, std::vector<std::pair<std::string, fs::path>>* out,
               std::string* error) {
  std::error_code failed;
  std::vector<std::pair<std::string, fs::path>> files;
  // An unreadable folder sets failed and ends the loop early, so it is tested again afterwards:
  // without that a half-listed disk would pass for a whole one.
  for (fs::recursive_directory_iterator it(outDir / disk, failed), end; !failed && it != end; it.increment(failed)) {
    if (!it->is_regular_file()) continue;
    std::string utf8 = disk + "/" + it->path().lexically_relative(outDir / disk).generic_u8string(), name;
    std::replace(utf8.begin(), utf8.end(), '/', '\\');
    if (!Utf8ToCp1252(utf8, &name) || !IsSafeRelativePath(name) || name.size() > kSetLongestName) {
      *error = "the disk file " + utf8 + " cannot be named in the download";
      return false;
    }
    files.emplace_back(name, it->path());
  }
  if (failed) return *error = (outDir / disk).string() + " cannot be read", false;
  // The iterator's order is unspecified. Sorting here, one disk at a time, keeps the disks
  // themselves in SETUP.INF's order in out.
  std::sort(files.begin(), files.end());
  out->insert(out->end(), files.begin(), files.end());
  return true;
}

void Append(std::string* out, const void* bytes, size_t size) { out->append(static_cast<const char*>(bytes), size); }

}  // namespace

bool WithSet(const std::string& program, std::string part, std::string* image) {
  const uint64_t seal = SetSealOffset(reinterpret_cast<const unsigned char*>(program.data()), program.size());
  if (seal == 0) return false;
  // Padding goes on before the hash is taken, so the trailer's size and hash count it: 13 bytes
  // get 3 zeros, 16 get none.
  part.append((8 - part.size() % 8) % 8, '\0');
  const SetTrailer trailer = SetValuesOf(part.data(), part.size());
  unsigned char values[kSealBytes];
  *image = program;
  WriteSetSeal(trailer, values);
  // The seal is overwritten at equal length, so nothing behind it moves. It has to be in place
  // before signing, since a later change would break the signature.
  image->replace(static_cast<size_t>(seal), kSealBytes, reinterpret_cast<const char*>(values), kSealBytes);
  *image += part;
  WriteSetTrailer(trailer, values);
  Append(image, values, kSetTrailer);
  return true;
}

bool WriteDownload(const std::string& outDir, const std::string& programs, const std::string& exe,
                   const SignOptions& sign, std::ostream& progress, std::string* error) {
  std::string stub, script;
  SetupInf inf;
  if (!ReadFileBytes(fs::path(programs) / "DOWNLOAD.EXE", &stub)) {
    return *error = programs + "/DOWNLOAD.EXE cannot be read (it is built with the programs)", false;
  }
  if (!ReadFileBytes(fs::path(outDir) / "DISK1" / "SETUP.INF", &script) || !ParseSetupInf(script, &inf, error)) {
    return *error = outDir + "/DISK1/SETUP.INF cannot be read", false;
  }
  std::vector<std::pair<std::string, fs::path>> files;
  for (const InfDisk& disk : inf.disks) {
    if (!DiskFiles(outDir, disk.folder, &files, error)) return false;
  }
  std::string part;
  for (const auto& [name, path] : files) {
    std::string bytes;
    if (!ReadFileBytes(path, &bytes)) return *error = path.string() + " cannot be read", false;
    unsigned char head[kSetEntryHead];
    WriteSetEntryHead({static_cast<uint32_t>(name.size()), bytes.size()}, head);
    Append(&part, head, sizeof head);
    part += name + bytes;
  }
  std::string image;
  if (!WithSet(stub, std::move(part), &image)) {
    return *error = programs + "/DOWNLOAD.EXE has no seal to write: build it again with the programs", false;
  }
  if (sign.any()) {
    std::string signedImage;
    if (!SignImage(sign, image, &signedImage, error)) return false;
    image.swap(signedImage);
  }
  const fs::path target(exe);
  // The temporary folder lies beside the target because a rename cannot cross file systems; a bare
  // file name has an empty parent, hence the ".".
  const PrivateFolder beside(target.parent_path().empty() ? fs::path(".") : target.parent_path(), "exe");
  const fs::path temporary = beside.path / target.filename();
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(image.data(), static_cast<std::streamsize>(image.size()));
    // Buffered bytes may fail only when flushed, so a full disk shows here. The block then closes
    // the file before it is renamed.
    if (beside.path.empty() || !file.flush()) return *error = exe + " cannot be written", false;
  }
  std::error_code failed;
  fs::rename(temporary, target, failed);
  if (failed) return *error = exe + " cannot be written", false;
  progress << target.filename().string() << ": " << files.size() << " files of " << inf.disks.size() << " disk"
           << (inf.disks.size() == 1 ? "" : "s") << " in one program, " << image.size() << " bytes"
           << (sign.any() ? ", signed" : "") << "\n";
  return true;
}

bool UnpackDownload(const std::string& exe, const std::string& into, std::string* error) {
  std::string image;
  if (!ReadFileBytes(exe, &image)) return *error = exe + " cannot be read", false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(image.data());
  uint64_t end = 0;
  SetTrailer trailer;
  // The order of the tests matters: end must leave room for a trailer before one is read, and
  // partSize must fit in front of it, or the unsigned subtractions here and below would wrap.
  if (!SetPartEnd(bytes, std::min(image.size(), kSetHeaders), image.size(), &end) || end < kSetTrailer ||
      !ReadSetTrailer(bytes + end - kSetTrailer, &trailer) || trailer.partSize > end - kSetTrailer) {
    return *error = exe + " is no download mkdisks --exe wrote, or it was cut short", false;
  }
  const uint64_t start = end - kSetTrailer - trailer.partSize;
  // The program trusts only its seal, which the signature covers.
  SetTrailer seal;
  // The seal is sought in the bytes before the part, so nothing in the disks' files can pass for
  // it.
  const uint64_t sealAt = SetSealOffset(bytes, static_cast<size_t>(start));
  if (sealAt == 0 || !ReadSetSeal(bytes + sealAt, &seal) || seal.partSize != trailer.partSize ||
      std::memcmp(seal.sha256, trailer.sha256, kSha256Bytes) != 0) {
    return *error = exe + ": its program is not sealed with its disks (a set put after another program)", false;
  }
  // So far two records were compared with each other; this hashes the part itself.
  if (std::memcmp(SetValuesOf(bytes + start, trailer.partSize).sha256, trailer.sha256, kSha256Bytes) != 0) {
    return *error = exe + ": its disks are not the ones it was written with (changed or damaged)", false;
  }
  for (uint64_t at = start, stop = start + trailer.partSize; at + kSetEntryHead <= stop;) {
    SetEntryHead head;
    if (!ReadSetEntryHead(bytes + at, &head)) break;  // the padding
    at += kSetEntryHead;
    const std::string name(image, static_cast<size_t>(at), head.nameLength);
    at += head.nameLength;
    // A nameLength past the image's end gave a shortened name, and is caught here before the name
    // is used. Comparing size with stop - at avoids a sum that could overflow.
    if (at > stop || head.size > stop - at || !IsSafeRelativePath(name)) {
      return *error = exe + ": a file of its disks cannot be read", false;
    }
    const size_t slash = name.find('\\');
    // DISK2\INCLUDE\LXLM.H_ splits at index 5: the folder DISK2, then INCLUDE\LXLM.H_ for OnDisk
    // to turn into a host path.
    const fs::path path = OnDisk(fs::path(into) / name.substr(0, slash), name.substr(slash + 1));
    std::error_code failed;
    fs::create_directories(path.parent_path(), failed);
    std::ofstream file(path, std::ios::binary);
    file.write(image.data() + at, static_cast<std::streamsize>(head.size));
    if (failed || !file.flush()) return *error = path.string() + " cannot be written", false;
    at += head.size;
  }
  return true;
}
