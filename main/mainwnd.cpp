#include "mainwnd.h"

#include "mainres.h"
#include "products.h"

BEGIN_MESSAGE_MAP(CMainWindowDlg, CDialog)
END_MESSAGE_MAP()

CMainWindowDlg::CMainWindowDlg() : CDialog(IDD_MAINWINDOW) {}

BOOL CMainWindowDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowTextA(m_hWnd, BoxTitle);
  PostMessage(WM_CLOSE, 0, 0);
  return TRUE;
}
