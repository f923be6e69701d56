// The copy tests' fixture: disks made by mkdisks (enginedisks.h) in a folder of their
// own, the engine set up on them as MAIN sets it up, a target folder, and an owner window.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "enginedisks.h"
#include "insteng.h"
#include "testfiles.h"

constexpr char kProgress[] = "Copying files";
constexpr char kDiskPrompt[] = "Insert a disk";
constexpr int kPathField = 312;
constexpr int kPercentText = 304;

// 1 June 1994, 12:00 UTC: the time mkdisks gave every file.
inline ULONGLONG ScriptTime() {
  SYSTEMTIME time = {1994, 6, 0, 1, 12, 0, 0, 0};
  FILETIME file;
  SystemTimeToFileTime(&time, &file);
  return (static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

inline ULONGLONG Year(WORD year) {
  SYSTEMTIME time = {year, 1, 0, 1, 0, 0, 0, 0};
  FILETIME file;
  SystemTimeToFileTime(&time, &file);
  return (static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

inline std::string Lines(const std::string& text, const std::string& start) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    if (line.compare(0, start.size(), start) == 0) out += line + "\n";
    at = end == std::string::npos ? text.size() : end + 2;
  }
  return out;
}

inline bool NoTemporaryFiles(const std::string& dir) {
  for (const auto& [name, entry] : TreeListing(dir)) {
    if (name.find("~L") != std::string::npos) return false;
  }
  return true;
}

class Copy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CopyDisks(disks_.path(), &script_));
    disk1_ = disks_ / "DISK1\\";
    target_ = place_ / "LXLM\\";
    owner_ = CreateWindowExA(0, "STATIC", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_EQ(1, SETUPINITIALIZE(0, disk1_.c_str(), disk1_.c_str()));
    SETUPSETBEEPMODE(1);
    SETVERIFYMODE(1);
    SETLOGFILE((target_ + "SETUP.LOG").c_str());
  }
  void TearDown() override {
    EXPECT_TRUE(IsWindowEnabled(owner_)) << "the owner is enabled again";
    DestroyWindow(owner_);
  }

  int Go(std::initializer_list<const char*> sections) {
    for (const char* section : sections) ADDSECTIONTOCOPYLIST(section, target_.c_str());
    return GOSETUP(owner_, 1);
  }
  std::string Log() { return ReadBytes(target_ + "SETUP.LOG"); }
  // A file already at the target (the folder made when missing) with that time and
  // those attributes.
  void Existing(const std::string& name, const std::string& bytes, WORD year, DWORD attributes = 0) {
    CreateDirectoryA(target_.c_str(), nullptr);
    WriteBytes(target_ + name, bytes);
    SetWriteTime(target_ + name, Year(year));
    if (attributes) SetFileAttributesA((target_ + name).c_str(), attributes);
  }
  std::string Installed(const std::string& name) { return ReadBytes(target_ + name); }
  const InfFile& ScriptFile(const std::string& section, const std::string& name) {
    for (const InfFile& file : script_.Find(section)->files) {
      if (file.destination == name) return file;
    }
    static const InfFile none;
    return none;
  }
  std::string OnDisk(const std::string& section, const std::string& destination) {
    const InfFile& file = ScriptFile(section, destination);
    return disks_ / script_.disks[file.disk - 1].folder + "\\" + file.diskName;
  }
  // Damages one byte in the middle of a file on the disks.
  void Damage(const std::string& destination) {
    const std::string path = OnDisk("PLAIN", destination);
    std::string bytes = ReadBytes(path);
    bytes[bytes.size() / 2] ^= 0x55;
    WriteBytes(path, bytes);
  }

  TempDir disks_, place_;
  SetupInf script_;
  std::string disk1_, target_;
  HWND owner_ = nullptr;
};

