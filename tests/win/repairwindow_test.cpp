// The repair's window and its disk prompt with UNINSTAL.EXE's resources: every text
// measured in its own font, in both languages, with the longest summary and prompt a
// product name of 40 characters gives (the lists scroll).
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <string>

#include "dialogfit.h"
#include "readername.h"
#include "uninstallres.h"

namespace {

INT_PTR CALLBACK Plain(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

std::string Misfits(int id, int text, const std::string& shown) {
  HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), nullptr, Plain, 0);
  if (!dialog) return "no dialog " + std::to_string(id);
  SetDlgItemTextA(dialog, text, shown.c_str());
  const std::string misfits = TextsThatDoNotFit(dialog);
  DestroyWindow(dialog);
  return misfits;
}

TEST(RepairWindow, ItsTextsFitInBothLanguages) {
  const std::string product = "Lexiloom Professional 2.0 for Windows NT";  // 40 characters
  EXPECT_EQ("", Misfits(IDD_REPAIR, IDC_REPAIR_SUMMARY,
                        "9999 of the 9999 files of " + product + " are as they were installed."));
  EXPECT_EQ("", Misfits(IDD_REPAIR_FR, IDC_REPAIR_SUMMARY,
                        "9999 des 9999 fichiers de " + product + " sont tels qu'ils ont \xE9t\xE9 install\xE9s."));
  EXPECT_EQ("", Misfits(IDD_REPAIRDISK, IDC_REPAIRDISK_TEXT,
                        "Insert disk 1 of " + product + ", or give the folder that holds it:"));
  EXPECT_EQ("", Misfits(IDD_REPAIRDISK_FR, IDC_REPAIRDISK_TEXT,
                        "Ins\xE9rez la disquette 1 de " + product + ", ou indiquez le dossier qui la contient :"));
  const std::string download = "LEXILOOM-PROFESSIONAL-2.0-SETUP.EXE";
  EXPECT_EQ("", Misfits(IDD_REPAIRDISK, IDC_REPAIRDISK_TEXT,
                        product + " was installed from " + download + ", which keeps its disks inside. Run " +
                            download + " /extract FOLDER to unpack them into a new FOLDER, then give FOLDER\\DISK1 "
                            "here:"));
  EXPECT_EQ("", Misfits(IDD_REPAIRDISK_FR, IDC_REPAIRDISK_TEXT,
                        product + " a \xE9t\xE9 install\xE9 depuis " + download + ", qui contient ses disques. Lancez " +
                            download + " /extract DOSSIER pour les d\xE9" "compresser dans un nouveau DOSSIER, puis "
                            "indiquez ici DOSSIER\\DISK1 :"));
}

// The entry's window, in both languages, with the longest texts: its prompt for a product
// name of 40 characters, the space lines with numbers of ten digits, a row's description
// of the length the setup's options dialog holds.
TEST(ChangeWindow, ItsTextsFitInBothLanguages) {
  const std::string product = "Lexiloom Professional 2.0 for Windows NT";
  const struct {
    int dialog;
    std::string prompt, needed, free;
  } cases[] = {
      {IDD_CHANGE,
       "Tick the components " + product + " should have, then click Change: those you tick are added from the disks, "
       "those you untick are removed, and the files you changed in them are kept. Repair puts back files that are "
       "missing or damaged.",
       "Space needed by the components added: 2147483647 K", "Space free on drive C: 2147483647 K"},
      {IDD_CHANGE_FR,
       "Cochez les composants que " + product + " doit avoir, puis cliquez sur Modifier : ceux que vous cochez sont "
       "ajout\xE9s depuis les disquettes, ceux que vous d\xE9" "cochez sont retir\xE9s, et les fichiers que vous y avez "
       "modifi\xE9s sont gard\xE9s. R\xE9parer remet en place les fichiers manquants ou endommag\xE9s.",
       "Espace n\xE9" "cessaire aux composants ajout\xE9s : 2147483647 K", "Espace libre sur le lecteur C: : 2147483647 K"},
  };
  for (const auto& c : cases) {
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(c.dialog), nullptr, Plain, 0);
    ASSERT_TRUE(dialog) << c.dialog;
    SetDlgItemTextA(dialog, IDC_CHANGE_TEXT, c.prompt.c_str());
    SetDlgItemTextA(dialog, IDC_CHANGE_NEEDED, c.needed.c_str());
    SetDlgItemTextA(dialog, IDC_CHANGE_FREE, c.free.c_str());
    for (int i = 0; i < kChangeRows; ++i) {
      SetDlgItemTextA(dialog, IDC_CHANGE_ROW + i, "Samples and tools for every routine, DOS too.");
      SetDlgItemTextA(dialog, IDC_CHANGE_SIZE + i, "2147483647 K");
    }
    EXPECT_EQ("", TextsThatDoNotFit(dialog)) << c.dialog;
    DestroyWindow(dialog);
  }
}

// The letters of the controls' mnemonics ("&m" in "Remettre les fichiers &manquants"),
// in capitals, each once per control that has it.
BOOL CALLBACK TakeMnemonic(HWND control, LPARAM letters) {
  char text[512] = "";
  GetWindowTextA(control, text, sizeof text);
  for (const char* at = text; *at; ++at) {
    if (at[0] != '&') continue;
    if (at[1] == '&') {
      ++at;
      continue;
    }
    if (at[1]) reinterpret_cast<std::string*>(letters)->push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(at[1]))));
    break;
  }
  return TRUE;
}

TEST(RepairWindow, EachMnemonicLeadsToOneControlInBothLanguages) {
  for (const int id : {IDD_REPAIR, IDD_REPAIR_FR, IDD_REPAIRDISK, IDD_REPAIRDISK_FR, IDD_CHANGE, IDD_CHANGE_FR}) {
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), nullptr, Plain, 0);
    ASSERT_TRUE(dialog) << id;
    std::string letters;
    EnumChildWindows(dialog, &TakeMnemonic, reinterpret_cast<LPARAM>(&letters));
    DestroyWindow(dialog);
    for (size_t i = 0; i < letters.size(); ++i) {
      EXPECT_EQ(i, letters.find(letters[i])) << "dialog " << id << ": &" << letters[i] << " twice";
    }
  }
}

// A screen reader names each list by its own label, and the disk prompt's field by the
// prompt (a list named by the summary above them all left a blind user guessing).
TEST(RepairWindow, AScreenReaderNamesEachListAndFieldByItsOwnLabel) {
  const struct {
    int dialog, control;
    const char* name;
  } cases[] = {
      {IDD_REPAIR, IDC_REPAIR_MISSINGLIST, "Missing files:"},
      {IDD_REPAIR, IDC_REPAIR_DAMAGEDLIST, "Damaged files:"},
      {IDD_REPAIR, IDC_REPAIR_CHANGEDLIST, "Changed files:"},
      {IDD_REPAIR_FR, IDC_REPAIR_MISSINGLIST, "Fichiers manquants :"},
      {IDD_REPAIR_FR, IDC_REPAIR_DAMAGEDLIST, "Fichiers endommag\xE9s :"},
      {IDD_REPAIR_FR, IDC_REPAIR_CHANGEDLIST, "Fichiers modifi\xE9s :"},
      {IDD_REPAIRDISK, IDC_REPAIRDISK_PATH, "the prompt"},
      {IDD_REPAIRDISK_FR, IDC_REPAIRDISK_PATH, "the prompt"},
  };
  for (const auto& c : cases) {
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(c.dialog), nullptr, Plain, 0);
    ASSERT_TRUE(dialog) << c.dialog;
    SetDlgItemTextA(dialog, IDC_REPAIR_SUMMARY, "the summary");
    SetDlgItemTextA(dialog, IDC_REPAIRDISK_TEXT, "the prompt");
    EXPECT_EQ(c.name, ReaderName(GetDlgItem(dialog, c.control))) << c.dialog << ", " << c.control;
    DestroyWindow(dialog);
  }
}

}  // namespace
