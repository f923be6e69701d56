/*
 * Lets the user pick components and checks that they fit on the destination drive. The selection
 * lives in the Flags of ComponentTable, not in the dialog, so it survives closing and reopening;
 * SelectedSize is the running total in K. On opening, ShowRows rebuilds that total from the shown
 * rows, and each click then adds or subtracts one row's size. OnOK weighs the total against the
 * free space, while OnChangePath ends with a result of its own that sends the caller back to the
 * destination dialog.
 */
#include "optionsdlg.h"

#include <cstdio>
#include <iterator>

#include "ctl3d.h"
#include "dialoglook.h"
#include "insteng.h"
#include "mainres.h"
#include "products.h"

namespace {

const char kNoRoomEn[] =
    "There is not enough free space\nto install selected files.\n\nPlease, change your selection or the destination "
    "directory.";
const char kNoRoomFr[] =
    "Il n' y a pas assez d' espace libre\nsur l' unité destination pour installer\nla sélection que vous avez "
    "choisie.\n\nVeuillez modifier votre sélection ou changer de répertoire.";

RECT WindowRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

constexpr UINT kQuietly = SWP_NOZORDER | SWP_NOREDRAW;

// A row needs both a section to install and a description in the current language to get a line in
// the dialog.
bool IsShownRow(const ComponentEntry& row) {
  const char* description = LanguageId == 1 ? row.DescriptionFr : row.DescriptionEn;
  return row.Section && *row.Section && description && *description;
}

}  // namespace

// The caller's buffer is not checked: the longest text, "-2147483648 K", takes 14 bytes with its
// NUL. The cast matches %ld.
void SizeText(int32_t sizeK, char* out) { std::sprintf(out, "%ld K", static_cast<long>(sizeK)); }

BEGIN_MESSAGE_MAP(COptionsDlg, CDialog)
  ON_BN_CLICKED(IDC_CHANGEPATH, OnChangePath)
  ON_BN_CLICKED(IDC_FIRSTCHECK + 0, OnComponent<1>)
  ON_BN_CLICKED(IDC_FIRSTCHECK + 1, OnComponent<2>)
  ON_BN_CLICKED(IDC_FIRSTCHECK + 2, OnComponent<3>)
  ON_BN_CLICKED(IDC_FIRSTCHECK + 3, OnComponent<4>)
  ON_BN_CLICKED(IDC_FIRSTCHECK + 4, OnComponent<5>)
  ON_BN_CLICKED(IDC_FIRSTCHECK + 5, OnComponent<6>)
  ON_BN_CLICKED(IDC_FIRSTCHECK + 6, OnComponent<7>)
  ON_BN_CLICKED(IDC_FIRSTCHECK + 7, OnComponent<8>)
  ON_BN_CLICKED(IDC_FIRSTCHECK + 8, OnComponent<9>)
  ON_BN_CLICKED(IDC_FIRSTCHECK + 9, OnComponent<10>)
  ON_BN_CLICKED(IDC_FIRSTCHECK + 10, OnComponent<11>)
  ON_BN_CLICKED(IDC_FIRSTCHECK + 11, OnComponent<12>)
  ON_BN_CLICKED(IDC_FIRSTCHECK + 12, OnComponent<13>)
  ON_BN_CLICKED(IDC_FIRSTCHECK + 13, OnComponent<14>)
  ON_BN_CLICKED(IDC_FIRSTCHECK + 14, OnComponent<15>)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

COptionsDlg::COptionsDlg(CWnd* parent) : CDialog(IDD_OPTIONS, parent) {}

BOOL COptionsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowTextA(m_hWnd, OptionsTitle);
  DialogFont = MakeNormalFont(m_hWnd, &FontInfo);
  if (DialogFont) {
    // Room for 35 ids: check boxes 120 to 134 at 0 to 14, size texts 150 to 164 at 15 to 29, and
    // the five summary controls from 30.
    int ids[2 * kOptionSlots + 5];
    for (int k = 0; k < kOptionSlots; ++k) {
      ids[k] = IDC_FIRSTCHECK + k;
      ids[kOptionSlots + k] = IDC_FIRSTSIZE + k;
    }
    const int summary[] = {IDC_CHOICEGROUP, IDC_SIZELABEL, IDC_TOTAL, IDC_SPACELABEL, IDC_SPACE};
    std::copy(std::begin(summary), std::end(summary), ids + 2 * kOptionSlots);
    GiveFont(m_hWnd, DialogFont, ids, static_cast<int>(std::size(ids)));
  }
  // Layout has to come before CENTERDIALOGBOX, which would otherwise centre the dialog at its full
  // template height.
  Layout();
  ShowRows();
  SetMainIcon(m_hWnd);
  Ctl3dSubclassDlg(m_hWnd, CTL3D_ALL);
  CENTERDIALOGBOX(m_hWnd);
  BringWindowToTop(m_hWnd);
  // In the other language the texts of the dialog template stay as they are.
  if (LanguageId == 1) {
    SetDlgItemText(IDC_CHOICEGROUP, "Installer... ");
    SetDlgItemText(IDC_SIZELABEL, "Taille de la sélection:");
    SetDlgItemText(IDC_SPACELABEL, "Espace disponible:");
    SetDlgItemText(IDC_CHANGEPATH, "&Répertoire...");
    SetDlgItemText(IDOK, "OK");
    SetDlgItemText(IDCANCEL, "Aba&ndonner");
  }
  ShowSize(IDC_SPACE, FreeSpaceK());
  ::SetFocus(GetDlgItem(IDC_FIRSTCHECK));
  return FALSE;
}

// The template has room for 15 rows: the group box, the summary lines and the dialog
// shrink to the 2 rows of the product, computed from the window rectangles.
void COptionsDlg::Layout() {
  // All three rectangles are in screen coordinates and are read before anything is resized, so the
  // steps below work from the template's sizes.
  const RECT dialog = WindowRect(m_hWnd), check = WindowRect(GetDlgItem(IDC_FIRSTCHECK)),
             group = WindowRect(GetDlgItem(IDC_CHOICEGROUP));
  const int h = check.bottom - check.top;
  // With check boxes 20 pixels high, the group box loses 9 * 20 + 12 = 192 pixels of height.
  SetWindowPos(GetDlgItem(IDC_CHOICEGROUP), nullptr, 0, 0, group.right - group.left,
               group.bottom - group.top - 9 * h - 12, SWP_NOMOVE | kQuietly);
  for (int id : {IDC_SIZELABEL, IDC_TOTAL, IDC_SPACELABEL, IDC_SPACE}) {
    const RECT r = WindowRect(GetDlgItem(id));
    // The offset is measured from the dialog's outer corner, but a child is placed from the client
    // area. With h = 20 a line therefore rises by 10 * 22 = 220 pixels less the height of the
    // caption and top border.
    SetWindowPos(GetDlgItem(id), nullptr, r.left - dialog.left, r.top - dialog.top - 10 * (h + 2), 0, 0,
                 SWP_NOSIZE | kQuietly);
  }
  // The dialog itself gets shorter by 10 * (20 - 2) = 180 pixels in the same example; its width
  // stays.
  SetWindowPos(m_hWnd, nullptr, 0, 0, dialog.right - dialog.left, dialog.bottom - dialog.top - 10 * (h - 2),
               SWP_NOMOVE | kQuietly);
}

namespace {

// The total with a component's size added (+1) or taken away (-1), in plain 32-bit
// arithmetic: a sum that overflows wraps, on the first showing as on a click.
int32_t WrappingSum(int32_t total, int32_t sizeK, int sign) {
  // Unsigned, because signed overflow is undefined in C++: 2147483647 plus 1 gives -2147483648,
  // and taking the 1 away again restores 2147483647.
  const uint32_t a = static_cast<uint32_t>(total), b = static_cast<uint32_t>(sizeK);
  return static_cast<int32_t>(sign > 0 ? a + b : a - b);
}

}  // namespace

void COptionsDlg::ShowRows() {
  SelectedSize = 0;
  for (int i = 0; i < kComponentCount && i < kOptionSlots; ++i) {
    const ComponentEntry& row = ComponentTable[i];
    // A skipped row leaves its slot unused and later rows do not move up, since a click finds its
    // table row from the slot number alone.
    if (!IsShownRow(row)) continue;
    ShowWindow(GetDlgItem(IDC_FIRSTCHECK + i), SW_SHOW);
    ShowWindow(GetDlgItem(IDC_FIRSTSIZE + i), SW_SHOW);
    SetDlgItemText(IDC_FIRSTCHECK + i, LanguageId == 1 ? row.DescriptionFr : row.DescriptionEn);
    const bool selected = (row.Flags & kComponentSelected) != 0;
    CheckDlgButton(m_hWnd, IDC_FIRSTCHECK + i, selected ? BST_CHECKED : BST_UNCHECKED);
    if (selected) {
      SelectedSize = WrappingSum(SelectedSize, row.SizeK, +1);
      ShowSize(IDC_TOTAL, SelectedSize);
      ShowSize(IDC_FIRSTSIZE + i, row.SizeK);
    } else {
      SetDlgItemText(IDC_FIRSTSIZE + i, "0 K");
    }
  }
}

void COptionsDlg::ShowSize(int id, int32_t sizeK) {
  char text[24];
  SizeText(sizeK, text);
  SetDlgItemText(id, text);
}

// The engine is asked at each call, so OnOK judges the space at that moment, not the figure shown
// on opening.
int32_t COptionsDlg::FreeSpaceK() const { return ASKFORDRIVESPACE(GETDRIVENUMBER(DestinationDir)); }

void COptionsDlg::OnComponentClicked(int n) {
  // The message map counts from 1: n = 1 is check box 120 and table row 0. Slots beyond the table
  // are ignored.
  const int r = n - 1;
  if (r < 0 || r >= kComponentCount) return;
  ComponentEntry& row = ComponentTable[r];
  if (IsDlgButtonChecked(m_hWnd, IDC_FIRSTCHECK + r) == BST_CHECKED) {
    SelectedSize = WrappingSum(SelectedSize, row.SizeK, +1);
    ShowSize(IDC_FIRSTSIZE + r, row.SizeK);
    row.Flags |= kComponentSelected;
  } else {
    SelectedSize = WrappingSum(SelectedSize, row.SizeK, -1);
    SetDlgItemText(IDC_FIRSTSIZE + r, "0 K");
    row.Flags &= ~kComponentSelected;
  }
  ShowSize(IDC_TOTAL, SelectedSize);
}

void COptionsDlg::OnOK() {
  // An exact fit passes: 500 K selected with 500 K free is accepted. Otherwise the dialog stays
  // open with the selection unchanged.
  if (FreeSpaceK() >= SelectedSize) {
    CDialog::OnOK();
    return;
  }
  MessageBoxA(m_hWnd, LanguageId == 1 ? kNoRoomFr : kNoRoomEn, BoxTitle, MB_OK | MB_ICONEXCLAMATION);
}

void COptionsDlg::OnChangePath() {
  // Every row's selected bit is set again from its check box; a row past the 15 slots has none and
  // ends up unselected.
  for (int i = 0; i < kComponentCount; ++i) {
    if (i < kOptionSlots && IsDlgButtonChecked(m_hWnd, IDC_FIRSTCHECK + i) == BST_CHECKED) {
      ComponentTable[i].Flags |= kComponentSelected;
    } else {
      ComponentTable[i].Flags &= ~kComponentSelected;
    }
  }
  EndDialog(IDCHANGEPATH);
}

void COptionsDlg::OnDestroy() {
  Default();
  if (DialogFont) DeleteObject(DialogFont);
  // The caller's loop can open this same object again, so no deleted handle may stay behind.
  DialogFont = nullptr;
}
