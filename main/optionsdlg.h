// The second dialog of the install run: the components with a check box and a size
// each, the total of the selection and the free space on the destination's drive.
// It ends with IDOK ("Go", when the selection fits), IDCANCEL ("Abort") or
// IDCHANGEPATH ("Change path").
#pragma once
#include <windows.h>

#include <cstdint>

#include "classlib.h"

// "1234 K": the signed 32-bit number in decimal, then " K".
void SizeText(int32_t sizeK, char* out);

class COptionsDlg : public CDialog {
 public:
  explicit COptionsDlg(CWnd* parent = nullptr);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange() override {}
  void OnChangePath();
  void OnDestroy();
  // A click on the check box of row n - 1 (n from 1 to 15).
  void OnComponentClicked(int n);
  template <int n>
  void OnComponent() {
    OnComponentClicked(n);
  }

  void Layout();
  void ShowRows();
  void ShowSize(int id, int32_t sizeK);
  int32_t FreeSpaceK() const;

  HFONT DialogFont = nullptr;  // the normal-weight copy of the dialog font
  LOGFONTA FontInfo{};

  DECLARE_MESSAGE_MAP()
};
