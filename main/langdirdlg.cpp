#include "langdirdlg.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "ctl3d.h"
#include "defaultdest.h"
#include "earlier.h"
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

// An earlier installation takes the place of the guesses: its folder, and the
// components its log names (the defaults when it names none of them); a component the
// earlier version did not have keeps its default.
void TakeEarlier() {
  const EarlierState& earlier = Earlier();
  if (earlier.found == kNoEarlier) return;
  std::strcpy(DestinationDir, earlier.folder);
  bool any = false;
  for (int i = 0; i < kComponentCount; ++i) {
    any = any || EarlierHasSection(ComponentTable[i].Section) == EarlierSection::Installed;
  }
  for (int i = 0; i < kComponentCount && any; ++i) {
    ComponentEntry& row = ComponentTable[i];
    const EarlierSection had = EarlierHasSection(row.Section);
    if (had == EarlierSection::New) continue;
    row.Flags = static_cast<uint16_t>((row.Flags & ~kComponentSelected) |
                                      (had == EarlierSection::Installed ? kComponentSelected : 0));
  }
}

// What the dialog says of the earlier installation, in the language.
void DescribeEarlier(char* out, size_t size) {
  const EarlierState& earlier = Earlier();
  const bool french = LanguageId == 1;
  if (!earlier.version[0]) {
    std::snprintf(out, size, "%s", french ? "Une version précédente est installée dans ce répertoire : l' installation la met à jour."
                                          : "An earlier version is installed in this directory: Setup updates it.");
  } else if (earlier.found == kSameInstalled) {
    std::snprintf(out, size, french ? "La version %s est installée dans ce répertoire : l' installation la réinstalle."
                                    : "Version %s is installed in this directory: Setup installs it again.",
                  earlier.version);
  } else if (earlier.found == kNewerInstalled) {
    std::snprintf(out, size,
                  french ? "La version %s, plus récente, est installée dans ce répertoire : l' installation la remplace par la version %s."
                         : "Version %s, a newer one, is installed in this directory: Setup replaces it with version %s.",
                  earlier.version, ProductVersion);
  } else {
    std::snprintf(out, size, french ? "La version %s est installée dans ce répertoire : l' installation la met à jour."
                                    : "Version %s is installed in this directory: Setup updates it.",
                  earlier.version);
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CLangDirDlg, CDialog)
  ON_BN_CLICKED(IDC_ENGLISH, OnEnglish)
  ON_BN_CLICKED(IDC_FRENCH, OnFrench)
  ON_EN_CHANGE(IDC_DESTINATION, OnDirectoryChange)
  ON_EN_MAXTEXT(IDC_DESTINATION, OnDirectoryFull)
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

  if (Earlier().found != kNoEarlier) AddEarlierLine();
  // What the user types is never cut later: the field takes no more than is read.
  SendDlgItemMessageA(m_hWnd, IDC_DESTINATION, EM_LIMITTEXT, kFieldLimit - 1, 0);
  toldFull_ = false;
  CheckRadioButton(m_hWnd, IDC_ENGLISH, IDC_FRENCH, LanguageId == 1 ? IDC_FRENCH : IDC_ENGLISH);
  ShowLanguageTexts();
  if (DestinationDir[0] == '\0') {
    ProposeDestination();
    ResetComponents();
    TakeEarlier();
    SetDlgItemText(IDC_DESTINATION, DestinationDir);
  } else {
    SetDlgItemText(IDC_DESTINATION, DestinationDir);
  }
  SelectDestination();
  return FALSE;
}

void CLangDirDlg::ShowLanguageTexts() {
  char prompt[256];
  ComposePrompt(LanguageId, ProductName, prompt, sizeof prompt);
  SetDlgItemText(IDC_LANGUAGEGROUP, LanguageId == 1 ? "Votre langage " : "Your language ");
  SetDlgItemText(IDC_PROMPT, prompt);
  SetDlgItemText(IDCANCEL, LanguageId == 1 ? "&Abandonner" : "&Abort");
  ShowEarlierLine();
}

// The line about the installed version speaks of its folder: it shows only while the
// field names that folder.
void CLangDirDlg::ShowEarlierLine() {
  if (!GetDlgItem(IDC_EARLIER)) return;
  char text[kFieldLimit] = "";
  GetDlgItemTextA(m_hWnd, IDC_DESTINATION, text, kFieldLimit);
  char earlier[400] = "";
  if (IsEarlierFolder(text)) DescribeEarlier(earlier, sizeof earlier);
  SetDlgItemText(IDC_EARLIER, earlier);
}

// Two lines below the directory field, the dialog grown to hold them: only an update's
// dialog has them.
void CLangDirDlg::AddEarlierLine() {
  RECT field, dialog, client;
  ::GetWindowRect(GetDlgItem(IDC_DESTINATION), &field);
  MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&field), 2);
  ::GetWindowRect(m_hWnd, &dialog);
  ::GetClientRect(m_hWnd, &client);
  const HFONT font = DialogFont ? DialogFont : reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  TEXTMETRICA metrics{};
  const HDC dc = ::GetDC(m_hWnd);
  const HGDIOBJ old = SelectObject(dc, font);
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  const int height = 2 * metrics.tmHeight + 2;
  const int top = field.bottom + metrics.tmHeight / 2;
  const HWND line = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT, field.left, top,
                                    client.right - 2 * field.left, height, m_hWnd,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_EARLIER)), nullptr, nullptr);
  ::SendMessageA(line, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  const int grown = top + height + metrics.tmHeight / 2 - client.bottom;
  if (grown > 0) {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, dialog.right - dialog.left, dialog.bottom - dialog.top + grown,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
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
  EnableWindow(GetDlgItem(IDOK), text[0] != '\0');
  ShowEarlierLine();
}

// Typing or pasting past the limit: said once a showing.
void CLangDirDlg::OnDirectoryFull() {
  if (toldFull_) return;
  toldFull_ = true;
  MessageBoxA(m_hWnd, LanguageId == 1 ? "Un nom de répertoire a au plus 159 caractères."
                                      : "A directory name has at most 159 characters.",
              BoxTitle, MB_OK | MB_ICONEXCLAMATION);
}

void CLangDirDlg::OnOK() {
  char text[kFieldLimit] = "";
  GetDlgItemTextA(m_hWnd, IDC_DESTINATION, text, kFieldLimit);
  // A character the system's code page lacks reaches MAIN as "?": reshaping would drop
  // it and install somewhere else without a word.
  if (std::strchr(text, '?')) {
    MessageBoxA(m_hWnd,
                LanguageId == 1 ? "Le nom du répertoire contient un caractère que Windows ne peut pas transmettre à "
                                  "l' installation dans cette langue (il apparaît comme ?).\nChoisissez un nom sans "
                                  "ce caractère."
                                : "The directory name holds a character that Windows cannot give Setup in this "
                                  "language (it shows as ?).\nChoose a name without it.",
                BoxTitle, MB_OK | MB_ICONEXCLAMATION);
    SelectDestination();
    return;
  }
  if (!ISFILENAME(text, 1, 2)) {
    const char* formatted = FORMATFILENAMEVALID(text, 1);
    // A reshaped text longer than the field stays refused as it was typed.
    if (formatted && std::strlen(formatted) < sizeof text) std::strcpy(text, formatted);
    SetDlgItemText(IDC_DESTINATION, text);
  }
  const bool valid = ISFILENAME(text, 1, 2) != 0;
  if (valid && !IsEarlierFolder(text)) {
    // One entry in Add/Remove Programs for the product: an update goes where it is.
    const bool french = LanguageId == 1;
    char which[100];
    if (Earlier().version[0]) std::snprintf(which, sizeof which, french ? "La version %s" : "Version %s", Earlier().version);
    else std::snprintf(which, sizeof which, "%s", french ? "Une version précédente" : "An earlier version");
    char refusal[600];
    std::snprintf(refusal, sizeof refusal,
                  french ? "%s de ce produit est installée dans %s.\nUne mise à jour va dans ce répertoire ; pour installer ailleurs, retirez-la d'abord avec Ajout/Suppression de programmes."
                         : "%s of this product is installed in %s.\nAn update goes into that directory: to install elsewhere, first remove it with Add/Remove Programs.",
                  which, Earlier().folder);
    MessageBoxA(m_hWnd, refusal, BoxTitle, MB_OK | MB_ICONEXCLAMATION);
    // Back to the folder the update goes into, which the line below speaks of.
    SetDlgItemText(IDC_DESTINATION, Earlier().folder);
    SelectDestination();
    return;
  }
  if (valid) {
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
