#include "privatefolder.h"

#include <random>
#include <string>

namespace fs = std::filesystem;

PrivateFolder::PrivateFolder(const fs::path& parent, const char* what) {
  std::error_code ignored;
  const fs::path in = parent.empty() ? fs::temp_directory_path(ignored) : parent;
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
    const fs::path candidate = in / ("~mkdisks-" + std::string(what) + "-" + std::to_string(random()));
    // A new folder or none: whatever stands at the name already (a link too) is no one's to take.
    std::error_code failed;
    if (!fs::create_directory(candidate, failed) || failed) continue;
    fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, failed);
    if (failed) {
      fs::remove(candidate, ignored);
      continue;
    }
    path = candidate;
  }
}

PrivateFolder::~PrivateFolder() {
  std::error_code ignored;
  if (!path.empty()) fs::remove_all(path, ignored);
}
