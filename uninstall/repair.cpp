#include "repair.h"

#include <windows.h>

#include <cstring>

#include "installation.h"
#include "filefacts.h"
#include "fileplan.h"
#include "installguard.h"
#include "linktag.h"
#include "logrecords.h"
#include "repair_engine.h"
#include "uninstallres.h"

namespace {

constexpr int kShown = 15;  // names shown in a list, the rest counted

// What the check found: indexes into the log's records.
struct Found {
  int* missing;
  int* damaged;
  int* changed;
  int counts[3];  // missing, damaged, changed
  int whole;
  int installed;
};

enum Look { kWhole, kMissing, kDamaged, kChanged };

// One installed file, opened through no link while `chain` holds the folders from the
// drive root down to it (MoveChain: they stay held for the next file): judged by the
// record's rules (fileplan.h): missing, whole (its size and hash as logged), damaged
// (other bytes with the time the engine gave it) or changed (another time, or none on
// record).
Look LookAt(const Entry& entry, const LogRecord& record, HeldChain* chain) {
  char parent[MAX_PATH];
  FolderOf(record.path, parent);
  const ChainEnd end = MoveChain(parent, lstrlenA(entry.drive), chain);
  Look look = end == kChainMissing ? kMissing : kChanged;
  if (end == kChainWhole) {
    HANDLE file = CreateFileA(record.path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    FileFacts facts;
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      look = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kMissing : kChanged;
    } else if (QueryFacts(file, &facts) && !IsLinkOpen(file, facts.attributes) &&
               !(facts.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      FileOnDisk disk = {};
      disk.exists = true;
      disk.asRecorded = Unchanged(file, record);
      const unsigned long long written =
          static_cast<unsigned long long>(facts.written.dwHighDateTime) << 32 | facts.written.dwLowDateTime;
      disk.timeRecorded = record.timed && AgeOf(written, record.time) == FileAge::Same;
      RecordLine line = {};
      line.kind = kRecordVendor;
      line.timed = record.timed;
      switch (JudgeForRepair(line, disk)) {
        case FileLook::Whole: look = kWhole; break;
        case FileLook::Damaged: look = kDamaged; break;
        default: look = kChanged; break;
      }
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  return look;
}

bool Check(const Entry& entry, const LogRecords& records, Found* found) {
  const SIZE_T size = (records.count + 1) * sizeof(int);
  found->missing = static_cast<int*>(HeapAlloc(GetProcessHeap(), 0, size));
  found->damaged = static_cast<int*>(HeapAlloc(GetProcessHeap(), 0, size));
  found->changed = static_cast<int*>(HeapAlloc(GetProcessHeap(), 0, size));
  if (!found->missing || !found->damaged || !found->changed) return false;
  HeldChain chain = {};
  for (int i = 0; i < records.count; ++i) {
    if (records.items[i].kind != kInstalled) continue;
    ++found->installed;
    switch (LookAt(entry, records.items[i], &chain)) {
      case kWhole: ++found->whole; break;
      case kMissing: found->missing[found->counts[0]++] = i; break;
      case kDamaged: found->damaged[found->counts[1]++] = i; break;
      case kChanged: found->changed[found->counts[2]++] = i; break;
    }
  }
  ReleaseChain(&chain);
  return true;
}

void FreeFound(Found* found) {
  int* lists[3] = {found->missing, found->damaged, found->changed};
  for (int* list : lists) {
    if (list) HeapFree(GetProcessHeap(), 0, list);
  }
}

// ---- The window ----

struct Window {
  const LogRecords* records;
  Found* found;
  bool put[3];  // what to put back: missing, damaged, changed
};

void FillList(HWND dialog, int check, int list, const LogRecords& records, const int* indexes, int count, bool on) {
  static char text[kShown * (MAX_PATH + 2) + 64];
  text[0] = '\0';
  for (int i = 0; i < count && i < kShown; ++i) {
    if (i) lstrcatA(text, "\r\n");
    lstrcatA(text, records.items[indexes[i]].path);
  }
  if (count > kShown) {
    char more[64];
    wsprintfA(more, Tr("\r\n... and %d more", "\r\n... et %d autres"), count - kShown);
    lstrcatA(text, more);
  }
  if (!count) lstrcpyA(text, Tr("(none)", "(aucun)"));
  SetDlgItemTextA(dialog, list, text);
  CheckDlgButton(dialog, check, on && count ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, check), count > 0);
}

INT_PTR CALLBACK WindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = reinterpret_cast<Window*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    window = reinterpret_cast<Window*>(lParam);
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    const Found& found = *window->found;
    char summary[600];
    wsprintfA(summary, Tr("%d of the %d files of %s are as they were installed.",
                          "%d des %d fichiers de %s sont tels qu'ils ont \xE9t\xE9 install\xE9s."),
              found.whole, found.installed, Product);
    SetDlgItemTextA(dialog, IDC_REPAIR_SUMMARY, summary);
    FillList(dialog, IDC_REPAIR_MISSING, IDC_REPAIR_MISSINGLIST, *window->records, found.missing, found.counts[0], true);
    FillList(dialog, IDC_REPAIR_DAMAGED, IDC_REPAIR_DAMAGEDLIST, *window->records, found.damaged, found.counts[1], true);
    FillList(dialog, IDC_REPAIR_CHANGED, IDC_REPAIR_CHANGEDLIST, *window->records, found.changed, found.counts[2], false);
    SetForegroundWindow(dialog);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    const int checks[3] = {IDC_REPAIR_MISSING, IDC_REPAIR_DAMAGED, IDC_REPAIR_CHANGED};
    for (int i = 0; i < 3; ++i) window->put[i] = IsDlgButtonChecked(dialog, checks[i]) == BST_CHECKED;
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// ---- The disks ----

// Whether `folder` (with its backslash) holds disk 1 of this product: its SETUP.INF
// names it in its [Setup] section, which comes first (every file's line follows: a
// large product's takes megabytes, and only its start is read).
bool HoldsDisk1(const char* folder) {
  char path[MAX_PATH + 16];
  wsprintfA(path, "%sSETUP.INF", folder);
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  static char start[8192];
  DWORD got = 0;
  const bool read = ReadFile(file, start, sizeof start - 1, &got, nullptr);
  CloseHandle(file);
  if (!read) return false;
  start[got] = '\0';
  char line[300];
  wsprintfA(line, "\nProduct=%s\r", Product);
  return std::strstr(start, line) != nullptr;
}

struct DiskPrompt {
  char folder[MAX_PATH + 1];
  const char* download;  // the single download the installation came from, or ""
};

INT_PTR CALLBACK DiskPromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* prompt = reinterpret_cast<DiskPrompt*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    prompt = reinterpret_cast<DiskPrompt*>(lParam);
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    char text[1000];
    if (prompt->download[0]) {
      // Its disks went with the folder the download unpacked them into.
      wsprintfA(text, Tr("%s was installed from %s, which keeps its disks inside. Run %s /extract FOLDER to unpack "
                         "them into a new FOLDER, then give FOLDER\\DISK1 here:",
                         "%s a \xE9t\xE9 install\xE9 depuis %s, qui contient ses disques. Lancez %s /extract DOSSIER "
                         "pour les d\xE9" "compresser dans un nouveau DOSSIER, puis indiquez ici DOSSIER\\DISK1 :"),
                Product, prompt->download, prompt->download);
    } else {
      wsprintfA(text, Tr("Insert disk 1 of %s, or give the folder that holds it:",
                         "Ins\xE9rez la disquette 1 de %s, ou indiquez le dossier qui la contient :"),
                Product);
    }
    SetDlgItemTextA(dialog, IDC_REPAIRDISK_TEXT, text);
    SetDlgItemTextA(dialog, IDC_REPAIRDISK_PATH, prompt->folder);
    SetWindowTextA(dialog, Caption());  // a repair's, or a change's
    SetForegroundWindow(dialog);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    GetDlgItemTextA(dialog, IDC_REPAIRDISK_PATH, prompt->folder, MAX_PATH - 2);
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// Disk 1's folder (with its backslash) into `folder`: where the installation found it,
// else where the administrator says; false when they stop.
bool FindDisk1(const Entry& entry, char* folder) {
  DiskPrompt prompt = {"", entry.download};
  lstrcpynA(prompt.folder, entry.source, MAX_PATH - 1);
  for (bool asked = false;; asked = true) {
    const int length = lstrlenA(prompt.folder);
    if (length > 0 && length < MAX_PATH - 2 && prompt.folder[length - 1] != '\\') lstrcatA(prompt.folder, "\\");
    // Any drive or folder may hold the disks: they give bytes only, each put back only
    // when it hashes to what the log recorded.
    if (prompt.folder[0] && HoldsDisk1(prompt.folder)) {
      lstrcpyA(folder, prompt.folder);
      return true;
    }
    if (asked) {
      Tell(Tr("That is not disk 1 of the product.", "Ce n'est pas la disquette 1 du produit."), MB_OK | MB_ICONEXCLAMATION);
    } else if (entry.download[0]) {
      prompt.folder[0] = '\0';  // the download's own folder, gone with its run
    }
    const int id = Language == 1 ? IDD_REPAIRDISK_FR : IDD_REPAIRDISK;
    if (DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), nullptr, DiskPromptProc,
                        reinterpret_cast<LPARAM>(&prompt)) != IDOK) {
      return false;
    }
  }
}

// ---- The repair ----

// The chosen files' paths, each ended by a NUL, the list by another.
char* ChosenList(const LogRecords& records, const Found& found, const bool put[3], int* count) {
  const int* lists[3] = {found.missing, found.damaged, found.changed};
  SIZE_T size = 2;
  for (int l = 0; l < 3; ++l) {
    for (int i = 0; put[l] && i < found.counts[l]; ++i) size += lstrlenA(records.items[lists[l][i]].path) + 1;
  }
  char* list = static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size));
  *count = 0;
  char* at = list;
  for (int l = 0; list && l < 3; ++l) {
    for (int i = 0; put[l] && i < found.counts[l]; ++i) {
      lstrcpyA(at, records.items[lists[l][i]].path);
      at += lstrlenA(at) + 1;
      ++*count;
    }
  }
  return list;
}

// After a repair in part: the chosen files that are still not as installed (the disks
// hold other bytes under their names, or the administrator went on without them),
// named.
int ReportPartly(const Entry& entry, const LogRecords& records, const Found& found, const bool put[3]) {
  const int* lists[3] = {found.missing, found.damaged, found.changed};
  static char names[kShown * (MAX_PATH + 1) + 64];
  static char text[sizeof names + 1200];
  names[0] = '\0';
  int left = 0, putBack = 0;
  HeldChain chain = {};
  for (int l = 0; l < 3; ++l) {
    for (int i = 0; put[l] && i < found.counts[l]; ++i) {
      const LogRecord& record = records.items[lists[l][i]];
      if (LookAt(entry, record, &chain) == kWhole) {
        ++putBack;
      } else if (left++ < kShown) {
        lstrcatA(names, "\n");
        lstrcatA(names, record.path);
      }
    }
  }
  ReleaseChain(&chain);
  if (left > kShown) {
    char more[64];
    wsprintfA(more, Tr("\n... and %d more", "\n... et %d autres"), left - kShown);
    lstrcatA(names, more);
  }
  const char* english = putBack == 0 ? "Nothing of %s was repaired: the disks given hold other files under these "
                                       "names (they are not the disks this installation came from):%s"
                        : putBack == 1 ? "%s is repaired in part: %d file was put back, but not these: the disks given "
                                         "hold other files under their names (they are not the disks this "
                                         "installation came from):%s"
                                       : "%s is repaired in part: %d files were put back, but not these: the disks "
                                         "given hold other files under their names (they are not the disks this "
                                         "installation came from):%s";
  const char* french = putBack == 0 ? "Rien de %s n'a \xE9t\xE9 r\xE9par\xE9 : les disquettes indiqu\xE9" "es "
                                      "contiennent d'autres fichiers sous ces noms (ce ne sont pas celles de cette "
                                      "installation) :%s"
                       : putBack == 1 ? "%s est r\xE9par\xE9 en partie : %d fichier a \xE9t\xE9 remis, mais pas "
                                        "ceux-ci : les disquettes indiqu\xE9" "es contiennent d'autres fichiers sous "
                                        "leur nom (ce ne sont pas celles de cette installation) :%s"
                                      : "%s est r\xE9par\xE9 en partie : %d fichiers ont \xE9t\xE9 remis, mais pas "
                                        "ceux-ci : les disquettes indiqu\xE9" "es contiennent d'autres fichiers sous "
                                        "leur nom (ce ne sont pas celles de cette installation) :%s";
  if (putBack == 0) wsprintfA(text, Tr(english, french), Product, names);
  else wsprintfA(text, Tr(english, french), Product, putBack, names);
  Tell(text, MB_OK | MB_ICONEXCLAMATION);
  return 2;
}

int Report(const char* english, const char* french, int count, UINT icon) {
  char text[600];
  wsprintfA(text, Tr(english, french), Product, count);
  Tell(text, MB_OK | icon);
  return icon == MB_ICONINFORMATION ? 0 : 2;
}

// What a change came to, told; the program's exit code.
int ChangeReport(ChangeResult change) {
  switch (change) {
    case ChangeResult::Changed:
      return Report("%s is changed: it now has the components you ticked.",
                    "%s est modifi\xE9 : il a maintenant les composants que vous avez coch\xE9s.", 0, MB_ICONINFORMATION);
    case ChangeResult::Stopped:
      Report("The change of %s was stopped: the installation is as it was before.",
             "La modification de %s a \xE9t\xE9 arr\xEAt\xE9" "e : l'installation est telle qu'elle \xE9tait.", 0,
             MB_ICONEXCLAMATION);
      return 1;
    case ChangeResult::Unfinished:
      return Report("The change of %s did not end as it should. Start it again from Add/Remove Programs.",
                    "La modification de %s ne s'est pas termin\xE9" "e comme pr\xE9vu. Relancez-la depuis "
                    "Ajout/Suppression de programmes.",
                    0, MB_ICONSTOP);
    case ChangeResult::Cancelled: return 1;
    default: return 2;
  }
}

}  // namespace

int Repair(const char* key) {
  Entry entry = {};
  if (!FindEntry(key, &entry)) return 2;
  // A repair is an installation: none runs beside another.
  switch (TakeInstallationGuard()) {
    case GuardTaken::Taken: break;
    case GuardTaken::Running:
      return Report("An installation is running. Wait until it ends, then start the repair of %s again.",
                    "Une installation est en cours. Attendez qu'elle se termine, puis relancez la r\xE9paration de %s.",
                    0, MB_ICONEXCLAMATION);
    case GuardTaken::Squatted: Tell(Tr(kGuardSquattedEnglish, kGuardSquattedFrench), MB_OK | MB_ICONSTOP); return 2;
  }
  HeldChain held;
  if (!HoldInstallation(entry, &held)) return 2;
  // A setup killed here is finished or undone first: no file is judged over it.
  LogRecords records;
  const LogRead state = ReadFinishedLog(entry, held, &records);
  if (state != LogRead::Read) {
    ReleaseChain(&held);
    if (state == LogRead::Unreadable) TellUnreadableLog(entry);
    return 2;
  }
  // The entry's window: a change of the components, or on to the repair.
  Changing = true;
  const ChangeResult change = OfferChange(entry, held, records, &FindDisk1);
  const bool repair = change == ChangeResult::NotOffered || change == ChangeResult::Repair;
  const int changed = repair ? 0 : ChangeReport(change);
  Changing = false;
  if (!repair) {
    ReleaseChain(&held);
    FreeLogRecords(&records);
    return changed;
  }
  Found found = {};
  const bool checked = Check(entry, records, &found);
  ReleaseChain(&held);
  int result = 2;
  if (!checked) {
    result = Report("%s cannot be checked: memory ran out.", "%s ne peut pas \xEAtre v\xE9rifi\xE9 : m\xE9moire insuffisante.",
                    0, MB_ICONSTOP);
  } else if (found.counts[0] + found.counts[1] + found.counts[2] == 0) {
    result = Report("Every file of %s is as it was installed (%d files): nothing needs repairing.",
                    "Tous les fichiers de %s sont tels qu'ils ont \xE9t\xE9 install\xE9s (%d fichiers) : rien \xE0 "
                    "r\xE9parer.",
                    found.installed, MB_ICONINFORMATION);
  } else if (!KeepsEngine(entry, records)) {
    // Nothing else may serve: the engine of a disk is code a user could have brought.
    result = Report("%s cannot be repaired: this installation was made by an earlier setup, which kept no setup engine "
                    "of its own for repairs. Install it again from its disks to put it back.",
                    "%s ne peut pas \xEAtre r\xE9par\xE9 : cette installation a \xE9t\xE9 faite par une version "
                    "ant\xE9rieure du programme d'installation, qui n'a pas gard\xE9 de moteur d'installation pour les "
                    "r\xE9parations. Installez-le \xE0 nouveau depuis ses disquettes pour le remettre en \xE9tat.",
                    0, MB_ICONSTOP);
  } else {
    Window window = {&records, &found, {true, true, false}};
    const int id = Language == 1 ? IDD_REPAIR_FR : IDD_REPAIR;
    if (DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), nullptr, WindowProc,
                        reinterpret_cast<LPARAM>(&window)) != IDOK) {
      result = 1;
    } else {
      int count = 0;
      char* chosen = ChosenList(records, found, window.put, &count);
      char disk1[MAX_PATH + 1];
      if (!chosen) {
        result = 2;
      } else if (count == 0) {
        result = Report("Nothing was put back: %s is as it was.", "Rien n'a \xE9t\xE9 remis : %s est tel qu'il \xE9tait.",
                        0, MB_ICONINFORMATION);
      } else if (!FindDisk1(entry, disk1)) {
        result = 1;
      } else {
        switch (PutBack(entry, records, disk1, chosen)) {
          case PutBackResult::Done:
            result = count == 1 ? Report("%s is repaired: %d file was put back.",
                                         "%s est r\xE9par\xE9 : %d fichier a \xE9t\xE9 remis.", count, MB_ICONINFORMATION)
                                : Report("%s is repaired: %d files were put back.",
                                         "%s est r\xE9par\xE9 : %d fichiers ont \xE9t\xE9 remis.", count, MB_ICONINFORMATION);
            break;
          case PutBackResult::Stopped:
            result = Report("The repair of %s was stopped: the installation is as it was before.",
                            "La r\xE9paration de %s a \xE9t\xE9 arr\xEAt\xE9" "e : l'installation est telle qu'elle "
                            "\xE9tait.",
                            0, MB_ICONEXCLAMATION);
            break;
          case PutBackResult::Partly:
            result = ReportPartly(entry, records, found, window.put);
            break;
          case PutBackResult::NoEngine:
          case PutBackResult::NotKept:
            result = Report("The setup engine that %s keeps for its repairs is missing or damaged: nothing was "
                            "repaired. Install it again from its disks to put it back.",
                            "Le moteur d'installation que %s garde pour ses r\xE9parations manque ou est "
                            "endommag\xE9 : rien n'a \xE9t\xE9 r\xE9par\xE9. Installez-le \xE0 nouveau depuis ses "
                            "disquettes pour le remettre en \xE9tat.",
                            0, MB_ICONSTOP);
            break;
        }
      }
      if (chosen) HeapFree(GetProcessHeap(), 0, chosen);
    }
  }
  FreeFound(&found);
  FreeLogRecords(&records);
  return result;
}
