#include "reference_dialog.h"

#include <stdexcept>

namespace qm47::test {
namespace {

// A DLGTEMPLATE and its items, each DWORD-aligned, their texts UTF-16.
class Template {
 public:
  void Word(WORD value) { words_.push_back(value); }
  void Dword(DWORD value) {
    Word(LOWORD(value));
    Word(HIWORD(value));
  }
  void Text(const char* ascii) {
    for (const char* c = ascii; *c != '\0'; ++c) Word(static_cast<WORD>(*c));
    Word(0);
  }
  void Align() {
    if (words_.size() % 2 != 0) Word(0);
  }
  const DLGTEMPLATE* Data() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  std::vector<WORD> words_;
};

constexpr WORD kFirstId = 100;

}  // namespace

ReferenceDialog::ReferenceDialog(const std::vector<Button>& buttons) : buttons_(buttons) {
  Template dialog;
  dialog.Dword(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT);
  dialog.Dword(0);
  dialog.Word(static_cast<WORD>(buttons.size()));
  for (const int coordinate : {10, 10, 200, 60}) dialog.Word(static_cast<WORD>(coordinate));
  dialog.Word(0);  // no menu
  dialog.Word(0);  // the dialog class
  dialog.Text("Reference dialog");
  dialog.Word(8);
  dialog.Text("MS Shell Dlg");
  WORD id = kFirstId;
  short left = 4;
  for (const Button& each : buttons) {
    dialog.Align();
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    if (id == kFirstId) style |= WS_GROUP;  // one group: the arrows go round all of them
    if (!each.enabled) style |= WS_DISABLED;
    dialog.Dword(style);
    dialog.Dword(0);
    for (short coordinate : {left, short{4}, short{36}, short{14}}) dialog.Word(static_cast<WORD>(coordinate));
    dialog.Word(id++);
    dialog.Word(0xFFFF);
    dialog.Word(0x0080);  // the BUTTON class
    dialog.Text(each.name);
    dialog.Word(0);  // no creation data
    left = static_cast<short>(left + 38);
  }
  dialog_ = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), dialog.Data(), nullptr, Procedure,
                                       reinterpret_cast<LPARAM>(this));
  if (dialog_ == nullptr) throw std::runtime_error("CreateDialogIndirectParam failed");
}

ReferenceDialog::~ReferenceDialog() { DestroyWindow(dialog_); }

HWND ReferenceDialog::ButtonWindow(const char* name) const {
  for (std::size_t at = 0; at < buttons_.size(); ++at) {
    if (std::string(buttons_[at].name) == name) return GetDlgItem(dialog_, static_cast<int>(kFirstId + at));
  }
  return nullptr;
}

void ReferenceDialog::Focus(const char* name) {
  SendMessageA(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ButtonWindow(name)), TRUE);
}

void ReferenceDialog::Pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (IsDialogMessageA(dialog_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

std::string ReferenceDialog::Focused() const {
  const int id = GetDlgCtrlID(GetFocus());
  const auto at = static_cast<std::size_t>(id - kFirstId);
  return id >= kFirstId && at < buttons_.size() ? buttons_[at].name : "(none)";
}

INT_PTR CALLBACK ReferenceDialog::Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    return TRUE;
  }
  auto* self =
      reinterpret_cast<ReferenceDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));  // NOLINT(performance-no-int-to-ptr)
  if (self != nullptr && message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const auto at = static_cast<std::size_t>(LOWORD(wParam) - kFirstId);
    if (at < self->buttons_.size()) self->clicks_.emplace_back(self->buttons_[at].name);
    return TRUE;
  }
  return FALSE;
}

}  // namespace qm47::test
