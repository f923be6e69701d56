// SETUP's please-wait box with SETUP's resources: its texts, measured in their own
// fonts, in both languages, with the longest file line the staging directory gives.
// The run itself is left out: the probe answers the message that starts it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "dialogfit.h"
#include "msgboxscript.h"
#include "waitdlg.h"

namespace {

struct Seen {
  std::string misfits;
  LONG statusWeight = 0, fileWeight = 0;
};

class ProbeWaitDlg : public CWaitDlg {
 public:
  explicit ProbeWaitDlg(Seen* seen) : seen_(seen) {}

 protected:
  // What the system file transfer writes into the box, at its longest: the French
  // status and a 12-character name in the staging directory.
  LRESULT OnProbe(WPARAM, LPARAM) {
    seen_->misfits = TextsThatDoNotFit(m_hWnd);
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    SetDlgItemText(IDC_STATUS, "Copie du fichier syst\xE8me");
    SetDlgItemText(IDC_FILELINE, (std::string(windows) + "\\~SETUPS\\ABCDEFGH.VBX").c_str());
    seen_->misfits += TextsThatDoNotFit(m_hWnd);
    seen_->statusWeight = FontWeight(m_hWnd, IDC_STATUS);
    seen_->fileWeight = FontWeight(m_hWnd, IDC_FILELINE);
    EndDialog(IDOK);
    return 1;
  }

 private:
  Seen* seen_;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ProbeWaitDlg, CWaitDlg)
  ON_MESSAGE(WM_STARTRUN, OnProbe)
END_MESSAGE_MAP()

TEST(WaitDialog, ItsTextsFitInBothLanguagesTheStatusBoldTheFileLineNot) {
  for (const char* language : {"ENU", "FRA"}) {
    SCOPED_TRACE(language);
    WriteProfileStringA("intl", "sLanguage", language);
    Seen seen;
    ProbeWaitDlg dialog(&seen);
    dialog.DoModal();
    EXPECT_EQ("", seen.misfits);
    EXPECT_EQ(700, seen.statusWeight);
    EXPECT_EQ(400, seen.fileWeight);
  }
  WriteProfileStringA("intl", "sLanguage", "ENU");
}

}  // namespace
