#include "controls.h"

#include "forms.h"

void TControl::SetCaption(AnsiString caption) {
  caption_ = std::move(caption);
  NativeCaptionChanged();
}

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
  bounds_ = TRect{Left, Top, Width, Height};
  NativeBoundsChanged();
}

void TControl::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  NativeEnabledChanged();
}

void TButton::SetTabOrder(int tabOrder) {
  tabOrder_ = tabOrder;
  form_->NativeTabOrderChanged();
}

void TButton::Click() {
  if (Enabled() && OnClick) OnClick(this);
}

TButton::TButton(TForm* Owner) : TControl(Owner), form_(Owner), native_(*this) {
  form_->AddButton(this);
}

TButton::~TButton() { form_->RemoveButton(this); }
