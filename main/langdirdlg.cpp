/*
 * Asks for the language and the target directory and leaves the answers in the globals LanguageId
 * and DestinationDir. A language click takes effect at once, in the engine and on screen, while a
 * typed directory is stored only when OnOK accepts it. An empty DestinationDir on opening means
 * that nothing has been chosen yet, so a default is proposed and the component selection is reset.
 * That proposal goes straight into DestinationDir, which is why the caller puts the old value back
 * after a cancel.
 */
#include "langdirdlg.h"

#include <cstring>
#include <iterator>

#include "ctl3d.h"
#include "defaultdest.h"
#include "dialoglook.h"
#include "insteng.h"
#include "mainres.h"
#include "products.h"

namespace {

// GetDlgItemText's limit for the field: 159 characters and the NUL.
constexpr int kFieldLimit = 160;

const char kRejectedEn[] = "Directory name is not valid.\nIf you want to use sub directories\nthey must exist.\n";
const char kRejectedFr[] =
    "Le répertoire mentionné n' est pas valide.\nSi vous avez mentionné des sous répertoires\nceux ci doivent "
    "exister.\n";

// Sizes from the engine and the product's default selection (Lexiloom's: the main
// files, not the DOS version).
void ResetComponents() {
  for (int i = 0; i < kComponentCount; ++i) {
    ComponentEntry& row = ComponentTable[i];
    // A row without a section name keeps the size it has, as there is nothing to ask the engine
    // about.
    if (row.Section && *row.Section) row.SizeK = GETSECTIONSIZE(row.Section);
    // The selected bit is cleared before the default is ORed in, so an earlier choice cannot
    // outlive a default of 0; the row's other flag bits stay.
    row.Flags = static_cast<uint16_t>((row.Flags & ~kComponentSelected) | ComponentDefaults[i]);
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CLangDirDlg, CDialog)
  ON_BN_CLICKED(IDC_ENGLISH, OnEnglish)
  ON_BN_CLICKED(IDC_FRENCH, OnFrench)
  ON_EN_CHANGE(IDC_DESTINATION, OnDirectoryChange)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CLangDirDlg::CLangDirDlg(CWnd* parent) : CDialog(IDD_LANGDIR, parent) {}

BOOL CLangDirDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowTextA(m_hWnd, DestinationTitle);
  DialogFont = MakeNormalFont(m_hWnd, &FontInfo);
  if (DialogFont) {
    static const int kTexts[] = {IDC_DESTINATION, IDC_LANGUAGEGROUP, IDC_ENGLISH, IDC_FRENCH, IDC_PROMPT};
    GiveFont(m_hWnd, DialogFont, kTexts, static_cast<int>(std::size(kTexts)));
  }
  SetMainIcon(m_hWnd);
  Ctl3dSubclassDlg(m_hWnd, CTL3D_ALL);
  CENTERDIALOGBOX(m_hWnd);

  CheckRadioButton(m_hWnd, IDC_ENGLISH, IDC_FRENCH, LanguageId == 1 ? IDC_FRENCH : IDC_ENGLISH);
  ShowLanguageTexts();
  // Coming back from the options dialog skips this branch, so the components ticked there are
  // kept.
  if (DestinationDir[0] == '\0') {
    ProposeDestination();
    SetDlgItemText(IDC_DESTINATION, DestinationDir);
    ResetComponents();
  } else {
    SetDlgItemText(IDC_DESTINATION, DestinationDir);
  }
  SelectDestination();
  // FALSE keeps the focus that SelectDestination has just set; TRUE would let the dialog manager
  // choose the control.
  return FALSE;
}

void CLangDirDlg::ShowLanguageTexts() {
  char prompt[256];
  ComposePrompt(LanguageId, ProductName, prompt, sizeof prompt);
  SetDlgItemText(IDC_LANGUAGEGROUP, LanguageId == 1 ? "Votre langage " : "Your language ");
  SetDlgItemText(IDC_PROMPT, prompt);
  SetDlgItemText(IDCANCEL, LanguageId == 1 ? "&Abandonner" : "&Abort");
}

void CLangDirDlg::SelectDestination() {
  ::SetFocus(GetDlgItem(IDC_DESTINATION));
  // The range 0 to -1 selects the whole text, so typing replaces it.
  SendDlgItemMessageA(m_hWnd, IDC_DESTINATION, EM_SETSEL, 0, -1);
}

void CLangDirDlg::OnEnglish() {
  SETUPSETLANGUAGE(0);
  LanguageId = 0;
  ShowLanguageTexts();
}

void CLangDirDlg::OnFrench() {
  SETUPSETLANGUAGE(1);
  LanguageId = 1;
  ShowLanguageTexts();
}

void CLangDirDlg::OnDirectoryChange() {
  char text[kFieldLimit] = "";
  GetDlgItemTextA(m_hWnd, IDC_DESTINATION, text, kFieldLimit);
  // A single blank is enough to enable OK; whether the name is usable is judged in OnOK.
  EnableWindow(GetDlgItem(IDOK), text[0] != '\0');
}

void CLangDirDlg::OnOK() {
  char text[kFieldLimit] = "";
  GetDlgItemTextA(m_hWnd, IDC_DESTINATION, text, kFieldLimit);
  if (!ISFILENAME(text, 1, 2)) {
    const char* formatted = FORMATFILENAMEVALID(text, 1);
    // A reshaped text longer than the field stays refused as it was typed.
    if (formatted && std::strlen(formatted) < sizeof text) std::strcpy(text, formatted);
    SetDlgItemText(IDC_DESTINATION, text);
  }
  // The check is repeated because the text may have been reshaped above; this second answer alone
  // decides whether the dialog closes.
  if (ISFILENAME(text, 1, 2)) {
    std::strcpy(DestinationDir, text);
    CDialog::OnOK();
    return;
  }
  MessageBoxA(m_hWnd, LanguageId == 1 ? kRejectedFr : kRejectedEn, BoxTitle, MB_OK | MB_ICONEXCLAMATION);
  SelectDestination();
}

void CLangDirDlg::OnDestroy() {
  Default();
  if (DialogFont) DeleteObject(DialogFont);
  // The install run shows the same object again after an aborted or changed choice, and
  // OnInitDialog then makes a new font.
  DialogFont = nullptr;
}
