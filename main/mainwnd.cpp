#include "mainwnd.h"

#include "dialoglook.h"
#include "insteng.h"
#include "installguard.h"
#include "installrun.h"
#include "mainres.h"
#include "products.h"

BEGIN_MESSAGE_MAP(CMainWindowDlg, CDialog)
  ON_MESSAGE(WM_SETUPRUN, OnSetupRun)
  ON_MESSAGE(WM_ENGINEQUERY, OnEngineQuery)
  ON_WM_PAINT()
  ON_WM_NCPAINT()
  ON_MESSAGE(WM_ERASEBKGND, OnEraseBackground)
END_MESSAGE_MAP()

CMainWindowDlg::CMainWindowDlg() : CDialog(IDD_MAINWINDOW) {}

// Not centred: the engine's first paint makes the window cover the screen.
BOOL CMainWindowDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetMainIcon(m_hWnd);
  MarkInstallationWindow(m_hWnd);  // what a second SETUP brings to the front
  SetWindowTextA(m_hWnd, BoxTitle);
  BringWindowToTop(m_hWnd);
  PostMessage(WM_SETUPRUN, 0, 0);
  return TRUE;
}

LRESULT CMainWindowDlg::OnSetupRun(WPARAM, LPARAM) {
  RunInstallation(this);
  return 1;
}

// The engine may ask the window it was given; the answer is always 1.
LRESULT CMainWindowDlg::OnEngineQuery(WPARAM, LPARAM) { return 1; }

void CMainWindowDlg::OnPaint() {
  PAINTSTRUCT paint;
  BeginPaint(m_hWnd, &paint);
  RedrawWindow(m_hWnd, nullptr, nullptr, RDW_NOFRAME | RDW_NOERASE);
  SHOWMAINWINDOW(m_hWnd);
  RedrawWindow(m_hWnd, nullptr, nullptr, RDW_NOFRAME | RDW_NOERASE);
  EndPaint(m_hWnd, &paint);
}

// The engine paints the whole window, frame included: no default frame painting.
void CMainWindowDlg::OnNcPaint() {
  RedrawWindow(m_hWnd, nullptr, nullptr, RDW_VALIDATE | RDW_NOERASE);
  SHOWMAINWINDOW(m_hWnd);
  RedrawWindow(m_hWnd, nullptr, nullptr, RDW_VALIDATE | RDW_NOERASE);
}

// Nothing is erased: the engine paints the whole window. A WM_ERASEBKGND that showing
// the window scheduled can still come after OnNcPaint's cancelling (Wine sends it), and
// the dialog class's grey would then cover the engine's painting.
LRESULT CMainWindowDlg::OnEraseBackground(WPARAM, LPARAM) { return 1; }
