#pragma once
// A genuine dialog of the system's (CreateDialogIndirectParam) with five
// push buttons named and ordered as the form's: what Windows' own dialogs do
// with a key, through IsDialogMessage, to hold the form's dialog keys to.

#include <windows.h>

#include <string>
#include <vector>

namespace qm47::test {

class ReferenceDialog {
 public:
  // The buttons in tab order, each enabled or not.
  struct Button {
    const char* name;
    bool enabled;
  };
  explicit ReferenceDialog(const std::vector<Button>& buttons);
  ~ReferenceDialog();
  ReferenceDialog(const ReferenceDialog&) = delete;
  ReferenceDialog& operator=(const ReferenceDialog&) = delete;

  HWND ButtonWindow(const char* name) const;
  // Gives the button the focus as the dialog does (WM_NEXTDLGCTL), which
  // also makes it the default button.
  void Focus(const char* name);
  // Handles what is queued as a dialog's message loop does.
  void Pump();
  // The names of the buttons clicked so far, and of the focused one.
  const std::vector<std::string>& Clicks() const { return clicks_; }
  std::string Focused() const;

 private:
  static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  std::vector<Button> buttons_;
  std::vector<std::string> clicks_;
  HWND dialog_ = nullptr;
};

}  // namespace qm47::test
