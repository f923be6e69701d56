// The installed product is the administrators': a destination the copy makes gets the
// protected DACL as it is made, one that exists is used only when nobody else can
// change it, through folders nobody else can remove or rename. Wine keeps no DACL (it
// maps one onto the Unix mode), so the descriptors the engine hands to the system and
// reads from it are captured and given by patching its imports; a folder of mode 0777
// is refused the real way too.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <map>

#include "enginedisks.h"
#include "folderrights.h"
#include "importpatch.h"
#include "insteng.h"
#include "msgboxscript.h"
#include "testfiles.h"

namespace {

HMODULE Engine() { return GetModuleHandleA("INSTENG.DLL"); }

std::string Upper(std::string text) {
  CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

// The folder a handle is open on, long and upper case, without "\\?\" or a backslash.
std::string FolderOf(HANDLE handle) {
  // Vista's, which the programs' headers (for XP) do not declare.
  using FinalPath = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
  static const auto finalPath =
      reinterpret_cast<FinalPath>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA"));
  char path[MAX_PATH] = "";
  const DWORD length = finalPath ? finalPath(handle, path, MAX_PATH, 0) : 0;
  std::string name(path, length < MAX_PATH ? length : 0);
  if (name.compare(0, 4, "\\\\?\\") == 0) name.erase(0, 4);
  while (name.size() > 3 && name.back() == '\\') name.pop_back();
  return Upper(name);
}

std::string LongUpper(const std::string& path) {
  char out[MAX_PATH] = "";
  const DWORD length = GetLongPathNameA(path.c_str(), out, MAX_PATH);
  std::string name = length && length < MAX_PATH ? out : path;
  while (name.size() > 3 && name.back() == '\\') name.pop_back();
  return Upper(name);
}

// Descriptors the engine reads for folders, by folder (LongUpper); others as they are.
std::map<std::string, std::string> Given;
bool NoPermissions = false;
std::vector<std::string> Made;  // the DACL of each folder the engine made, as SDDL

// "OBJECT" (Wine's SDDL has no object entries): owned by the administrators, who have
// full control, with an object entry that gives Authenticated Users Modify, and with
// "OBJECT TYPED" an object type in it. In one block, as LocalFree frees it.
bool ObjectEntryDescriptor(bool typed, PSECURITY_DESCRIPTOR* out) {
  auto* block = static_cast<unsigned char*>(LocalAlloc(LPTR, 1024));
  auto* descriptor = reinterpret_cast<PSECURITY_DESCRIPTOR>(block);
  auto* acl = reinterpret_cast<PACL>(block + 64);
  PSID administrators = block + 512, users = block + 600;
  DWORD size = 64;
  CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size);
  size = 64;
  CreateWellKnownSid(WinAuthenticatedUserSid, nullptr, users, &size);
  unsigned char entry[64] = {};
  const DWORD flags = typed ? ACE_OBJECT_TYPE_PRESENT : 0;
  const size_t sidAt = 4 + 4 + 4 + (typed ? sizeof(GUID) : 0);
  const WORD entrySize = static_cast<WORD>(sidAt + GetLengthSid(users));
  entry[0] = ACCESS_ALLOWED_OBJECT_ACE_TYPE, entry[1] = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  memcpy(entry + 2, &entrySize, 2);
  const DWORD modify = 0x1301bf;
  memcpy(entry + 4, &modify, 4);
  memcpy(entry + 8, &flags, 4);
  if (typed) memset(entry + 12, 0x5A, sizeof(GUID));
  CopySid(GetLengthSid(users), entry + sidAt, users);
  *out = descriptor;
  return InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION) &&
         InitializeAcl(acl, 400, ACL_REVISION_DS) && AddAccessAllowedAce(acl, ACL_REVISION_DS, FILE_ALL_ACCESS, administrators) &&
         AddAce(acl, ACL_REVISION_DS, MAXDWORD, entry, entrySize) && SetSecurityDescriptorOwner(descriptor, administrators, FALSE) &&
         SetSecurityDescriptorDacl(descriptor, TRUE, acl, FALSE);
}

DWORD WINAPI GiveSecurity(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID* owner, PSID* group,
                          PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
  const auto found = Given.find(FolderOf(handle));
  if (found == Given.end()) return GetSecurityInfo(handle, type, info, owner, group, dacl, sacl, descriptor);
  if (found->second.compare(0, 6, "OBJECT") == 0 ? !ObjectEntryDescriptor(found->second == "OBJECT TYPED", descriptor)
      : !ConvertStringSecurityDescriptorToSecurityDescriptorA(found->second.c_str(), SDDL_REVISION_1, descriptor,
                                                              nullptr)) {
    return GetLastError();
  }
  BOOL present = FALSE, defaulted = FALSE;
  if (owner) GetSecurityDescriptorOwner(*descriptor, owner, &defaulted);
  if (dacl) GetSecurityDescriptorDacl(*descriptor, &present, dacl, &defaulted);
  if (dacl && !present) *dacl = nullptr;
  return ERROR_SUCCESS;
}

BOOL WINAPI VolumeWithoutAcls(LPCSTR root, LPSTR name, DWORD nameSize, LPDWORD serial, LPDWORD longest,
                              LPDWORD flags, LPSTR system, DWORD systemSize) {
  const BOOL ok = GetVolumeInformationA(root, name, nameSize, serial, longest, flags, system, systemSize);
  if (ok && NoPermissions && flags) *flags &= ~static_cast<DWORD>(FILE_PERSISTENT_ACLS);
  return ok;
}

BOOL WINAPI CaptureCreateDirectory(LPCSTR name, LPSECURITY_ATTRIBUTES security) {
  char* text = nullptr;
  if (security && security->lpSecurityDescriptor &&
      ConvertSecurityDescriptorToStringSecurityDescriptorA(security->lpSecurityDescriptor, SDDL_REVISION_1,
                                                           DACL_SECURITY_INFORMATION, &text, nullptr)) {
    Made.push_back(text);
    LocalFree(text);
  } else {
    Made.push_back("(none) " + std::string(name));
  }
  return CreateDirectoryA(name, security);
}

class Destination : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CopyDisks(disks_.path()));
    disk1_ = disks_ / "DISK1\\";
    target_ = place_ / "LXLM\\";
    outside_ = place_ / "OUTSIDE\\";
    CreateDirectoryA(target_.c_str(), nullptr);
    CreateDirectoryA(outside_.c_str(), nullptr);
    WriteBytes(outside_ + "VICTIM.TXT", "another program's file");
    owner_ = CreateWindowExA(0, "STATIC", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_EQ(1, SETUPINITIALIZE(0, disk1_.c_str(), disk1_.c_str()));
    SETLOGFILE((target_ + "SETUP.LOG").c_str());
    outsideBefore_ = TreeListing(outside_);
    Given.clear();
    Made.clear();
    NoPermissions = false;
  }
  void TearDown() override {
    EXPECT_EQ(outsideBefore_, TreeListing(outside_)) << "nothing outside the target changed";
    DestroyWindow(owner_);
    Given.clear();
  }
  int Go() {
    ADDSECTIONTOCOPYLIST("PLAIN", target_.c_str());
    return GOSETUP(owner_, 1);
  }

  TempDir disks_, place_;
  std::string disk1_, target_, outside_;
  std::map<std::string, std::string> outsideBefore_;
  HWND owner_ = nullptr;
};

// What others than SYSTEM, the administrators and the installing account may do, as
// the engine reads it: each refused before anything is read from the target or
// copied, the folder named with the reason; Cancel ends the run.
TEST_F(Destination, OneThatOthersCanChangeIsRefusedBeforeAnythingIsCopied) {
  const std::string target = target_.substr(0, target_.size() - 1), parent = place_.path().substr(0, place_.path().size() - 1);
  const std::string changes = "Other users of this computer can change the folder " + target + ".";
  const struct {
    const char* what;
    std::string folder, sddl, said;
  } cases[] = {
      {"made under C:\\ by a user (Authenticated Users: Modify, inherited)", target,
       "O:BAD:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1301bf;;;AU)", changes},
      {"owned by a user", target, "O:S-1-5-21-1-2-3-1001D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", changes},
      {"users may change what is put inside", target, "O:BAD:P(A;OICI;FA;;;BA)(A;OICIIO;GA;;;BU)", changes},
      {"no DACL", target, "O:BA", changes},
      {"an object entry gives users Modify (it grants as a plain one does)", target, "OBJECT", changes},
      {"an object entry with an object type", target, "OBJECT TYPED", changes},
      {"its parent lets users remove folders", parent, "O:BAD:P(A;OICI;FA;;;BA)(A;;0x1201ff;;;AU)",
       "Other users of this computer can remove or rename folders in " + parent + ":"},
  };
  ImportPatch patch(Engine(), "advapi32.dll", "GetSecurityInfo", reinterpret_cast<const void*>(&GiveSecurity));
  ASSERT_GT(patch.count(), 0u);
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    Given = {{LongUpper(each.folder), each.sddl}};
    WriteBytes(target_ + "~SETUP.JNL", "CREATED\t0\t\t" + target_ + "KEEP.TXT\r\n");
    WriteBytes(target_ + "KEEP.TXT", "a file the journal names");
    const std::map<std::string, std::string> before = TreeListing(target_);
    std::string problem;
    MessageBoxScript boxes;
    CancelFileError(boxes, &problem);
    EXPECT_EQ(0, Go());
    EXPECT_EQ(0u, problem.find(each.said)) << problem;
    EXPECT_NE(std::string::npos, problem.find("Retry looks at the folder again, Cancel stops the installation"));
    EXPECT_EQ(before, TreeListing(target_)) << "the journal was not acted on, nothing copied";
    EXPECT_FALSE(Exists(target_ + "SETUP.LOG"));
  }
}

UINT WINAPI NetworkDrive(LPCSTR) { return DRIVE_REMOTE; }

// A volume that keeps no permissions, and a network drive (a share's DACL names the
// server's accounts, not this computer's): refused before anything is read or copied.
TEST_F(Destination, OneOnADriveWhosePermissionsCannotBeJudgedIsRefused) {
  const std::string folder = target_.substr(0, target_.size() - 1);
  const struct {
    const char* function;
    const void* replacement;
    std::string said;
  } cases[] = {
      {"GetVolumeInformationA", reinterpret_cast<const void*>(&VolumeWithoutAcls),
       "The drive of " + folder + " keeps no permissions"},
      {"GetDriveTypeA", reinterpret_cast<const void*>(&NetworkDrive), "The folder " + folder + " is on a network drive"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.function);
    ImportPatch patch(Engine(), "kernel32.dll", each.function, each.replacement);
    ASSERT_GT(patch.count(), 0u);
    NoPermissions = true;
    std::string problem;
    MessageBoxScript boxes;
    CancelFileError(boxes, &problem);
    EXPECT_EQ(0, Go());
    EXPECT_EQ(0u, problem.find(each.said)) << problem;
    EXPECT_FALSE(Exists(target_ + "PLAIN.DAT"));
    EXPECT_FALSE(Exists(target_ + "SETUP.LOG"));
  }
}

// Under Wine a folder of mode 0777 reads as "Everyone: Modify": refused; Retry once
// the folder is the administrators' again installs.
TEST_F(Destination, AFolderEverybodyMayWriteIsRefusedUntilItIsFixed) {
  if (!SetFolderMode(target_, "0777")) GTEST_SKIP() << "no Unix modes here";
  std::string problem;
  MessageBoxScript boxes;
  boxes.OnDialog(kFileError, [&](HWND box) {
    problem = ItemText(box, kPromptText);
    SetFolderMode(target_, "0755");
    PressButton(box, IDRETRY);
  });
  EXPECT_EQ(1, Go());
  EXPECT_EQ(0u, problem.find("Other users of this computer can change the folder " +
                             target_.substr(0, target_.size() - 1) + "."))
      << problem;
  EXPECT_EQ(0u, boxes.Unused());
  EXPECT_TRUE(Exists(target_ + "PLAIN.DAT"));
}

// An earlier installation's folder (the protected DACL) is the administrators'.
TEST_F(Destination, OneWithTheProtectedDaclIsAccepted) {
  ImportPatch patch(Engine(), "advapi32.dll", "GetSecurityInfo", reinterpret_cast<const void*>(&GiveSecurity));
  Given = {{LongUpper(target_), std::string("O:BA") + kProtectedFolderSddl}};
  MessageBoxScript boxes;
  EXPECT_EQ(1, Go());
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_TRUE(Exists(target_ + "PLAIN.DAT"));
}

// A folder that stands inside an admitted target is judged as the target was: one an
// earlier owner gave "Users: Modify" is not written in; Cancel rolls back.
TEST_F(Destination, AFolderFoundInsideTheTargetIsJudgedLikeIt) {
  CreateDirectoryA((target_ + "SUB").c_str(), nullptr);
  ImportPatch patch(Engine(), "advapi32.dll", "GetSecurityInfo", reinterpret_cast<const void*>(&GiveSecurity));
  Given = {{LongUpper(target_), std::string("O:BA") + kProtectedFolderSddl},
           {LongUpper(target_ + "SUB"), "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)"}};
  const auto before = TreeListing(target_ + "SUB\\");
  std::string problem;
  MessageBoxScript boxes;
  CancelFileError(boxes, &problem);
  ADDSECTIONTOCOPYLIST("MAIN", target_.c_str());
  EXPECT_EQ(0, GOSETUP(owner_, 1));
  EXPECT_EQ(0u, problem.find("Other users of this computer can change the folder " + target_ + "SUB.")) << problem;
  EXPECT_EQ(before, TreeListing(target_ + "SUB\\"));
  EXPECT_FALSE(Exists(target_ + "READ.ME"));
}

// The token the engine is told it runs with (TokenElevationType: 1 not split, 2 the
// elevated half, 3 the limited one), and whether it is told it runs under Wine.
DWORD TokenKind = 1;
bool OnWine = false;

BOOL WINAPI GiveTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID out, DWORD size, PDWORD needed) {
  if (kind != static_cast<TOKEN_INFORMATION_CLASS>(18) || size < sizeof(DWORD)) {
    return GetTokenInformation(token, kind, out, size, needed);
  }
  *static_cast<DWORD*>(out) = TokenKind;
  if (needed) *needed = sizeof(DWORD);
  return TRUE;
}

FARPROC WINAPI GiveProcAddress(HMODULE module, LPCSTR name) {
  if (!OnWine && HIWORD(name) && !lstrcmpA(name, "wine_get_version")) return nullptr;
  return GetProcAddress(module, name);
}

// A folder only SYSTEM and the installing account can change is the administrators'
// only where that account's token is not split: with UAC its unelevated half, which
// every program of the session has, shares the account. Under Wine (one token for the
// whole session) it stays the administrators'.
TEST_F(Destination, OneOnlyTheInstallingAccountCanChangeIsTheirsOnlyWithoutAnUnelevatedHalf) {
  HANDLE token;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  BYTE user[256];
  DWORD size = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, sizeof user, &size));
  CloseHandle(token);
  char* me = nullptr;
  ASSERT_TRUE(ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &me));
  const std::string sddl = std::string("O:") + me + "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;" + me + ")";
  LocalFree(me);
  const struct {
    const char* what;
    DWORD kind;
    bool wine, accepted;
  } cases[] = {
      {"not split (XP, or UAC off)", 1, false, true},
      {"the elevated half of a split token", 2, false, false},
      {"the limited half", 3, false, false},
      {"what this Wine reports: Full, under Wine", 2, true, true},
  };
  ImportPatch security(Engine(), "advapi32.dll", "GetSecurityInfo", reinterpret_cast<const void*>(&GiveSecurity));
  ImportPatch information(Engine(), "advapi32.dll", "GetTokenInformation",
                          reinterpret_cast<const void*>(&GiveTokenInformation));
  ImportPatch procedures(Engine(), "kernel32.dll", "GetProcAddress", reinterpret_cast<const void*>(&GiveProcAddress));
  ASSERT_GT(information.count(), 0u);
  ASSERT_GT(procedures.count(), 0u);
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    TokenKind = each.kind;
    OnWine = each.wine;
    Given = {{LongUpper(target_), sddl}};
    for (const char* name : {"PLAIN.DAT", "SETUP.LOG"}) DeleteFileA((target_ + name).c_str());
    ADDSECTIONTOCOPYLIST("PLAIN", target_.c_str());
    std::string problem;
    MessageBoxScript boxes;
    if (!each.accepted) CancelFileError(boxes, &problem);
    EXPECT_EQ(each.accepted ? 1 : 0, GOSETUP(owner_, 1));
    EXPECT_EQ(each.accepted, Exists(target_ + "PLAIN.DAT"));
    // Under Wine every folder from the drive root down is that account's.
    if (!each.accepted) EXPECT_EQ(0u, problem.find("Other users of this computer can ")) << problem;
  }
  TokenKind = 1;
  OnWine = false;
}

// Every folder the copy makes gets the protected DACL from the moment it exists.
TEST_F(Destination, EveryFolderItMakesGetsTheProtectedDacl) {
  RemoveTree(target_);
  target_ += "INNER\\";
  SETLOGFILE((target_ + "SETUP.LOG").c_str());
  ImportPatch patch(Engine(), "kernel32.dll", "CreateDirectoryA", reinterpret_cast<const void*>(&CaptureCreateDirectory));
  EXPECT_EQ(1, Go());
  char* want = nullptr;
  ASSERT_TRUE(ProtectedFolderSecurity());
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorA(ProtectedFolderSecurity()->lpSecurityDescriptor,
                                                                   SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &want,
                                                                   nullptr));
  // Both folders (the journal's first line may make the outer one before the loop does).
  ASSERT_GE(Made.size(), 2u);
  for (const std::string& dacl : Made) EXPECT_EQ(want, dacl);
  LocalFree(want);
}

}  // namespace
