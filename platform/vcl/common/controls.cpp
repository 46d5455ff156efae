#include "controls.h"

#include "forms.h"

void TControl::SetCaption(AnsiString caption) {
  caption_ = std::move(caption);
  NativeCaptionChanged();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  bounds_ = TRect{left, top, width, height};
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

TButton::TButton(TForm* owner) : TControl(owner), form_(owner), native_(*this) { form_->AddButton(this); }

TButton::~TButton() { form_->RemoveButton(this); }
