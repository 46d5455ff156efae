#pragma once
// Controls: the parts of a window that the user sees and clicks.

#include "classes.h"
#include "native_part.h"

class TForm;

// Geometry is in pixels at the design resolution (96 dots per inch); the
// backend scales it to the screen's.
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* Owner) : TComponent(Owner) {}

  const AnsiString& Caption() const { return caption_; }
  void SetCaption(AnsiString Caption);
  const TRect& BoundsRect() const { return bounds_; }
  void SetBounds(int Left, int Top, int Width, int Height);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Enabled);

 protected:
  // The backend's part of each change, made after the stored value changed.
  void NativeNameChanged() override = 0;
  virtual void NativeCaptionChanged() = 0;
  virtual void NativeBoundsChanged() = 0;
  virtual void NativeEnabledChanged() = 0;

 private:
  AnsiString caption_;
  TRect bounds_{};
  bool enabled_ = true;
};

// A push button on a form; its position is in the form's client area.
class TButton : public TControl {
 public:
  // The form owns the button and is its parent window.
  explicit TButton(TForm* Owner);
  ~TButton() override;

  TForm* Form() const { return form_; }
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int TabOrder);
  // Whether the button holds the keyboard focus.
  bool Focused() const;

  TNotifyEvent OnClick;
  // What a press of the button does; the backend calls it for clicks and keys.
  void Click();

  // The backend's own state for the button, defined in the backend.
  struct Native;
  Native* NativeHandle() const { return native_.Get(); }

 protected:
  void NativeNameChanged() override;
  void NativeCaptionChanged() override;
  void NativeBoundsChanged() override;
  void NativeEnabledChanged() override;

 private:
  TForm* form_;
  int tabOrder_ = 0;
  qm47::vcl::NativePart<TButton> native_;
};

// Instantiated by the backend, where TButton::Native is known.
extern template class qm47::vcl::NativePart<TButton>;
