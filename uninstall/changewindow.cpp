/*
 * Shows the dialog in which a user changes which components are installed, and reports the button
 * pressed. AskChange hands the caller's ChangeRows to ChangeProc, which keeps the pointer with the
 * window and writes each tick straight into `wanted`; the caller reads the choice there
 * afterwards. After each tick, Refresh works out the space needed again and decides whether Change
 * can be pressed. The free space is shown once at the start and measured again when Change is
 * clicked.
 */
#include "changewindow.h"

#include "installation.h"

namespace {

// The free K of the drive, at most what a long holds.
long FreeK(const char* drive) {
  ULARGE_INTEGER free;
  // A drive that cannot be asked counts as full, so Change is then refused for any addition that
  // needs space.
  if (!GetDiskFreeSpaceExA(drive, &free, nullptr, nullptr)) return 0;
  const unsigned long long k = free.QuadPart / 1024;
  return k > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<long>(k);
}

long NeededK(const ChangeRows& rows) {
  long needed = 0;
  for (int i = 0; i < rows.count; ++i) {
    // Only additions count; space freed by removals is not set against them. Comparing with the
    // limit less the row's size keeps the sum from overflowing a long.
    if (rows.wanted[i] && !rows.installed[i] && needed < 0x7FFFFFFF - rows.sizeK[i]) needed += rows.sizeK[i];
  }
  return needed;
}

// A description as a check box shows it: "&" is no mnemonic there.
void ShowText(HWND dialog, int id, const char* text) {
  char shown[2 * 600 + 1];
  int at = 0;
  // One character may take two bytes, as "R&D" becomes "R&&D". Stopping two short of the end
  // leaves room for such a pair and the final NUL; longer text is cut.
  for (const char* c = text; *c && at < static_cast<int>(sizeof shown) - 2; ++c) {
    if (*c == '&') shown[at++] = '&';
    shown[at++] = *c;
  }
  shown[at] = '\0';
  SetDlgItemTextA(dialog, id, shown);
}

// Change is offered for a choice other than what is installed, with a component left.
void Refresh(HWND dialog, const ChangeRows& rows) {
  bool differs = false, any = false;
  for (int i = 0; i < rows.count; ++i) {
    differs = differs || rows.wanted[i] != rows.installed[i];
    any = any || rows.wanted[i];
  }
  char text[200];
  wsprintfA(text, Tr("Space needed by the components added: %ld K", "Espace n\xE9" "cessaire aux composants ajout\xE9s : %ld K"),
            NeededK(rows));
  SetDlgItemTextA(dialog, IDC_CHANGE_NEEDED, text);
  EnableWindow(GetDlgItem(dialog, IDOK), differs && any);
}

// The rows not used go, and what is below them moves up with the window's edge.
void Shrink(HWND dialog, int used) {
  // A row is 12 dialog units high, and MapDialogRect turns the gap into pixels for the dialog's
  // font: three unused rows make 36 units. Call this once per dialog, since each call moves the
  // controls up again.
  RECT gap = {0, 0, 0, (kChangeRows - used) * 12};
  MapDialogRect(dialog, &gap);
  for (int i = used; i < kChangeRows; ++i) {
    ShowWindow(GetDlgItem(dialog, IDC_CHANGE_ROW + i), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDC_CHANGE_SIZE + i), SW_HIDE);
  }
  const int below[] = {IDC_CHANGE_NEEDED, IDC_CHANGE_FREE, IDOK, IDC_CHANGE_REPAIR, IDCANCEL};
  for (const int id : below) {
    RECT at;
    GetWindowRect(GetDlgItem(dialog, id), &at);
    // SetWindowPos places a child relative to its parent's client area, while GetWindowRect gives
    // screen positions.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&at), 2);
    SetWindowPos(GetDlgItem(dialog, id), nullptr, at.left, at.top - gap.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  RECT frame;
  GetWindowRect(dialog, &frame);
  SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top - gap.bottom,
               SWP_NOMOVE | SWP_NOZORDER);
}

INT_PTR CALLBACK ChangeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG stores it. Messages such as WM_SETFONT arrive earlier and leave with
  // FALSE without touching it.
  auto* rows = reinterpret_cast<ChangeRows*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    rows = reinterpret_cast<ChangeRows*>(lParam);
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    char text[1200];
    wsprintfA(text,
              Tr("Tick the components %s should have, then click Change: those you tick are added from the disks, those "
                 "you untick are removed, and the files you changed in them are kept. Repair puts back files that are "
                 "missing or damaged.",
                 "Cochez les composants que %s doit avoir, puis cliquez sur Modifier : ceux que vous cochez sont ajout\xE9s "
                 "depuis les disquettes, ceux que vous d\xE9" "cochez sont retir\xE9s, et les fichiers que vous y avez "
                 "modifi\xE9s sont gard\xE9s. R\xE9parer remet en place les fichiers manquants ou endommag\xE9s."),
              Product);
    SetDlgItemTextA(dialog, IDC_CHANGE_TEXT, text);
    for (int i = 0; i < rows->count; ++i) {
      // Starting from what is installed leaves nothing different, so Refresh greys Change until a
      // box is altered.
      rows->wanted[i] = rows->installed[i];
      ShowText(dialog, IDC_CHANGE_ROW + i, rows->description[i]);
      CheckDlgButton(dialog, IDC_CHANGE_ROW + i, rows->installed[i] ? BST_CHECKED : BST_UNCHECKED);
      wsprintfA(text, "%ld K", rows->sizeK[i]);
      SetDlgItemTextA(dialog, IDC_CHANGE_SIZE + i, text);
    }
    wsprintfA(text, Tr("Space free on drive %c: %ld K", "Espace libre sur le lecteur %c: : %ld K"), rows->drive[0],
              FreeK(rows->drive));
    SetDlgItemTextA(dialog, IDC_CHANGE_FREE, text);
    Shrink(dialog, rows->count);
    Refresh(dialog, *rows);
    SetForegroundWindow(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (id >= IDC_CHANGE_ROW && id < IDC_CHANGE_ROW + rows->count) {
    rows->wanted[id - IDC_CHANGE_ROW] = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
    Refresh(dialog, *rows);
    return TRUE;
  }
  // Measured afresh, as the drive may have filled since the dialog opened. The dialog stays open
  // with its ticks; Repair and Cancel skip this test.
  if (id == IDOK && NeededK(*rows) > FreeK(rows->drive)) {
    char text[600];
    wsprintfA(text,
              Tr("The components added need %ld K, and drive %c: has %ld K free. Untick some of them, or make room on "
                 "the drive.",
                 "Les composants ajout\xE9s demandent %ld K, et le lecteur %c: n'a que %ld K de libre. D\xE9" "cochez-en, "
                 "ou faites de la place sur le lecteur."),
              NeededK(*rows), rows->drive[0], FreeK(rows->drive));
    MessageBoxA(dialog, text, Caption(), MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
  }
  if (id == IDOK || id == IDC_CHANGE_REPAIR || id == IDCANCEL) {
    EndDialog(dialog, id);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

ChangeAnswer AskChange(ChangeRows* rows) {
  const int id = Language == 1 ? IDD_CHANGE_FR : IDD_CHANGE;
  const INT_PTR pressed =
      DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), nullptr, ChangeProc, reinterpret_cast<LPARAM>(rows));
  // Anything else, including the -1 of a dialog that could not be created, counts as Cancel.
  // `wanted` keeps the ticks even then, so the caller must go by the answer first.
  return pressed == IDOK ? ChangeAnswer::Change : pressed == IDC_CHANGE_REPAIR ? ChangeAnswer::Repair : ChangeAnswer::Cancel;
}
