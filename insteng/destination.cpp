/*
 * Judges folders before anything is written to them and keeps the accepted ones held until the
 * object is destroyed. Admit takes a target and Hold a folder below one; both build a chain of
 * held folders, judge its rights and store it only when it passes. A chain that does not pass is
 * released on the spot, so the destructor deals with accepted ones alone.
 */
#include "destination.h"

#include <algorithm>

#include "journalrecord.h"
#include "pathchars.h"
#include "texts.h"

Destinations::~Destinations() {
  for (HeldChain& chain : chains_) ReleaseChain(&chain);
  for (auto& held : below_) ReleaseChain(&held.second);
}

bool Destinations::Hold(const std::string& folder, std::string* link, std::string* refusal) {
  link->clear();
  refusal->clear();
  if (Holds(folder)) return true;
  // From the nearest folder held already: those above it are held by its chain.
  int from = 3;
  for (int slash = LastSeparatorBefore(folder.c_str(), folder.size() - 1); slash >= 2;
       slash = slash > 2 ? LastSeparatorBefore(folder.c_str(), static_cast<size_t>(slash)) : -1) {
    const std::string above = folder.substr(0, static_cast<size_t>(slash) + 1);
    if (Holds(above) || std::find(held_.begin(), held_.end(), above) != held_.end()) {
      from = static_cast<int>(above.size());
      break;
    }
  }
  HeldChain chain;
  const ChainEnd end = HoldChain(folder.c_str(), from, &chain);
  if (end == kChainLink) *link = folder.substr(0, static_cast<size_t>(chain.reached));
  // A folder found inside a target is judged as the target was: an earlier "Users:
  // Modify" on it is anybody's.
  char named[MAX_PATH];
  if (end == kChainWhole && JudgeChain(folder.c_str(), chain, named) != kRightsAdministrators) {
    *refusal = Say(Msg::OthersMayChange, {named});
  }
  if (end != kChainWhole || !refusal->empty()) {
    ReleaseChain(&chain);
    return false;
  }
  // Until emplace succeeds the chain belongs to nobody, so a failed allocation has to release it
  // here.
  try {
    below_.emplace(folder, chain);
  } catch (...) {
    ReleaseChain(&chain);
    throw;
  }
  return true;
}

void Destinations::Release(const std::string& folder) {
  for (auto held = below_.begin(); held != below_.end();) {
    if (IsInsideFolder(held->first, folder + "\\")) {
      ReleaseChain(&held->second);
      held = below_.erase(held);
    } else {
      ++held;
    }
  }
}

std::string Destinations::Admit(const std::string& folder) {
  for (const std::string& each : admitted_) {
    // Equal length leaves only the folder itself, not one inside an admitted target.
    if (each.size() == folder.size() && IsInsideFolder(folder, each)) return "";
  }
  // Its DACL names another computer's accounts.
  const char root[] = {folder[0], ':', '\\', '\0'};
  if (GetDriveTypeA(root) == DRIVE_REMOTE) return Say(Msg::NetworkDrive, {folder.substr(0, folder.size() - 1)});
  HeldChain chain;
  const ChainEnd end = HoldChain(folder.c_str(), 3, &chain);
  if (end == kChainLink) {
    const std::string link = folder.substr(0, static_cast<size_t>(chain.reached));
    ReleaseChain(&chain);
    return Say(Msg::LinkRefused, {link});
  }
  char named[MAX_PATH];
  // A failed chain is not judged, which leaves `named` unfilled: the default case below then names
  // the folder instead.
  const FolderRights rights =
      end == kChainFailed ? kRightsUnreadable : JudgeChain(folder.c_str(), chain, named);
  if (rights != kRightsAdministrators) {
    ReleaseChain(&chain);
    switch (rights) {
      case kRightsOthersMayChange: return Say(Msg::OthersMayChange, {named});
      case kRightsOthersMayRemove: return Say(Msg::OthersMayRemove, {named});
      case kRightsNoPermissions: return Say(Msg::NoPermissions, {named});
      default: return Say(Msg::RightsUnreadable, {end == kChainFailed ? folder.substr(0, folder.size() - 1) : named});
    }
  }
  try {
    chains_.push_back(chain);
  } catch (...) {
    ReleaseChain(&chain);
    throw;
  }
  for (int i = 0; i < chain.count; ++i) held_.push_back(folder.substr(0, chain.ends[i]));
  // A target still to be made has only its existing parents held, so it goes into held_ and
  // admitted_ but not here.
  if (end == kChainWhole) existing_.push_back(folder);
  admitted_.push_back(folder);
  return "";
}
