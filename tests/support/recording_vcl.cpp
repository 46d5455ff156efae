// A class library with no windows: controls keep only their stored state,
// the loop dispatches nothing, and what the program changes (enabled states,
// message boxes, termination) goes to the call log. A message box returns as
// if dismissed at once.

#include <vcl.h>

#include "call_log.h"
#include "native_part_members.h"

using qm47::test::CallLog;

struct TApplication::Native {};
struct TForm::Native {
  bool visible = false;
};
struct TButton::Native {};

template class qm47::vcl::NativePart<TApplication>;
template class qm47::vcl::NativePart<TForm>;
template class qm47::vcl::NativePart<TButton>;

void TApplication::Initialize() {
  native_.Make(*this);
  title_ = TitleFromExecutable("qm47");
}

void TApplication::Run() {
  if (!terminated_ && mainForm_ != nullptr) mainForm_->Show();
}

void TApplication::Terminate() {
  terminated_ = true;
  CallLog().push_back({"Terminate", ""});
}

void TForm::NativeNameChanged() {}
void TForm::NativeCaptionChanged() {}
void TForm::NativeBoundsChanged() {}
void TForm::NativeEnabledChanged() {}
void TForm::NativeTabOrderChanged() {}
void TForm::NativeColorChanged() {}
void TForm::NativeFontChanged() {}
bool TForm::Visible() const { return native_->visible; }
void TForm::Show() { native_->visible = true; }

void TButton::NativeNameChanged() {}
void TButton::NativeCaptionChanged() {}
void TButton::NativeBoundsChanged() {}
void TButton::NativeEnabledChanged() { CallLog().push_back({Enabled() ? "Enable" : "Disable", Name()}); }
bool TButton::Focused() const { return false; }

void ShowMessage(const AnsiString& msg) { CallLog().push_back({"ShowMessage", msg}); }
