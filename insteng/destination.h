// The folders a copy installs into are the administrators': each target (and the log's
// folder) is held from the drive root down for the whole run, through folders nobody
// else can remove or rename; a target that exists already is used only when nobody
// else can change it, and one that does not is made by the copy with the protected
// DACL (folderrights.h); a folder found inside one is judged the same way. A target on
// a network drive is refused (its DACL names another computer's accounts), and so is
// one on a volume that keeps no permissions (FAT, exFAT, some shares): any user could change what is installed there, and the
// uninstaller would later run from it with administrator rights.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "folderrights.h"

class Destinations {
 public:
  Destinations() = default;
  ~Destinations();
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;

  // Empty when `folder` (canonical, with its backslash) may be installed into: it is
  // then held until the run ends (a folder admitted already is at once). Else the
  // problem to tell the user.
  std::string Admit(const std::string& folder);
  // The folders found whole by Admit (they existed) and those held on the way to a
  // target that did not exist yet, each with its backslash.
  const std::vector<std::string>& existing() const { return existing_; }
  const std::vector<std::string>& held() const { return held_; }

  // Holds `folder` (one the run made or found inside a target, with its backslash) from
  // the drive root down until the run ends or Release: nobody can rename a folder of it
  // away, or put a link in its place, while the run writes there. False when a folder
  // of it is a link (named in `link`), when others can change it (the problem to tell
  // in `refusal`), or when it cannot be held (both empty).
  bool Hold(const std::string& folder, std::string* link, std::string* refusal);
  // Whether Hold holds `folder` now: it is there, and no link, until Release.
  bool Holds(const std::string& folder) const { return below_.count(folder) != 0; }
  // Lets go of the folders held by Hold inside `folder` (without its backslash), which
  // is about to be removed.
  void Release(const std::string& folder);

 private:
  std::map<std::string, HeldChain> below_;  // by Hold
  std::vector<HeldChain> chains_;
  std::vector<std::string> admitted_, existing_, held_;
};
