#include "classlib.h"
#include "guard.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_parent(parent) {}

INT_PTR CDialog::DoModal() {
  HWND owner = m_parent ? m_parent->m_hWnd : nullptr;
  return DialogBoxParamA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(m_templateId), owner,
                         &CDialog::StaticDialogProc, reinterpret_cast<LPARAM>(this));
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

BOOL CDialog::OnInitDialog() {
  DoDataExchange();
  return TRUE;
}

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Only WM_INITDIALOG is handled here: it attaches the object, whose window procedure
// then sees every later message before the dialog manager does.
INT_PTR CALLBACK CDialog::StaticDialogProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  CDialog* self = reinterpret_cast<CDialog*>(lParam);
  self->Attach(window);
  return NoThrow([self] { return static_cast<INT_PTR>(self->OnInitDialog()); }, INT_PTR{TRUE},
                 "classlib: exception in OnInitDialog\n");
}
