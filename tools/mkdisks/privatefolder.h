// Where mkdisks writes what it makes before it is put in place: a new folder of its own
// that only its owner may enter, named at random (`~mkdisks-WHAT-NUMBER`), so that no
// name it writes to can have been planted (a link to another file, a folder in the
// way), whoever else may write in the folder it is made in. It goes, with what it
// holds, when the object goes.
#pragma once
#include <filesystem>

struct PrivateFolder {
  // In `parent` (the temporary folder when it is empty).
  explicit PrivateFolder(const std::filesystem::path& parent = {}, const char* what = "tmp");
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  std::filesystem::path path;  // empty when none could be made
};
